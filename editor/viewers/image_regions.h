// The regions an observer drags on an image view: horizontal bands (binning and sky zones, and
// the two levels of the levels panel) and the rectangle of the smile measurement. Both live in
// plot coordinates; a drag with the left button and no modifier moves them, and a modified click
// passes through them to the view.
#pragma once

#include <qcustomplot.h>

#include <QBrush>
#include <QPen>
#include <QRectF>

// A band lo..hi along the vertical axis, across the whole width of the view. Its edges can be
// dragged one by one, or the whole band by its body.
class BandRegion : public QCPAbstractItem {
    Q_OBJECT
public:
    BandRegion(QCustomPlot* plot, double lo, double hi, const QBrush& fill, const QPen& edge);

    // The bounds in increasing order.
    double lo() const { return std::min(a_, b_); }
    double hi() const { return std::max(a_, b_); }
    void set_region(double lo, double hi);

    double selectTest(const QPointF& pos, bool only_selectable, QVariant* details = nullptr) const override;

signals:
    // While dragging, and once more when the drag ends.
    void region_changed();
    void region_change_finished();

protected:
    void draw(QCPPainter* painter) override;
    void mousePressEvent(QMouseEvent* event, const QVariant& details) override;
    void mouseMoveEvent(QMouseEvent* event, const QPointF& start) override;
    void mouseReleaseEvent(QMouseEvent* event, const QPointF& start) override;

private:
    enum class Part { none, edge_a, edge_b, body };
    Part part_at(const QPointF& pos) const;

    double a_, b_;
    QBrush fill_;
    QPen edge_;
    Part dragged_ = Part::none;
    double drag_a_ = 0.0, drag_b_ = 0.0;
};

// A rectangle given by its lower-left corner and size in plot coordinates, moved by its body and
// resized by the handle at its upper-right corner (the lower-left corner stays).
class RectRegion : public QCPAbstractItem {
    Q_OBJECT
public:
    RectRegion(QCustomPlot* plot, const QRectF& region, const QPen& pen);

    // x(), y() the lower-left corner, width() and height() the size.
    QRectF region() const { return region_; }
    void set_region(const QRectF& region);

    double selectTest(const QPointF& pos, bool only_selectable, QVariant* details = nullptr) const override;

signals:
    void region_change_finished();

protected:
    void draw(QCPPainter* painter) override;
    void mousePressEvent(QMouseEvent* event, const QVariant& details) override;
    void mouseMoveEvent(QMouseEvent* event, const QPointF& start) override;
    void mouseReleaseEvent(QMouseEvent* event, const QPointF& start) override;

private:
    enum class Part { none, handle, body };
    QRectF pixel_rect() const;
    QRectF handle_rect() const;
    Part part_at(const QPointF& pos) const;

    QRectF region_;
    QPen pen_;
    Part dragged_ = Part::none;
    QRectF drag_start_;
};
