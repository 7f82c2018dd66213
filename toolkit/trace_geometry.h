// Measurements of the trace and line geometry of slit-spectrum images: the trace row of each
// image, the tilt of the trace, the slant of the lines, refined line columns and the circle
// through three points of a curved line.
//
// Pixels are 0-based, [row][column]; angles are in degrees. The Gaussian fits are those of
// fit_gaussian (no background term, x = 0, 1, ... along the fitted sample). A window that does
// not fit in the image, or a fit that does not converge, is a stop with an "ERROR: " line that
// names the measurement.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/image.h"

namespace korvane_util {

// Trace row of every image: columns [x1, x2) 5 x 5 median-filtered as an image of their own,
// row sums, first largest. With a tilt angle, the images are measured as correct_tilt would leave
// them, the stack itself unchanged.
std::vector<int> find_posy(const ImageStack& stack, int x1, int x2, double tilt_degrees = 0.0);
// The same on the block of rows [yy1, yy2) and columns [x1, x2); rows are absolute.
std::vector<int> find_posy2(const ImageStack& stack, int x1, int x2, int yy1, int yy2,
                            double tilt_degrees = 0.0);

struct TiltMeasure {
    double angle = 0.0;  // degrees, positive when the trace lies lower (larger row) on the left
    int posy0 = 0;       // trace row measured on the 60 central columns
};

// Tilt from Gaussian fits of the trace across columns x1 and x2, on rows posy - int(y1) to
// posy + int(y2) (clipped to the image), posy being the row of the largest sum over [x1, x2).
TiltMeasure compute_tilt(const Image& image, int x1, int x2, double y1, double y2);
// The same with the trace row searched in rows [yy1, yy2) only.
TiltMeasure compute_tilt2(const Image& image, int x1, int x2, double y1, double y2, int yy1, int yy2);
// Mean tilt over the images of a stack; posy0 = integer part of the mean of their posy0.
TiltMeasure compute_tilt_angle(const ImageStack& stack, int x1, int x2, double y1, double y2);
TiltMeasure compute_tilt_angle2(const ImageStack& stack, int x1, int x2, double y1, double y2, int yy1,
                                int yy2);

// Slant of the line near column posx, from Gaussian fits of its profile summed over 12 rows
// around rows py1 and py2, on columns posx - 30 to posx + 29.
double compute_slant(const Image& image, int posx, int py1, int py2);

// Every line column p becomes a + the index of the largest column sum over rows [py1, py2), on
// columns [a, b) with a = int(p - width/2), b = int(p + width/2). Changes `columns` and returns it.
std::vector<double>& adjust_line_posx(const Image& image, std::vector<double>& columns, double width, int py1,
                                      int py2);
// The same with the sums over rows [py1, py2) and [py3, py4) added (two sky bands).
std::vector<double>& adjust_line_posx_lateral(const Image& image, std::vector<double>& columns, double width,
                                              int py1, int py2, int py3, int py4);

struct SmileCircle {
    std::int64_t radius = 0;
    std::int64_t centre_column = 0;
    std::int64_t centre_row = 0;
};

// Circle through three points (x along the dispersion, y the row), each value truncated toward
// zero. The three rows must differ and the points must not be collinear.
SmileCircle compute_smile(double x1, double y1, double x2, double y2, double x3, double y3);

struct BinAuto {
    std::array<int, 4> sky{};  // SkyZones [outer, inner, inner, outer]
    int bin_size = 0;
    int posy0 = 0;
    std::string sky_text;  // "[outer,inner,inner,outer]"
};

// Automatic bin height and sky zones measured on the trace: tilt on the 400 central columns,
// the 100 x 400 block around the trace rotated by the tilt (cubic spline, enlarged output), the
// trace extent on its 100 central columns above the 1st percentile of the row means.
// `integer_pixels` rounds the rotated block to integers (halves away from zero), as for an image
// of an ImageStack.
BinAuto img_bin_auto(const Image& image, int bin_margin, int sky_margin, bool integer_pixels);
// The same on image k of a stack (integer pixels).
BinAuto img_bin_auto(const ImageStack& stack, std::size_t k, int bin_margin, int sky_margin);

}  // namespace korvane_util
