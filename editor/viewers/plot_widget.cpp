#include "editor/viewers/plot_widget.h"

PlotWidget::PlotWidget(QWidget* parent) : QCustomPlot(parent) {}
