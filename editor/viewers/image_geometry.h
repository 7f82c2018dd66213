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
#include "toolkit/trace_geometry.h"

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

// The image tab's automatic zones around the trace at row posy from its half-widths: the
// binning band both half-widths high, each sky band 120 rows high beginning 20 rows beyond the
// trace on its side.
BinZones zones_around_trace(const korvane_util::BinTraceExtent& extent, int posy);

// The smile region first offered on an image, as a view rectangle (korvane_util's
// default_smile_region).
QRectF default_smile_rect(const korvane_util::Image& image);

// korvane_util's measure_smile on the region given as a view rectangle (lower-left corner, size).
std::optional<std::int64_t> smile_radius(const korvane_util::Image& image, const QRectF& region);
