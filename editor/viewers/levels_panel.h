// The levels panel beside an image: the histogram of the pixels, intensity upwards, with the two
// display levels as the edges of a band that the observer drags.
#pragma once

#include <qcustomplot.h>

#include "editor/viewers/image_levels.h"

class BandRegion;

class LevelsPanel : public QCustomPlot {
    Q_OBJECT
public:
    explicit LevelsPanel(QWidget* parent = nullptr);

    void set_histogram(const korvane_util::PixelStatistics& statistics);
    void set_levels(const DisplayLevels& levels);
    DisplayLevels levels() const;

signals:
    // The observer dragged a level.
    void levels_dragged(DisplayLevels levels);

private:
    QCPGraph* histogram_;
    BandRegion* band_;
};
