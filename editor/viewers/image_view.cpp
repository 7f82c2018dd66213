/*
 * Shows a FITS image in a QCustomPlot next to a LevelsPanel, as a GreyImageItem drawn in plot
 * coordinates with one unit per image pixel and square screen pixels kept after every layout. Each
 * change of image or levels goes through levels_to_grey, which resets the grey item and queues a
 * replot; while a fit is pending, the next layout fits the whole image. Lines, bands, rectangles
 * and text are created on the plot and returned to the caller, who takes them off with
 * remove_item. Every mouse move becomes mouse_moved, and a press and release no more than
 * kClickMove apart become mouse_clicked with the view position, modifiers and nearest line.
 */
#include "editor/viewers/image_view.h"

#include <qcustomplot.h>

#include <QHBoxLayout>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/viewers/grey_image.h"
#include "editor/viewers/image_regions.h"
#include "editor/viewers/levels_panel.h"
#include "editor/viewers/plot_widget.h"

namespace {
// Used both as the plot's selection tolerance and as the largest distance line_at accepts.
constexpr int kClickRadius = 5;     // pixels
constexpr double kClickMove = 3.0;  // a press and release further apart is a drag

// The image pixels under the centres of a run of screen pixels along one axis (truncating a view
// position gives its pixel): `first` is the first screen pixel whose centre falls on the image,
// `pixels` the image pixel under it and under each one after it that still falls on the image.
struct ScreenSamples {
    int first = 0;
    std::vector<std::size_t> pixels;
};

// Maps each screen pixel centre to a plot coordinate and floors it to an image index: if screen
// pixel s maps to (s - 100) / 10, pixel 115 has its centre at 1.55 and samples image pixel 1.
// Screen pixels before the image are skipped, and the first one past it ends the loop.
ScreenSamples screen_samples(const QCPAxis& axis, int from, int to, std::size_t count) {
    ScreenSamples samples;
    for (int s = from; s < to; ++s) {
        const double pixel = std::floor(axis.pixelToCoord(s + 0.5));
        const bool on_image = pixel >= 0.0 && pixel < static_cast<double>(count);
        if (!on_image) {
            if (!samples.pixels.empty()) break;  // the axis is monotonic: the image is behind
            continue;
        }
        if (samples.pixels.empty()) samples.first = s;
        samples.pixels.push_back(static_cast<std::size_t>(pixel));
    }
    return samples;
}

}  // namespace

// The image as 8-bit grey through the levels (fill_grey), made for the screen pixels inside the
// view only, one image pixel for each, from the grey of the image rows they sample (GreyRows):
// showing an image and a levels change cost the rows in view, a pan the size of the view, not
// the whole image. What was made serves the replots that change neither the view, the image nor
// the levels.
class GreyImageItem : public QCPAbstractItem {
public:
    // Never selectable and its selectTest always returns -1, so clicks never land on the image
    // item.
    explicit GreyImageItem(QCustomPlot* plot) : QCPAbstractItem(plot) { setSelectable(false); }

    void set_image(const korvane_util::Image* image, const DisplayLevels& levels) {
        rows_.reset(image, levels);
        // Forgetting the view it was made for forces a rebuild at the next draw.
        made_for_ = {};
    }

    double selectTest(const QPointF&, bool, QVariant*) const override { return -1.0; }

protected:
    void draw(QCPPainter* painter) override {
        if (rows_.image() == nullptr) return;
        const View view{parentPlot()->xAxis->range(), parentPlot()->yAxis->range(), clipRect()};
        // Rebuilt only when either axis range or the clip rectangle has changed; other replots
        // reuse grey_.
        if (made_for_ != view) make_grey(view.area);
        if (grey_.isNull()) return;
        // An antialiased painter is shifted by half a pixel, for lines; the grey goes on whole
        // pixels, unscaled.
        painter->setAntialiasing(false);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);  // for a scaled export
        // Drawn unscaled at origin_, so each sampled image pixel covers exactly one screen pixel.
        painter->drawImage(origin_, grey_);
    }

