/*
 * Two plot items the observer drags with the mouse: a horizontal band across the plot, and a
 * rectangle with a resize handle. part_at tests hits in pixel coordinates, and selectTest reports
 * them so the items receive mouse events. A press records the starting state, each move applies
 * the offset from the press position, and a release emits region_change_finished. Only a left
 * press without modifiers starts a drag.
 */
#include "editor/viewers/image_regions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGrip = 5.0;         // pixels around an edge that take it
constexpr double kHandleSize = 10.0;  // side of the resize handle, pixels

bool plain_left_press(const QMouseEvent* event) {
    // Any Shift, Control, Alt or Meta modifier makes the press a non-drag, and the event is
    // ignored.
    return event->button() == Qt::LeftButton &&
           (event->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

}  // namespace

// ---- BandRegion -----------------------------------------------------------------------------

BandRegion::BandRegion(QCustomPlot* plot, double lo, double hi, const QBrush& fill, const QPen& edge)
    : QCPAbstractItem(plot), a_(lo), b_(hi), fill_(fill), edge_(edge) {
    setSelectable(false);
}

void BandRegion::set_region(double lo, double hi) {
    // Only stores the bounds; nothing is replotted or emitted here.
    a_ = lo;
    b_ = hi;
}

BandRegion::Part BandRegion::part_at(const QPointF& pos) const {
    const QRect area = clipRect();
    // The band spans the plot's full width, so only the clip rectangle's left and right limit a
    // hit horizontally.
    if (pos.x() < area.left() || pos.x() > area.right()) return Part::none;
    const double pa = parentPlot()->yAxis->coordToPixel(a_);
    const double pb = parentPlot()->yAxis->coordToPixel(b_);
    // edge_a is tested first. When both edges are within 5 pixels of the press, as on a band under
    // 10 pixels high on screen, edge_a is taken.
    if (std::abs(pos.y() - pa) <= kGrip) return Part::edge_a;
    if (std::abs(pos.y() - pb) <= kGrip) return Part::edge_b;
    // The body is strictly between the edges' pixel rows; the edges themselves are handled above.
    if (pos.y() > std::min(pa, pb) && pos.y() < std::max(pa, pb)) return Part::body;
    return Part::none;
}

double BandRegion::selectTest(const QPointF& pos, bool, QVariant*) const {
    // 0 reports a hit and -1 reports a miss.
    return part_at(pos) == Part::none ? -1.0 : 0.0;
}

void BandRegion::draw(QCPPainter* painter) {
    const QRect area = clipRect();
    const double pa = parentPlot()->yAxis->coordToPixel(a_);
    const double pb = parentPlot()->yAxis->coordToPixel(b_);
    // Pixel y and axis value run in opposite directions, so min and max give the screen top and
    // bottom whatever the order of a_ and b_.
    painter->fillRect(QRectF(QPointF(area.left(), std::min(pa, pb)), QPointF(area.right(), std::max(pa, pb))),
                      fill_);
    painter->setPen(edge_);
    painter->drawLine(QLineF(area.left(), pa, area.right(), pa));
    painter->drawLine(QLineF(area.left(), pb, area.right(), pb));
}

void BandRegion::mousePressEvent(QMouseEvent* event, const QVariant&) {
    dragged_ = plain_left_press(event) ? part_at(event->position()) : Part::none;
    if (dragged_ == Part::none) {
        event->ignore();
        return;
    }
    // Moves are computed from these values at the press, so offsets never accumulate across move
    // events.
    drag_a_ = a_;
    drag_b_ = b_;
    event->accept();
}

void BandRegion::mouseMoveEvent(QMouseEvent* event, const QPointF& start) {
    if (dragged_ == Part::none) return;
    QCPAxis* axis = parentPlot()->yAxis;
    // The offset in axis units from the press position to the pointer. The body moves both bounds,
    // and an edge moves only its own.
    const double shift = axis->pixelToCoord(event->position().y()) - axis->pixelToCoord(start.y());
    // Nothing keeps a_ below b_, so a dragged edge may pass the other one.
    if (dragged_ != Part::edge_b) a_ = drag_a_ + shift;
    if (dragged_ != Part::edge_a) b_ = drag_b_ + shift;
    // A queued replot gathers the moves of one event loop pass into one redraw.
    parentPlot()->replot(QCustomPlot::rpQueuedReplot);
    emit region_changed();
}

void BandRegion::mouseReleaseEvent(QMouseEvent*, const QPointF&) {
    if (dragged_ == Part::none) return;
    dragged_ = Part::none;
    // region_changed is emitted once more, then region_change_finished, which is what
    // show_bin_zones listens to.
    emit region_changed();
    emit region_change_finished();
}

// ---- RectRegion -----------------------------------------------------------------------------

RectRegion::RectRegion(QCustomPlot* plot, const QRectF& region, const QPen& pen)
    : QCPAbstractItem(plot), region_(region), pen_(pen) {
    setSelectable(false);
}

void RectRegion::set_region(const QRectF& region) { region_ = region; }

QRectF RectRegion::pixel_rect() const {
    QCPAxis* x = parentPlot()->xAxis;
    QCPAxis* y = parentPlot()->yAxis;
    // region_.top() is taken as the lower value coordinate and top + height as the upper.
    // normalized orders the pixel corners.
    return QRectF(QPointF(x->coordToPixel(region_.left()), y->coordToPixel(region_.top() + region_.height())),
                  QPointF(x->coordToPixel(region_.left() + region_.width()), y->coordToPixel(region_.top())))
        .normalized();
}

QRectF RectRegion::handle_rect() const {
    const QRectF rect = pixel_rect();
    // The handle is centred on the on-screen top-right corner of the rectangle.
    return QRectF(rect.right() - kHandleSize / 2, rect.top() - kHandleSize / 2, kHandleSize, kHandleSize);
}

RectRegion::Part RectRegion::part_at(const QPointF& pos) const {
    // The handle, widened by 2 pixels on each side, is tested before the body, so a press on it
    // resizes rather than moves.
    if (handle_rect().adjusted(-2, -2, 2, 2).contains(pos)) return Part::handle;
    if (pixel_rect().contains(pos)) return Part::body;
    return Part::none;
}

double RectRegion::selectTest(const QPointF& pos, bool, QVariant*) const {
    return part_at(pos) == Part::none ? -1.0 : 0.0;
}

void RectRegion::draw(QCPPainter* painter) {
    painter->setPen(pen_);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(pixel_rect());
    // The handle is filled with the pen's colour, while the rectangle itself stays unfilled.
    painter->setBrush(pen_.color());
    painter->drawRect(handle_rect());
}

void RectRegion::mousePressEvent(QMouseEvent* event, const QVariant&) {
    dragged_ = plain_left_press(event) ? part_at(event->position()) : Part::none;
    if (dragged_ == Part::none) {
        event->ignore();
        return;
    }
    drag_start_ = region_;
    event->accept();
}

void RectRegion::mouseMoveEvent(QMouseEvent* event, const QPointF& start) {
    if (dragged_ == Part::none) return;
    QCPAxis* x = parentPlot()->xAxis;
    QCPAxis* y = parentPlot()->yAxis;
    const double dx = x->pixelToCoord(event->position().x()) - x->pixelToCoord(start.x());
    const double dy = y->pixelToCoord(event->position().y()) - y->pixelToCoord(start.y());
    if (dragged_ == Part::body) {
        region_ = drag_start_.translated(dx, dy);
    } else {
        // A resize keeps the region's corner at its x, y and changes only the size, with at least
        // 1 unit each way.
        region_.setWidth(std::max(1.0, drag_start_.width() + dx));
        region_.setHeight(std::max(1.0, drag_start_.height() + dy));
    }
    parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

void RectRegion::mouseReleaseEvent(QMouseEvent*, const QPointF&) {
    // Unlike the band, the rectangle emits nothing while moving, only region_change_finished on
    // release.
    if (dragged_ == Part::none) return;
    dragged_ = Part::none;
    emit region_change_finished();
}
