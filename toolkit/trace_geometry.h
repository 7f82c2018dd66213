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
#include <optional>
#include <string>
#include <vector>

#include "toolkit/image.h"
#include "toolkit/numeric/interpolation.h"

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

// The smile region first offered on an image of R rows and C columns: corner at column C div 2,
// row R div 2 - H div 2, trunc(0.06 C) columns by H = trunc(0.8 R) rows.
ImageRegion default_smile_region(const Image& image);

// Signed smile radius of the calibration line under a region: the columns of the line's maximum
// in the region's first, middle and last sampled rows (sample_region; the first of equal maxima),
// taken at the rows X0 = nearest(x + 0.5), Y0, Y0 + h div 2 and Y0 + h of the image, each
// refined to the maximum of the five pixels around it in its row, and the circle through the
// three points (compute_smile); negative when the circle's centre lies right of the middle point.
// Empty when a row or a refinement window falls outside the image or the three points lie on a
// straight line.
std::optional<std::int64_t> measure_smile(const Image& image, const ImageRegion& region);

// The automatic bin measurement's block: 400 columns about the middle column and 50 rows on each
// side of the trace row.
constexpr int kBinBlockHalfColumns = 200;
constexpr int kBinBlockHalfRows = 50;

// How the block is read. The engine reads a stack image (integer pixels), lifts a negative block
// to 0 and stops when the block reaches past the image; the image tab reads the file's values
// as they are and cuts such a block at the image's last row and column.
struct BinBlockReading {
    bool integer_pixels = false;  // the rotated block rounded, halves away from zero
    bool lift_negative = true;    // a block whose smallest value is negative has it subtracted
    bool cut_at_far_edges = false;
};

// The trace's half-widths in the block: lower = 40 - s1 and upper = s2 - 40, s1 and s2 being the
// first and last rows of the trimmed block whose mean stays above the threshold (40 is the
// middle of the 80 rows kept when the angle is 0, used for any angle).
struct BinTraceExtent {
    int lower = 0;
    int upper = 0;
};

// The block rows posy0 - 50 .. posy0 + 49 and columns m - 200 .. m + 199 (m the middle column)
// rotated by the tilt angle (cubic spline, enlarged output), rows 10 to height - 11 and columns
// 150 .. 249 kept, the 1st percentile of its row means as threshold. Empty when no row lies above
// the threshold; a block outside the image or too small after rotation is a stop.
std::optional<BinTraceExtent> bin_trace_extent(const Image& image, const TiltMeasure& tilt,
                                               const BinBlockReading& reading);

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
