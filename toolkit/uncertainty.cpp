#include "toolkit/uncertainty.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace korvane_util {

namespace {

// Variance of the median of n unit normals, n = 1..15 (numpy, two million draws each).
constexpr std::array<double, 15> small_median_variance = {1.0,    0.5,    0.4487, 0.2978, 0.2868,
                                                          0.2147, 0.2104, 0.1681, 0.1661, 0.1383,
                                                          0.1373, 0.1175, 0.1167, 0.1020, 0.1013};

long truncate(double value) { return static_cast<long>(std::trunc(value)); }

// Variance of the master parts of a corrected pixel before the flat division, in ADU^2, where the
// dark frames held `dark` ADU of dark signal: the offset enters as (1 - k) x offset when a dark
// made of darks less the offset is scaled by k, whole otherwise.
double master_offset_dark_variance(const DetectorNoise& camera, const MasterShares& shares, double k,
                                   double dark) {
    const double read = camera.read_out_noise / camera.gain;
    const double read2 = read * read;
    const double offset = shares.offset >= 0.0 ? shares.offset * read2 : 0.0;
    if (shares.dark < 0.0) return offset;
    const double darks = k * k * shares.dark * (read2 + dark / camera.gain);
    const double offset_weight = shares.dark_less_offset ? (1.0 - k) * (1.0 - k) : 1.0;
    return offset_weight * offset + darks;
}

// The dark signal of pixel i in ADU whose electrons count: none where the dark is not known free
// of the offset, or where hot-pixel removal replaced the pixel.
double dark_signal(const Masters& masters, std::size_t i) {
    if (masters.dark.empty()) return 0.0;
    const double dark = masters.dark.data()[i];
    if (masters.hot_threshold > 0.0 && dark > masters.hot_threshold) return 0.0;
    return std::max(dark, 0.0);
}

}  // namespace

double master_share(std::int64_t count, bool median, const FitsHeader& header) {
    if (count < 0) return -1.0;
    if (count > 0) return median ? median_variance(count) : 1.0 / static_cast<double>(count);
    const std::int64_t combined = header.get_int("NCOMBINE").value_or(0);
    return combined > 0 ? 1.0 / static_cast<double>(combined) : 1.0;
}

double median_variance(std::int64_t n) {
    if (n < 1) return 0.0;
    if (n <= static_cast<std::int64_t>(small_median_variance.size()))
        return small_median_variance[static_cast<std::size_t>(n - 1)];
    // pi / 2n, with the offsets that fit the measured values from 11 to 15 (odd and even apart).
    const double offset = n % 2 == 1 ? 0.5 : 1.4;
    return std::numbers::pi / (2.0 * (static_cast<double>(n) + offset));
}

FrameVariance frame_variance(const Image& frame, const Masters& masters, const DetectorNoise& camera,
                             double dark_coefficient) {
    const double gain = camera.gain;
    const double read = camera.read_out_noise / gain;
    const double read2 = read * read;
    const Image& flat = masters.flat;
    const MasterShares& shares = masters.shares;
    double flat_mean = 0.0;
    if (!flat.empty()) {
        for (double v : flat.values()) flat_mean += v;
        flat_mean /= static_cast<double>(flat.size());
    }
    // Truncation of the corrected value to a whole ADU, uniform over one ADU.
    constexpr double kTruncation = 1.0 / 12.0;
    FrameVariance out{Image(frame.rows(), frame.columns()), Image(frame.rows(), frame.columns())};
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const double value = frame.data()[i];
        // The flat's pixel in ADU and its share of the mean; a zero pixel divided as 1, as the
        // preprocessing does.
        double flat_adu = 0.0, relative = 1.0;
        if (!flat.empty() && flat_mean > 0.0) {
            flat_adu = flat.data()[i] == 0.0 ? 1.0 : flat.data()[i];
            relative = flat_adu / flat_mean;
        }
        // The frame's own electrons: what the corrections left, and the dark current taken out.
        const double dark = dark_signal(masters, i);
        const double raw = std::max(value * relative, 0.0) + dark_coefficient * dark;
        const double scale = 1.0 / (relative * relative);
        out.independent.data()[i] = (raw / gain + read2) * scale + kTruncation;
        double flat_noise = 0.0;
        if (!flat.empty() && shares.flat >= 0.0 && flat_adu > 0.0)
            flat_noise = value * value * (flat_adu / gain + read2) * shares.flat / (flat_adu * flat_adu);
        out.master.data()[i] =
            master_offset_dark_variance(camera, shares, dark_coefficient, dark) * scale + flat_noise;
    }
    return out;
}

BandWeights box_weights(double trace_row, double bin_size, std::size_t columns) {
    const long half = truncate(bin_size / 2.0);
    const long first = truncate(trace_row - static_cast<double>(half));
    const long end = truncate(trace_row + static_cast<double>(half));
    const auto rows = static_cast<std::size_t>(std::max(0L, end - first));
    return {first, Image(rows, columns, 1.0)};
}

