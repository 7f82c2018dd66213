// Mouse actions of the editor tests on an image view, in view coordinates.
#pragma once

#include <qcustomplot.h>

#include <QPoint>
#include <QtTest>

#include "editor/viewers/image_view.h"

namespace korvane_test {

// Screen position of view coordinates in a view's plot.
inline QPoint screen(ImageView* view, double x, double y) {
    return QPoint(qRound(view->plot()->xAxis->coordToPixel(x)), qRound(view->plot()->yAxis->coordToPixel(y)));
}

// A click on pixel (x, y), the view first zoomed about it so that a screen pixel is smaller than
// an image pixel.
inline void click_pixel(ImageView* view, int x, int y, Qt::KeyboardModifiers modifiers) {
    view->plot()->xAxis->setRange(x + 0.5, 100, Qt::AlignCenter);
    view->plot()->yAxis->setRange(y + 0.5, 100, Qt::AlignCenter);
    view->plot()->replot(QCustomPlot::rpImmediateRefresh);
    QTest::mouseClick(view->plot(), Qt::LeftButton, modifiers, screen(view, x + 0.5, y + 0.5));
}

}  // namespace korvane_test
