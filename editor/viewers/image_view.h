// The image view of the editor: one 2D image in grey with its levels panel. Every tab and box
// that shows an image uses this widget.
//
// Display convention: an image of R rows by C columns is shown transposed, the horizontal axis
// being the column x and the vertical axis the row y, row 0 at the bottom; pixel (x, y) covers
// [x, x + 1) x [y, y + 1) in view coordinates, so truncating a view position gives its pixel.
// One image pixel is square on screen; the wheel zooms and a drag pans. Overlays (lines, bands,
// rectangles, markers, texts) are QCustomPlot items in view coordinates, drawn above the image.
#pragma once

#include <QColor>
#include <QPointF>
#include <QVector>
#include <QWidget>
#include <memory>
#include <optional>

#include "editor/viewers/image_levels.h"
#include "toolkit/image.h"

class QCustomPlot;
class QCPAbstractItem;
class QCPGraph;
class QCPItemLine;
class QCPItemText;
class BandRegion;
class RectRegion;
class LevelsPanel;
class GreyImageItem;

class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

    // Shows the image, keeping zoom and pan (the first image fills the view). The first image the
    // view shows takes the automatic levels; later ones keep the levels as they are, so that
    // stepping through a series keeps the observer's.
    void show_image(std::shared_ptr<const korvane_util::Image> image);
    // The same with the image's statistics (pixel_statistics) made already, as the readers do.
    void show_image(std::shared_ptr<const korvane_util::Image> image,
                    korvane_util::PixelStatistics statistics);
    // No image any more; the levels stay.
    void clear();
    // The image shown, or null.
    const korvane_util::Image* image() const { return image_.get(); }
    const korvane_util::PixelStatistics& statistics() const { return statistics_; }

    DisplayLevels levels() const { return levels_; }
    // Levels of the image and of the levels panel.
    void set_levels(const DisplayLevels& levels);

    // Whether a view position lies in the image's rectangle [0, C] x [0, R].
    bool in_image_rect(const QPointF& position) const;
    // The pixel (x = column, y = row) under a view position, if any.
    std::optional<QPoint> pixel_at(const QPointF& position) const;
    // Pixel value at column x, row y of the image shown (which must hold that pixel).
    double value_at(const QPoint& pixel) const;

    // One image pixel per screen pixel, about the centre of the view.
    void zoom_one_to_one();

    // Overlays, owned by the view until removed.
    QCPItemLine* add_line(const QPointF& from, const QPointF& to, const QColor& colour, double width);
    BandRegion* add_band(double lo, double hi, const QColor& fill, const QColor& edge);
    BandRegion* add_band(double lo, double hi, const QColor& fill);  // default edges
    RectRegion* add_rect(const QRectF& region, const QColor& colour, double width);
    QCPItemText* add_text(const QPointF& position, const QString& text, const QColor& colour);
    void remove_item(QCPAbstractItem* item);
    // The straight line within the click radius of a screen position of the plot, if any.
    QCPItemLine* line_at(const QPointF& screen_position) const;
    // Cross markers at the given view positions (red "+", size 10); empty lists remove them.
    void set_markers(const QVector<double>& x, const QVector<double>& y);
    // Circle markers at the given view positions (green); empty lists remove them.
    void set_circles(const QVector<double>& x, const QVector<double>& y);
    int marker_count() const;

    // The image and its overlays, without the levels panel, as a PNG `width` pixels wide (the
    // height follows the view's aspect).
    bool export_png(const QString& file_name, int width) const;

    QCustomPlot* plot() const { return plot_; }
    // The view position of a screen position of the plot.
    QPointF view_position(const QPointF& screen_position) const;
    // Redraws after overlays were changed by the caller.
    void refresh();

signals:
    // The mouse moved over the plot, at this view position.
    void mouse_moved(QPointF position);
    // A click (press and release without moving) at this view position; line is the overlay
    // line under it, if any.
    void mouse_clicked(QPointF position, Qt::KeyboardModifiers modifiers, QCPItemLine* line);

private:
    void fit_to_image();
    void keep_square_pixels();
    void levels_to_grey();

    QCustomPlot* plot_;
    LevelsPanel* levels_panel_;
    GreyImageItem* grey_;
    QCPGraph* markers_;
    QCPGraph* circles_;
    std::shared_ptr<const korvane_util::Image> image_;
    korvane_util::PixelStatistics statistics_;
    DisplayLevels levels_;
    // No image shown yet: the next one takes the automatic levels. A flag of its own, because a
    // normalised image may well have an upper level of exactly 1.
    bool levels_pending_ = true;
    bool fit_pending_ = true;
    QPointF press_position_;
};

// The automatic levels of the view's current image, given to its image and its levels panel.
// A view without an image is left as it is.
void set_auto_levels(ImageView& image_view);

// Exactly one of Shift, Control, Alt and Meta: the clicks that act on an image.
bool one_modifier(Qt::KeyboardModifiers modifiers);
// The readouts of a pixel: "x : {x+1} , y : {y+1} , I : {value}" under the mouse (one-based) and
// "click x : {x} , y : {y} , I : {value}" for a click (zero-based), the value truncated.
QString position_text(const QPoint& pixel, double value);
QString click_text(const QPoint& pixel, double value);
