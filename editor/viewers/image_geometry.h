// Geometry measured on an image by the observer, shared by the image tab and the image boxes:
// the binning and sky zones around the trace, and the smile radius of a calibration line.
//
// Zones: the trace row posy, the binning height bin_size and the sky offsets [y2b, y1b, y1h, y2h]
// (lower sky band posy - y2b .. posy - y1b, upper sky band posy + y1h .. posy + y2h).
#pragma once

#include <QRectF>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "toolkit/image.h"

struct BinZones {
    std::array<int, 4> sky{};  // y2b, y1b, y1h, y2h
    int bin_size = 0;
    int posy = 0;
};

// A band of rows, lo < hi, in view coordinates.
struct RowBand {
    double lo = 0.0;
    double hi = 0.0;
};

// Default zones of an image of `rows` rows: posy = rows div 2, bin_size = rows div 12, sky bands
// rows div 6 high beginning 20 rows beyond the binning band.
BinZones default_bin_zones(int rows);

// The three bands drawn for the zones: binning, upper sky, lower sky.
std::array<RowBand, 3> bin_zone_bands(const std::array<int, 4>& sky, int bin_size, int posy);

// The zones that three bands (binning, upper sky, lower sky) stand for, each band's bounds taken
// in increasing order.
BinZones zones_from_bands(const std::array<RowBand, 3>& bands);

// The sky offsets joined by `separator`.
QString sky_text(const std::array<int, 4>& sky, const QString& separator);

// Automatic zones from the trace near the middle column.
struct AutoBinZones {
    enum class Outcome { found, cut_outside, no_trace };
    Outcome outcome = Outcome::found;
    bool default_trace = false;  // the tilt measurement failed: angle 0, posy the middle row
    BinZones zones;
};
AutoBinZones auto_bin_zones(const korvane_util::Image& image);

// The smile region first offered on an image of R rows and C columns: lower-left corner at
// x = C div 2, y = R div 2 - H div 2, trunc(0.06 C) columns by H = trunc(0.8 R) rows.
QRectF default_smile_region(const korvane_util::Image& image);

// Signed smile radius of the line under the region (lower-left corner and size in view
// coordinates): three points of the line, at the region's bottom, middle and top rows, each
// refined on five pixels of its row, and the circle through them; negative when the circle's
// centre lies to the right of the middle point. Empty when a point falls outside the image or
// the three points lie on a straight line.
std::optional<std::int64_t> measure_smile(const korvane_util::Image& image, const QRectF& region);
