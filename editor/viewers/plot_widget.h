// The plot widget of the editor: spectral profiles as curves over wavelength. Every tab that plots
// a profile (spectrum tab, response builder) uses this widget, styled by style_plot, with its
// CustomViewBox for the wavelength region and, where wanted, a PlotCursor.
//
// Mouse handling, in order: a PlotCursor (its line or its label under the mouse) drags itself;
// the view box draws a region with Control- or Meta-drag and moves an existing band by its edges
// or, away from the curves, as a whole; everything else is QCustomPlot's own pan, zoom and
// click handling (plottableClick for a click within a curve's tolerance).
#pragma once

#include <qcustomplot.h>

#include <QObject>
#include <QString>
#include <optional>

class CustomViewBox;

class PlotWidget : public QCustomPlot {
    Q_OBJECT
public:
    explicit PlotWidget(QWidget* parent = nullptr);

    CustomViewBox* view_box() const { return view_box_; }

private:
    CustomViewBox* view_box_;
};

// The one look of the editor's profile plots: white background, antialiased, pan and zoom by
// mouse, all four axis lines black of width 2 (top and right as a frame whose tick labels, in the
// background colour, stay invisible), left and bottom tick labels black in a 16-pixel font, plot
// margins 20 (left), 10 (top), 0 (right), 20 (bottom) pixels, and a visible legend at its default
// place with labels of legend_point_size points.
void style_plot(QCustomPlot* plot, int legend_point_size);

// Curves and texts of a plot are drawn in this colour.
inline const QColor plot_text_color = Qt::black;

// Fits the view to every curve of the plot, with a little room above and below.
void fit_view(QCustomPlot* plot);

// Axis titles in 12 pt, in the text colour.
void set_axis_titles(QCustomPlot* plot, const QString& left, const QString& bottom);

// A wavelength region, lo < hi, in data units.
struct Band {
    double lo = 0.0;
    double hi = 0.0;
};

// The view box of a PlotWidget: QCustomPlot's pan and zoom plus, when enable_region_selection is
// true, one wavelength region drawn by a left drag with exactly Control or exactly Meta held. The
// region is a vertical band over the whole height; it stays until removed, a press on one of its
// edges moves that edge, a plain press inside it (not on a curve) moves it whole.
class CustomViewBox : public QObject {
    Q_OBJECT
public:
    CustomViewBox(QCustomPlot* plot, bool enable_region_selection);

    bool enable_region_selection;
    bool creating_region = false;
    double start_pos = 0.0;  // abscissa where the drawing began, data units

    // The region's bounds in increasing order whatever the drawing direction; empty without one.
    std::optional<Band> region() const;
    // Replaces the region by a new band at the given bounds (in any order).
    void activate_region(Band bounds);
    void remove_region();

signals:
    // The region appeared, moved, changed or went.
    void region_changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { none, creating, lo_edge, hi_edge, body };
    bool press(QMouseEvent* event);
    bool move(QMouseEvent* event);
    void set_band(double a, double b);
    Drag grab_at(QPointF pos) const;

    QCustomPlot* plot_;
    QCPItemRect* band_ = nullptr;
    Drag drag_ = Drag::none;
    double grab_offset_ = 0.0;  // body drags: press abscissa minus the band's low bound
};

// A movable vertical line with a text label that can be dragged along it (the spectrum cursor):
// magenta, width 4; the label is black on white and starts a tenth of the height above the bottom.
// Its items live in the plot until remove(); add() puts them (back) into the plot.
class PlotCursor : public QObject {
    Q_OBJECT
public:
    explicit PlotCursor(QCustomPlot* plot);

    bool in_plot() const { return line_ != nullptr; }
    void add(double x);
    void remove();
    void set_value(double x);
    double value() const { return value_; }
    void set_visible(bool visible);
    bool is_visible() const;
    void set_label_text(const QString& text);
    // Puts the label at that fraction of the view's height, measured from the bottom.
    void set_label_height(double fraction_from_bottom);

signals:
    // While the line is dragged, with its new abscissa in data units.
    void dragged(double x);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { none, line, label };

    QCustomPlot* plot_;
    QCPItemStraightLine* line_ = nullptr;
    QCPItemText* label_ = nullptr;
    double value_ = 0.0;
    Drag drag_ = Drag::none;
};