BandWeights optimal_weights(const Image& sky_subtracted, double trace_row, int half_height, double gain,
                            double read_noise, int half_window, const double* rejection) {
    const long height = static_cast<long>(sky_subtracted.rows());
    const std::size_t columns = sky_subtracted.columns();
    const long p = truncate(trace_row);
    const long first = std::max(0L, p - half_height);
    const long end = std::min(height, p + half_height + 1);
    const auto rows = static_cast<std::size_t>(std::max(0L, end - first));
    BandWeights band{first, Image(rows, columns, 0.0)};
    if (rows == 0) return band;
    const double scale = gain / 16.0;
    const double read2 = read_noise * read_noise;
    std::vector<double> profile(rows), variance(rows), data(rows);
    for (std::size_t x = 0; x < columns; ++x) {
        const std::size_t from = x >= static_cast<std::size_t>(half_window) ? x - half_window : 0;
        const std::size_t to = std::min(columns, x + half_window + 1);
        double total = 0.0;
        for (std::size_t j = 0; j < rows; ++j) {
            const double* row = sky_subtracted.row(static_cast<std::size_t>(first) + j);
            double sum = 0.0;
            for (std::size_t c = from; c < to; ++c) sum += row[c] * scale;
            profile[j] = sum / static_cast<double>(to - from);
            total += profile[j];
            data[j] = row[x] * scale;
            variance[j] = std::max(read2 + std::max(data[j], 0.0), 1e-10);
        }
        if (total > 0.0)
            for (double& v : profile) v /= total;
        // Weights P / V of the rows that count, normalised by sum(P^2 / V).
        std::vector<double> weight(rows);
        const auto normalise = [&]() {
            double denominator = 0.0;
            for (std::size_t j = 0; j < rows; ++j) denominator += weight[j] * profile[j];
            if (!(denominator > 0.0)) {
                std::fill(weight.begin(), weight.end(), 0.0);
                return;
            }
            for (double& w : weight) w /= denominator;
        };
        for (std::size_t j = 0; j < rows; ++j) weight[j] = profile[j] / variance[j];
        normalise();
        if (rejection) {
            double estimate = 0.0;
            for (std::size_t j = 0; j < rows; ++j) estimate += weight[j] * data[j];
            for (std::size_t j = 0; j < rows; ++j) {
                const double model = profile[j] * estimate;
                const bool counted = std::abs(data[j] - model) < *rejection * std::sqrt(variance[j]);
                weight[j] = counted ? profile[j] / std::max(read2 + std::max(model, 0.0), 1e-10) : 0.0;
            }
            normalise();
        }
        for (std::size_t j = 0; j < rows; ++j) band.weights(j, x) = weight[j] * scale;
    }
    return band;
}

std::vector<double> extraction_variance(const BandWeights& band, const Image& variance, const SkyNoise& sky,
                                        double trace_row) {
    const std::size_t columns = variance.columns();
    const long height = static_cast<long>(variance.rows());
    std::vector<double> out(columns, 0.0);
    std::vector<double> weight_sum(columns, 0.0);
    for (std::size_t j = 0; j < band.weights.rows(); ++j) {
        const long y = band.first_row + static_cast<long>(j);
        if (y < 0 || y >= height) continue;
        const double* v = variance.row(static_cast<std::size_t>(y));
        const double* w = band.weights.row(j);
        for (std::size_t x = 0; x < columns; ++x) {
            out[x] += w[x] * w[x] * v[x];
            weight_sum[x] += w[x];
        }
    }
    if (!sky.median || sky.zones.size() != 4) return out;
    const std::array<long, 4> bounds = {
        truncate(trace_row - std::trunc(sky.zones[0])), truncate(trace_row - std::trunc(sky.zones[1])),
        truncate(trace_row + std::trunc(sky.zones[2])), truncate(trace_row + std::trunc(sky.zones[3]))};
    // Each band's median: median_variance(n) times the band's mean variance; the sky is their mean.
    const auto band_term = [&](long a, long b, std::size_t x) {
        a = std::max(a, 0L);
        b = std::min(b, height);
        if (b <= a) return 0.0;
        double mean = 0.0;
        for (long y = a; y < b; ++y) mean += variance(static_cast<std::size_t>(y), x);
        const auto n = static_cast<double>(b - a);
        return median_variance(b - a) * mean / n;
    };
    for (std::size_t x = 0; x < columns; ++x) {
        const double sky_variance =
            (band_term(bounds[0], bounds[1], x) + band_term(bounds[2], bounds[3], x)) / 4.0;
        out[x] += weight_sum[x] * weight_sum[x] * sky_variance;
    }
    return out;
}

std::vector<double> mapped_variance(const ProfileMap& map, std::span<const double> variance,
                                    std::size_t reach) {
    const std::size_t n = variance.size();
    reach = std::max<std::size_t>(reach, 1);
    const std::vector<double> offset = map(std::vector<double>(n, 0.0));
    std::vector<double> out(offset.size(), 0.0);
    std::vector<double> comb(n), numbered(n);
    for (std::size_t r = 0; r < std::min(reach, n); ++r) {
        std::fill(comb.begin(), comb.end(), 0.0);
        std::fill(numbered.begin(), numbered.end(), 0.0);
        for (std::size_t i = r; i < n; i += reach) {
            comb[i] = 1.0;
            numbered[i] = static_cast<double>(i + 1);
        }
        // Output j depends on at most one input of this comb: its derivative, and (numbered by
        // i + 1) which input it is.
        const std::vector<double> derivative = map(comb);
        const std::vector<double> index = map(numbered);
        for (std::size_t j = 0; j < out.size() && j < derivative.size(); ++j) {
            const double d = derivative[j] - offset[j];
            if (d == 0.0) continue;
            const long i = std::lround((index[j] - offset[j]) / d) - 1;
            if (i < 0 || i >= static_cast<long>(n)) continue;
            out[j] += d * d * variance[static_cast<std::size_t>(i)];
        }
    }
    return out;
}

}  // namespace korvane_util