private:
    struct View {
        QCPRange x, y;
        QRect area;
        bool operator==(const View&) const = default;
    };

    void make_grey(const QRect& area) {
        // Recorded before the work, so a view with no image in it is remembered too and not
        // recomputed at each replot.
        made_for_ = {parentPlot()->xAxis->range(), parentPlot()->yAxis->range(), area};
        const korvane_util::Image& image = *rows_.image();
        const ScreenSamples columns =
            screen_samples(*parentPlot()->xAxis, area.left(), area.left() + area.width(), image.columns());
        const ScreenSamples rows =
            screen_samples(*parentPlot()->yAxis, area.top(), area.top() + area.height(), image.rows());
        // An image wholly outside the view leaves a null grey image, which draw skips.
        if (columns.pixels.empty() || rows.pixels.empty()) {
            grey_ = QImage();
            return;
        }
        fill_grey(grey_, rows_, columns.pixels, rows.pixels);
        origin_ = QPoint(columns.first, rows.first);
    }

    GreyRows rows_;
    std::optional<View> made_for_;
    QImage grey_;
    QPoint origin_;
};

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    plot_ = new QCustomPlot(this);
    levels_panel_ = new LevelsPanel(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The plot takes the spare width; the levels panel keeps its own size.
    layout->addWidget(plot_, 1);
    layout->addWidget(levels_panel_);

    style_plot(plot_, 9);
    plot_->legend->setVisible(false);
    plot_->setSelectionTolerance(kClickRadius);
    plot_->setNoAntialiasingOnDrag(true);
    plot_->xAxis->grid()->setVisible(false);
    plot_->yAxis->grid()->setVisible(false);
    // A unit range until an image is fitted.
    plot_->xAxis->setRange(0, 1);
    plot_->yAxis->setRange(0, 1);

    grey_ = new GreyImageItem(plot_);
    markers_ = plot_->addGraph();
    markers_->setLineStyle(QCPGraph::lsNone);
    markers_->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssPlus, QPen(Qt::red, 2), QBrush(Qt::red), 10));
    circles_ = plot_->addGraph();
    circles_->setLineStyle(QCPGraph::lsNone);
    circles_->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::green, 2), Qt::NoBrush, 10));

    // The axis rectangle has its real size only after a layout, so the fit happens there; the
    // scale ratio is reset at each layout so both axes keep the same units per screen pixel.
    connect(plot_, &QCustomPlot::afterLayout, this, [this] {
        if (fit_pending_ && image_) {
            fit_pending_ = false;
            fit_to_image();
        }
        keep_square_pixels();
    });
    connect(plot_, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* event) { emit mouse_moved(view_position(event->position())); });
    connect(plot_, &QCustomPlot::mousePress, this,
            [this](QMouseEvent* event) { press_position_ = event->position(); });
    connect(plot_, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* event) {
        const QPointF at = event->position();
        // Example: a press at (10, 10) and release at (12, 12) are 4 pixels apart in Manhattan
        // length, a drag, so no click is sent.
        if ((at - press_position_).manhattanLength() > kClickMove) return;
        emit mouse_clicked(view_position(at), event->modifiers(), line_at(at));
    });
    // Panel drags update levels_ and the grey without sending the levels back to the panel.
    connect(levels_panel_, &LevelsPanel::levels_dragged, this, [this](DisplayLevels levels) {
        levels_ = levels;
        levels_to_grey();
    });
}

ImageView::~ImageView() = default;

void ImageView::show_image(std::shared_ptr<const korvane_util::Image> image) {
    korvane_util::PixelStatistics statistics = korvane_util::pixel_statistics(image->values());
    show_image(std::move(image), std::move(statistics));
}

