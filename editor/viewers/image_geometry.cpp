#include "editor/viewers/image_geometry.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "editor/viewers/image_regions.h"
#include "toolkit/console.h"
#include "toolkit/numeric/interpolation.h"
#include "toolkit/numeric/statistics.h"
#include "toolkit/trace_geometry.h"

namespace {

constexpr int kSkyMargin = 120, kBinMargin = 20;
constexpr int kCutHalfRows = 50, kCutHalfColumns = 200;
constexpr int kTrimRows = 10, kKeptFirstColumn = 150, kKeptColumns = 100, kKeptCentreRow = 40;
constexpr int kRefineHalf = 2;

std::vector<double> row_means(const korvane_util::Image& image) {
    std::vector<double> means(image.rows());
    for (std::size_t r = 0; r < image.rows(); ++r)
        means[r] = korvane_util::mean(std::span<const double>(image.row(r), image.columns()));
    return means;
}

korvane_util::Image block(const korvane_util::Image& image, std::size_t row, std::size_t rows,
                          std::size_t column, std::size_t columns) {
    korvane_util::Image out(rows, columns);
    for (std::size_t r = 0; r < rows; ++r) std::copy_n(image.row(row + r) + column, columns, out.row(r));
    return out;
}

std::size_t first_largest(const double* values, std::size_t count) {
    return static_cast<std::size_t>(std::max_element(values, values + count) - values);
}

}  // namespace

BinZones default_bin_zones(int rows) {
    const int bin_size = rows / 12, b = bin_size / 2, sky_height = rows / 6;
    return {{b + kBinMargin + sky_height, b + kBinMargin, b + kBinMargin, b + kBinMargin + sky_height},
            bin_size,
            rows / 2};
}

std::array<RowBand, 3> bin_zone_bands(const std::array<int, 4>& sky, int bin_size, int posy) {
    const double p = posy;
    return {RowBand{p - bin_size / 2, p + bin_size / 2}, RowBand{p + sky[2], p + sky[3]},
            RowBand{p - sky[0], p - sky[1]}};
}

BinZones zones_from_bands(const std::array<RowBand, 3>& bands) {
    BinZones zones;
    zones.bin_size = static_cast<int>(std::trunc(bands[0].hi - bands[0].lo));
    zones.posy = static_cast<int>(std::trunc(bands[0].lo + zones.bin_size / 2));
    const double posy = zones.posy;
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

AutoBinZones auto_bin_zones(const korvane_util::Image& image) {
    AutoBinZones result;
    const int rows = static_cast<int>(image.rows()), columns = static_cast<int>(image.columns());
    const int m = columns / 2;
    korvane_util::TiltMeasure tilt;
    try {
        tilt = korvane_util::compute_tilt(image, m - kCutHalfColumns, m + kCutHalfColumns, kCutHalfRows,
                                          kCutHalfRows);
    } catch (const korvane_util::Stop&) {
        result.default_trace = true;
        tilt = {0.0, rows / 2};
    }
    const int top = tilt.posy0 - kCutHalfRows, left = m - kCutHalfColumns;
    const int cut_rows = std::min(rows, tilt.posy0 + kCutHalfRows) - top;
    const int cut_columns = std::min(columns, m + kCutHalfColumns) - left;
    if (top < 0 || left < 0 || cut_rows <= 0 || cut_columns <= 0) {
        result.outcome = AutoBinZones::Outcome::cut_outside;
        return result;
    }
    const korvane_util::Image rotated = korvane_util::rotate_image(
        block(image, static_cast<std::size_t>(top), static_cast<std::size_t>(cut_rows),
              static_cast<std::size_t>(left), static_cast<std::size_t>(cut_columns)),
        tilt.angle);
    const int kept_rows = static_cast<int>(rotated.rows()) - 2 * kTrimRows;
    if (kept_rows <= 0 || static_cast<int>(rotated.columns()) < kKeptFirstColumn + kKeptColumns) {
        result.outcome = AutoBinZones::Outcome::cut_outside;
        return result;
    }
    korvane_util::Image kept =
        block(rotated, kTrimRows, static_cast<std::size_t>(kept_rows), kKeptFirstColumn, kKeptColumns);
    const double threshold = korvane_util::percentile(row_means(kept), 1.0);
    for (double& v : kept.values())
        if (v < threshold) v = 0.0;
    std::vector<double> profile = row_means(kept);
    for (double& v : profile)
        if (v < threshold) v = 0.0;
    const auto first = std::find_if(profile.begin(), profile.end(), [](double v) { return v != 0.0; });
    if (first == profile.end()) {
        result.outcome = AutoBinZones::Outcome::no_trace;
        return result;
    }
    const auto last = std::find_if(profile.rbegin(), profile.rend(), [](double v) { return v != 0.0; });
    const int s1 = static_cast<int>(first - profile.begin());
    const int s2 = static_cast<int>(profile.rend() - last) - 1;
    const int y0b = kKeptCentreRow - s1, y1b = y0b + kBinMargin, y2b = y1b + kSkyMargin;
    const int y0h = s2 - kKeptCentreRow, y1h = y0h + kBinMargin, y2h = y1h + kSkyMargin;
    result.zones = {{y2b, y1b, y1h, y2h}, y0b + y0h, tilt.posy0};
    return result;
}

QRectF default_smile_region(const korvane_util::Image& image) {
    const int columns = static_cast<int>(image.columns()), rows = static_cast<int>(image.rows());
    const int width = static_cast<int>(0.06 * columns), height = static_cast<int>(0.8 * rows);
    return QRectF(columns / 2, rows / 2 - height / 2, width, height);
}

std::optional<std::int64_t> measure_smile(const korvane_util::Image& image, const QRectF& region) {
    const korvane_util::Image sampled = sample_region(image, region);
    const auto h = static_cast<int>(sampled.rows());
    const auto w = sampled.columns();
    if (h < 2 || w == 0) return std::nullopt;
    const auto x0 = static_cast<int>(std::nearbyint(region.x() + 0.5));
    const auto y0 = static_cast<int>(std::nearbyint(region.y() + 0.5));
    // The sampled rows run from the top of the region down: the bottom row is the last one.
    const std::array<int, 3> rows = {y0, y0 + h / 2, y0 + h};
    const std::array<int, 3> sampled_rows = {h - 1, h - 1 - h / 2, 0};
    std::array<double, 3> x{};
    for (std::size_t k = 0; k < 3; ++k) {
        const int r = rows[k];
        if (r < 0 || r >= static_cast<int>(image.rows())) return std::nullopt;
        const int c =
            x0 + static_cast<int>(first_largest(sampled.row(static_cast<std::size_t>(sampled_rows[k])), w));
        const int begin = c - kRefineHalf;
        const int end = std::min(c + kRefineHalf + 1, static_cast<int>(image.columns()));
        if (begin < 0 || end <= begin) return std::nullopt;
        x[k] = begin + static_cast<double>(first_largest(image.row(static_cast<std::size_t>(r)) + begin,
                                                         static_cast<std::size_t>(end - begin)));
    }
    const double cross = (x[1] - x[0]) * (rows[2] - rows[0]) - (x[2] - x[0]) * (rows[1] - rows[0]);
    if (cross == 0.0) return std::nullopt;
    try {
        const korvane_util::SmileCircle circle =
            korvane_util::compute_smile(x[0], rows[0], x[1], rows[1], x[2], rows[2]);
        return static_cast<double>(circle.centre_column) > x[1] ? -circle.radius : circle.radius;
    } catch (const korvane_util::Stop&) {
        return std::nullopt;
    }
}
