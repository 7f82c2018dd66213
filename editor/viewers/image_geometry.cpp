/*
 * Converts between the zones and the rows their bands cover, and builds default and trace-based
 * zones. The smile functions pass view rectangles to the toolkit as x, y, width and height.
 */
#include "editor/viewers/image_geometry.h"

#include <QStringList>
#include <cmath>

namespace {
constexpr int kSkyMargin = 120, kBinMargin = 20;
}  // namespace

BinZones default_bin_zones(int rows) {
    // rows = 1200 gives bin_size 100, b 50, sky height 200, sky {270, 70, 70, 270} and posy 600.
    // The lower sky band is then 330..530 and the binning band 550..650, with 20 rows between
    // them.
    const int bin_size = rows / 12, b = bin_size / 2, sky_height = rows / 6;
    return {{b + kBinMargin + sky_height, b + kBinMargin, b + kBinMargin, b + kBinMargin + sky_height},
            bin_size,
            rows / 2};
}

std::array<RowBand, 3> bin_zone_bands(const std::array<int, 4>& sky, int bin_size, int posy) {
    const double p = posy;
    // bin_size / 2 is integer division: 101 draws p - 50..p + 50, which zones_from_bands reads
    // back as 100.
    return {RowBand{p - bin_size / 2, p + bin_size / 2}, RowBand{p + sky[2], p + sky[3]},
            RowBand{p - sky[0], p - sky[1]}};
}

BinZones zones_from_bands(const std::array<RowBand, 3>& bands) {
    BinZones zones;
    // The values are truncated toward zero. A binning band of 549.7..650.2 gives bin_size
    // trunc(100.5) = 100 and posy trunc(549.7 + 50) = 599.
    zones.bin_size = static_cast<int>(std::trunc(bands[0].hi - bands[0].lo));
    zones.posy = static_cast<int>(std::trunc(bands[0].lo + zones.bin_size / 2));
    const double posy = zones.posy;
    // The sky offsets are measured from the truncated posy, not from the band's own centre.
    zones.sky = {
        static_cast<int>(std::trunc(posy - bands[2].lo)), static_cast<int>(std::trunc(posy - bands[2].hi)),
        static_cast<int>(std::trunc(bands[1].lo - posy)), static_cast<int>(std::trunc(bands[1].hi - posy))};
    return zones;
}

QString sky_text(const std::array<int, 4>& sky, const QString& separator) {
    QStringList pieces;
    for (int v : sky) pieces << QString::number(v);
    return pieces.join(separator);
}

BinZones zones_around_trace(const korvane_util::BinTraceExtent& extent, int posy) {
    // Half-widths of lower 30 and upper 40 give y1b 50, y2b 170, y1h 60, y2h 180 and bin_size 70.
    const int y1b = extent.lower + kBinMargin, y2b = y1b + kSkyMargin;
    const int y1h = extent.upper + kBinMargin, y2h = y1h + kSkyMargin;
    return {{y2b, y1b, y1h, y2h}, extent.lower + extent.upper, posy};
}

QRectF default_smile_rect(const korvane_util::Image& image) {
    const korvane_util::ImageRegion region = korvane_util::default_smile_region(image);
    return QRectF(region.x, region.y, region.width, region.height);
}

std::optional<std::int64_t> smile_radius(const korvane_util::Image& image, const QRectF& region) {
    return korvane_util::measure_smile(image, {region.x(), region.y(), region.width(), region.height()});
}