void ImageView::show_image(std::shared_ptr<const korvane_util::Image> image,
                           korvane_util::PixelStatistics statistics) {
    image_ = std::move(image);
    statistics_ = std::move(statistics);
    levels_panel_->set_histogram(statistics_);
    // Automatic levels are computed only while levels_pending_ is set; clearing it makes later
    // images keep the current levels.
    if (levels_pending_) levels_ = auto_levels(image_->values(), statistics_);
    levels_pending_ = false;
    levels_panel_->set_levels(levels_);
    levels_to_grey();
}

// A null image makes the grey item draw nothing; markers and items stay on the plot.
void ImageView::clear() {
    image_.reset();
    statistics_ = korvane_util::PixelStatistics();
    levels_to_grey();
}

void ImageView::set_levels(const DisplayLevels& levels) {
    levels_ = levels;
    levels_panel_->set_levels(levels);
    levels_to_grey();
}

void ImageView::levels_to_grey() {
    grey_->set_image(image_.get(), levels_);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Needs an image. Example: 2000 × 1000 pixels in an 800 × 600 area give max(2.5, 1.67) = 2.5 units
// per screen pixel, an x range of 2000 around 1000 and a y range of 1500 around 500.
void ImageView::fit_to_image() {
    const QRect area = plot_->axisRect()->rect();
    if (area.width() <= 0 || area.height() <= 0) return;
    const double columns = static_cast<double>(image_->columns()), rows = static_cast<double>(image_->rows());
    const double units_per_pixel = std::max(columns / area.width(), rows / area.height());
    plot_->xAxis->setRange(columns / 2, units_per_pixel * area.width(), Qt::AlignCenter);
    plot_->yAxis->setRange(rows / 2, units_per_pixel * area.height(), Qt::AlignCenter);
}

QPointF ImageView::view_position(const QPointF& screen_position) const {
    return {plot_->xAxis->pixelToCoord(screen_position.x()), plot_->yAxis->pixelToCoord(screen_position.y())};
}

void ImageView::keep_square_pixels() { plot_->yAxis->setScaleRatio(plot_->xAxis, 1.0); }

// The far edges are inclusive here, unlike pixel_at: x equal to the column count passes this test
// but gives no pixel.
bool ImageView::in_image_rect(const QPointF& position) const {
    if (!image_) return false;
    return position.x() >= 0 && position.y() >= 0 && position.x() <= static_cast<double>(image_->columns()) &&
           position.y() <= static_cast<double>(image_->rows());
}

std::optional<QPoint> ImageView::pixel_at(const QPointF& position) const {
    if (!image_) return std::nullopt;
    // trunc goes toward zero, so -0.5 gives 0 and counts as pixel 0.
    const double x = std::trunc(position.x()), y = std::trunc(position.y());
    if (x < 0 || y < 0 || x >= static_cast<double>(image_->columns()) ||
        y >= static_cast<double>(image_->rows()))
        return std::nullopt;
    return QPoint(static_cast<int>(x), static_cast<int>(y));
}

double ImageView::value_at(const QPoint& pixel) const {
    // Indexed row first, with no bounds check: the pixel should come from pixel_at on the same
    // image.
    return (*image_)(static_cast<std::size_t>(pixel.y()), static_cast<std::size_t>(pixel.x()));
}

void ImageView::zoom_one_to_one() {
    const QRect area = plot_->axisRect()->rect();
    if (area.width() <= 0) return;
    // Example: a range of 2000 units over 800 pixels gives 2.5 units per screen pixel and a factor
    // of 0.4, so both ranges shrink to one unit per screen pixel around their centres.
    const double screen_pixel = plot_->xAxis->range().size() / area.width();
    plot_->xAxis->scaleRange(1.0 / screen_pixel);
    plot_->yAxis->scaleRange(1.0 / screen_pixel);
    plot_->replot();
}

QCPItemLine* ImageView::add_line(const QPointF& from, const QPointF& to, const QColor& colour, double width) {
    // The plot owns the item; callers keep the pointer only to remove it through remove_item.
    auto* line = new QCPItemLine(plot_);
    line->setSelectable(false);
    line->start->setCoords(from);
    line->end->setCoords(to);
    line->setPen(QPen(colour, width));
    refresh();
    return line;
}

BandRegion* ImageView::add_band(double lo, double hi, const QColor& fill, const QColor& edge) {
    auto* band = new BandRegion(plot_, lo, hi, fill, QPen(edge, 1));
    refresh();
    return band;
}

BandRegion* ImageView::add_band(double lo, double hi, const QColor& fill) {
    // A semi-transparent blue edge by default.
    return add_band(lo, hi, fill, QColor(0, 0, 255, 200));
}

RectRegion* ImageView::add_rect(const QRectF& region, const QColor& colour, double width) {
    auto* rect = new RectRegion(plot_, region, QPen(colour, width));
    refresh();
    return rect;
}

QCPItemText* ImageView::add_text(const QPointF& position, const QString& text, const QColor& colour) {
    auto* item = new QCPItemText(plot_);
    item->setSelectable(false);
    item->position->setCoords(position);
    item->setText(text);
    item->setColor(colour);
    refresh();
    return item;
}

void ImageView::remove_item(QCPAbstractItem* item) {
    plot_->removeItem(item);
    refresh();
}

// Distances are in screen pixels; selectTest is asked without the selectable flag, so the
// unselectable lines from add_line still count. On a tie the later item wins.
QCPItemLine* ImageView::line_at(const QPointF& screen_position) const {
    QCPItemLine* nearest = nullptr;
    double best = kClickRadius;
    for (int i = 0; i < plot_->itemCount(); ++i) {
        auto* line = qobject_cast<QCPItemLine*>(plot_->item(i));
        if (line == nullptr) continue;
        const double distance = line->selectTest(screen_position, false);
        if (distance >= 0 && distance <= best) {
            best = distance;
            nearest = line;
        }
    }
    return nearest;
}

void ImageView::set_markers(const QVector<double>& x, const QVector<double>& y) {
    markers_->setData(x, y);
    refresh();
}

void ImageView::set_circles(const QVector<double>& x, const QVector<double>& y) {
    circles_->setData(x, y);
    refresh();
}

int ImageView::marker_count() const { return markers_->dataCount(); }

bool ImageView::export_png(const QString& file_name, int width) const {
    // Keeps the plot's proportions: a 600 × 400 plot exported 1200 wide is 800 high; both max
    // calls keep a zero size out.
    const int height = static_cast<int>(
        std::lround(static_cast<double>(width) * plot_->height() / std::max(1, plot_->width())));
    return plot_->savePng(file_name, width, std::max(1, height));
}

// A queued replot merges several changes into one redraw.
void ImageView::refresh() { plot_->replot(QCustomPlot::rpQueuedReplot); }

void set_auto_levels(ImageView& image_view) {
    const korvane_util::Image* image = image_view.image();
    if (image == nullptr) return;
    image_view.set_levels(auto_levels(image->values(), image_view.statistics()));
}

// Shift together with Ctrl counts two and returns false.
bool one_modifier(Qt::KeyboardModifiers modifiers) {
    int held = 0;
    for (Qt::KeyboardModifier m : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier})
        if (modifiers & m) ++held;
    return held == 1;
}

namespace {
QString value_text(double value) {
    // Finite values are shown truncated toward zero, non-finite ones as QString::number writes
    // them.
    if (!std::isfinite(value)) return QString::number(value);
    return QString::number(static_cast<long long>(std::trunc(value)));
}
}  // namespace

QString position_text(const QPoint& pixel, double value) {
    // Counted from 1 here but from 0 in click_text: pixel (0, 0) shows "x : 1 , y : 1" on a move
    // and "click x : 0 , y : 0" on a click.
    return QString("x : %1 , y : %2 , I : %3").arg(pixel.x() + 1).arg(pixel.y() + 1).arg(value_text(value));
}

QString click_text(const QPoint& pixel, double value) {
    return QString("click x : %1 , y : %2 , I : %3").arg(pixel.x()).arg(pixel.y()).arg(value_text(value));
}
