/*
 * Shared styling, fitting and mouse tools for the editor's profile plots. style_plot, fit_view and
 * set_axis_titles set the look and range of any QCustomPlot. CustomViewBox and PlotCursor each
 * install themselves as event filters on their plot and act on left-button presses, moves and
 * releases. When they handle an event they return true to swallow it, so QCustomPlot's own
 * drag-to-pan does not also run. Qt calls the filter installed last first, so a PlotCursor created
 * after its PlotWidget sees presses before the view box does.
 */
#include "editor/viewers/plot_widget.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace {
// How close to a band edge or to the cursor line a press grabs it, in pixels.
constexpr double grab_pixels = 5.0;

QFont pixel_font(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

QFont point_font(int points, bool bold = false) {
    QFont font;
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

void style_axis(QCPAxis* axis, int tick_pixels, const QColor& label_color) {
    axis->setVisible(true);
    axis->setBasePen(QPen(Qt::black, 2));
    axis->setTickPen(QPen(Qt::black, 1));
    axis->setSubTickPen(QPen(Qt::black, 1));
    axis->setTickLabels(true);
    axis->setTickLabelFont(pixel_font(tick_pixels));
    axis->setTickLabelColor(label_color);
    axis->setLabelColor(plot_text_color);
}

// The plot's ordinary pan and zoom move the axes; the frame axes follow them.
void link_frame_axes(QCustomPlot* plot) {
    // Each range change of the bottom and left axes is copied to the top and right axes, so the
    // frame's ticks stay aligned with the data during pan and zoom.
    QObject::connect(plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot->xAxis2,
                     qOverload<const QCPRange&>(&QCPAxis::setRange));
    QObject::connect(plot->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot->yAxis2,
                     qOverload<const QCPRange&>(&QCPAxis::setRange));
}

bool exactly_control_or_meta(Qt::KeyboardModifiers modifiers) {
    return modifiers == Qt::ControlModifier || modifiers == Qt::MetaModifier;
}
}  // namespace

PlotWidget::PlotWidget(QWidget* parent) : QCustomPlot(parent), view_box_(new CustomViewBox(this, false)) {}

void style_plot(QCustomPlot* plot, int legend_point_size) {
    plot->setBackground(Qt::white);
    plot->axisRect()->setBackground(Qt::white);
    plot->setAntialiasedElements(QCP::aeAll);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot->plotLayout()->setMargins(QMargins(20, 10, 0, 20));
    style_axis(plot->xAxis, 16, plot_text_color);
    style_axis(plot->yAxis, 16, plot_text_color);
    style_axis(plot->xAxis2, 1, Qt::white);
    style_axis(plot->yAxis2, 16, Qt::white);
    link_frame_axes(plot);
    plot->legend->setVisible(true);
    plot->legend->setFont(point_font(legend_point_size));
    plot->legend->setTextColor(plot_text_color);
    plot->legend->setBrush(QColor(255, 255, 255, 230));
}

void fit_view(QCustomPlot* plot) {
    // rescaleAxes fits all plottables, and scaleRange then widens the range about its centre. A y
    // range of 0 to 100 becomes -4 to 104, and an x range of 0 to 100 becomes -0.5 to 100.5.
    plot->rescaleAxes();
    plot->yAxis->scaleRange(1.08);
    plot->xAxis->scaleRange(1.01);
}

void set_axis_titles(QCustomPlot* plot, const QString& left, const QString& bottom) {
    plot->yAxis->setLabel(left);
    plot->xAxis->setLabel(bottom);
    plot->yAxis->setLabelFont(point_font(12));
    plot->xAxis->setLabelFont(point_font(12));
}

// ---- CustomViewBox --------------------------------------------------------------------------

CustomViewBox::CustomViewBox(QCustomPlot* plot, bool enable_region_selection)
    : QObject(plot), enable_region_selection(enable_region_selection), plot_(plot) {
    plot->installEventFilter(this);
}

std::optional<Band> CustomViewBox::region() const {
    if (band_ == nullptr) return std::nullopt;
    const double a = band_->topLeft->coords().x();
    const double b = band_->bottomRight->coords().x();
    return Band{std::min(a, b), std::max(a, b)};
}

void CustomViewBox::activate_region(Band bounds) {
    // The old band is dropped first so there is only ever one region; remove_region also emits
    // region_changed if a band existed.
    remove_region();
    band_ = new QCPItemRect(plot_);
    band_->setPen(QPen(QColor(0, 0, 255, 160), 1));
    band_->setBrush(QColor(0, 0, 255, 50));
    band_->setSelectable(false);
    for (QCPItemPosition* corner : {band_->topLeft, band_->bottomRight}) {
        corner->setTypeX(QCPItemPosition::ptPlotCoords);
        // The x coordinate is in data units, so it follows pan and zoom. The y coordinate is a
        // ratio of the axis rect, from 0 at the top to 1 at the bottom, so the band fills the full
        // height whatever the y range.
        corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    set_band(bounds.lo, bounds.hi);
}

void CustomViewBox::remove_region() {
    creating_region = false;
    drag_ = Drag::none;
    if (band_ == nullptr) return;
    plot_->removeItem(band_);
    band_ = nullptr;
    plot_->replot(QCustomPlot::rpQueuedReplot);
    emit region_changed();
}

void CustomViewBox::set_band(double a, double b) {
    // a goes to topLeft's x and b to bottomRight's x, in either order. region() sorts them, and
    // move relies on topLeft being the edge under the mouse.
    band_->topLeft->setCoords(a, 0.0);
    band_->bottomRight->setCoords(b, 1.0);
    plot_->replot(QCustomPlot::rpQueuedReplot);
    emit region_changed();
}

CustomViewBox::Drag CustomViewBox::grab_at(QPointF pos) const {
    const std::optional<Band> band = region();
    if (!band || !plot_->axisRect()->rect().contains(pos.toPoint())) return Drag::none;
    const double lo = plot_->xAxis->coordToPixel(band->lo);
    const double hi = plot_->xAxis->coordToPixel(band->hi);
    // The low edge is tested first, so when the band is narrower than twice grab_pixels on screen,
    // a press near both edges takes the low one.
    if (std::abs(pos.x() - lo) <= grab_pixels) return Drag::lo_edge;
    if (std::abs(pos.x() - hi) <= grab_pixels) return Drag::hi_edge;
    // A press inside the band but on a curve is left to QCustomPlot, so plottableClick still fires
    // there.
    if (pos.x() > lo && pos.x() < hi && plot_->plottableAt(pos) == nullptr) return Drag::body;
    return Drag::none;
}

bool CustomViewBox::press(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return false;
    const double x = plot_->xAxis->pixelToCoord(event->position().x());
    // A Control or Meta press starts a zero-width band at the press abscissa, and later moves
    // stretch it from start_pos.
    if (enable_region_selection && exactly_control_or_meta(event->modifiers())) {
        activate_region(Band{x, x});
        creating_region = true;
        drag_ = Drag::creating;
        start_pos = x;
        return true;
    }
    if (event->modifiers() != Qt::NoModifier) return false;
    drag_ = grab_at(event->position());
    if (drag_ == Drag::none) return false;
    // The band keeps the edge being dragged as topLeft's abscissa, so that edges can cross.
    const Band band = *region();
    // A press on the high edge swaps the stored order. A press on the low edge rewrites the order
    // unchanged, which undoes any earlier swap.
    if (drag_ == Drag::hi_edge) set_band(band.hi, band.lo);
    if (drag_ == Drag::lo_edge) set_band(band.lo, band.hi);
    // Only body drags use this offset: a press at 13 on a band starting at 10 gives an offset of
    // 3.
    grab_offset_ = x - band.lo;
    return true;
}

bool CustomViewBox::move(QMouseEvent* event) {
    const double x = plot_->xAxis->pixelToCoord(event->position().x());
    if (drag_ == Drag::none || band_ == nullptr) {
        // With no button held, the mouse cursor becomes a horizontal resize arrow over a band edge
        // and is reset elsewhere. Returning false leaves hover and pan to QCustomPlot.
        const Drag hover = event->buttons() == Qt::NoButton ? grab_at(event->position()) : Drag::none;
        const bool edge = hover == Drag::lo_edge || hover == Drag::hi_edge;
        if (edge)
            plot_->setCursor(Qt::SizeHorCursor);
        else
            plot_->unsetCursor();
        return false;
    }
    const double other = band_->bottomRight->coords().x();
    if (drag_ == Drag::creating)
        set_band(start_pos, x);
    else if (drag_ == Drag::body) {
        const Band band = *region();
        // The band keeps its width: a band from 10 to 20, grabbed with offset 3 and moved to x =
        // 50, becomes 47 to 57.
        set_band(x - grab_offset_, x - grab_offset_ + (band.hi - band.lo));
    } else
        set_band(x, other);
    return true;
}

bool CustomViewBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != plot_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            return press(static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return move(static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            // Releases that end no drag pass through, so QCustomPlot still sees clicks.
            if (drag_ == Drag::none) return false;
            creating_region = false;
            drag_ = Drag::none;
            return true;
        default:
            return false;
    }
}

// ---- PlotCursor -----------------------------------------------------------------------------

PlotCursor::PlotCursor(QCustomPlot* plot) : QObject(plot), plot_(plot) { plot->installEventFilter(this); }

void PlotCursor::add(double x) {
    remove();
    line_ = new QCPItemStraightLine(plot_);
    line_->setPen(QPen(Qt::magenta, 4));
    line_->setSelectable(false);
    label_ = new QCPItemText(plot_);
    label_->setColor(plot_text_color);
    label_->setBrush(Qt::white);
    label_->setPadding(QMargins(3, 2, 3, 2));
    label_->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    label_->setSelectable(false);
    // As with the view box band, x follows data coordinates and y is a fraction of the axis rect
    // counted from the top, so 0.9 puts the label a tenth of the height above the bottom.
    label_->position->setTypeX(QCPItemPosition::ptPlotCoords);
    label_->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    for (QCPItemPosition* end : {line_->point1, line_->point2}) {
        end->setTypeX(QCPItemPosition::ptPlotCoords);
        end->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    label_->position->setCoords(x, 0.9);
    set_value(x);
    set_label_text(QString::number(x));
}

void PlotCursor::remove() {
    drag_ = Drag::none;
    if (line_ == nullptr) return;
    plot_->removeItem(line_);
    plot_->removeItem(label_);
    line_ = nullptr;
    label_ = nullptr;
}

void PlotCursor::set_value(double x) {
    value_ = x;
    if (line_ == nullptr) return;
    line_->point1->setCoords(x, 0.0);
    line_->point2->setCoords(x, 1.0);
    label_->position->setCoords(x, label_->position->coords().y());
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void PlotCursor::set_visible(bool visible) {
    if (line_ == nullptr) return;
    line_->setVisible(visible);
    label_->setVisible(visible);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool PlotCursor::is_visible() const { return line_ != nullptr && line_->visible(); }

void PlotCursor::set_label_text(const QString& text) {
    if (label_ == nullptr) return;
    label_->setText(text);
    // An empty text hides the label, and a hidden cursor keeps its label hidden too.
    label_->setVisible(is_visible() && !text.isEmpty());
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void PlotCursor::set_label_height(double fraction_from_bottom) {
    if (label_ == nullptr) return;
    // The stored ratio counts from the top, hence 1 minus the fraction: 0.25 from the bottom is
    // stored as 0.75.
    label_->position->setCoords(value_, 1.0 - fraction_from_bottom);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool PlotCursor::eventFilter(QObject* watched, QEvent* event) {
    // A hidden or removed cursor ignores every event, leaving them to the view box and
    // QCustomPlot.
    if (watched != plot_ || !is_visible()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || mouse->modifiers() != Qt::NoModifier) return false;
            const QPointF pos = mouse->position();
            // selectTest gives the pixel distance to the label, or a negative value when the label
            // cannot be hit. The label is tried before the line.
            if (label_->visible() && label_->selectTest(pos, false) >= 0 &&
                label_->selectTest(pos, false) < grab_pixels)
                drag_ = Drag::label;
            else if (std::abs(pos.x() - plot_->xAxis->coordToPixel(value_)) <= grab_pixels &&
                     plot_->axisRect()->rect().contains(pos.toPoint()))
                drag_ = Drag::line;
            return drag_ != Drag::none;
        }
        case QEvent::MouseMove: {
            if (drag_ == Drag::none) return false;
            const QPointF pos = static_cast<QMouseEvent*>(event)->position();
            if (drag_ == Drag::line) {
                // A line drag follows the mouse's abscissa and reports it, and the label moves
                // along at its current height.
                set_value(plot_->xAxis->pixelToCoord(pos.x()));
                emit dragged(value_);
            } else {
                const QRect rect = plot_->axisRect()->rect();
                // The label's ratio is the mouse's height within the axis rect, clamped to [0, 1].
                // The max(1, …) avoids dividing by the height of a zero-height rect.
                const double ratio = (pos.y() - rect.top()) / std::max(1, rect.height());
                label_->position->setCoords(value_, std::clamp(ratio, 0.0, 1.0));
                plot_->replot(QCustomPlot::rpQueuedReplot);
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (drag_ == Drag::none) return false;
            drag_ = Drag::none;
            return true;
        default:
            return false;
    }
}
