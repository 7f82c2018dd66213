// The plot widget of the editor: spectral profiles as curves over wavelength. Every tab and panel
// that plots a profile uses this widget.
#pragma once

#include <qcustomplot.h>

class PlotWidget : public QCustomPlot {
    Q_OBJECT
public:
    explicit PlotWidget(QWidget* parent = nullptr);
};
