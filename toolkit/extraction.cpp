/*
 * Extracts one-dimensional profiles from stacks of 2-D images, one profile per image. There are
 * three ways: plain sums over a row band around each trace, optimal weighting with optional
 * rejection of outlying rows, and the mean of the medians of two side bands. check_trace_rows and
 * check_band_rows stop the run on a bad trace count or band before any row is read. The optimal
 * path builds each column's spatial profile from neighbouring columns and a variance from gain and
 * read noise, then combines them in weighted_estimate. Columns are shared out among OpenMP
 * threads. Templates are instantiated for 64-bit integer and double pixels.
 */
#include "toolkit/extraction.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "toolkit/console.h"
#include "toolkit/numeric/statistics.h"

namespace korvane_util {

namespace {

// Python's int() of a real: truncation toward zero.
long truncate(double value) { return static_cast<long>(std::trunc(value)); }

// Rows first .. end - 1; end <= first is an empty band.
struct Band {
    long first;
    long end;  // one past the last row
};

// Rows int(p - int(w/2)) to int(p + int(w/2)) - 1: for an odd w one row more below the trace
// than above.
Band trace_band(double row, double bin_size) {
    // Example: trace row 100 and bin size 5 give half 2, so rows 98 to 101 are summed: two below
    // the trace row and one above.
    const double half = std::trunc(bin_size / 2.0);
    return {truncate(row - half), truncate(row + half)};
}

template <class T>
void sum_rows(const T* image, std::size_t columns, Band band, double* out) {
    // Zeroing first makes an empty band give a zero profile.
    std::fill(out, out + columns, 0.0);
    for (long r = band.first; r < band.end; ++r) {
        // Images are row-major with `columns` values per row; the callers check that the band lies
        // inside the image.
        const T* row = image + static_cast<std::size_t>(r) * columns;
        for (std::size_t x = 0; x < columns; ++x) out[x] += static_cast<double>(row[x]);
    }
}

template <class T>
std::vector<Band> checked_trace_bands(const Stack<T>& stack, std::span<const double> rows, double bin_size) {
    // The k + 1 passed below numbers images from 1 in the messages.
    check_trace_rows(rows, stack.count());
    std::vector<Band> bands;
    bands.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Band band = trace_band(rows[k], bin_size);
        // Empty bands are allowed here, and the empty check comes before the range check, so a
        // collapsed band yields zeros even at negative rows.
        check_band_rows(band.first, band.end, stack.rows(), k + 1, true);
        bands.push_back(band);
    }
    return bands;
}

// The optimal methods share the data scaling, the band, the spatial profile and the data
// variance; they differ only in how a column's value is estimated from them.
struct OptimalSettings {
    // Rows taken on each side of the trace row.
    int half_height;
    double gain;
    double read_noise;
    // Columns taken on each side of x for the spatial profile.
    int half_window;
};

// Spatial profile P and data variance V of column x over the band rows; D of the band rows at x
// is written to `data`.
template <class T>
void column_profile(const T* image, std::size_t columns, Band band, std::size_t x, const OptimalSettings& s,
                    std::span<double> profile, std::span<double> variance, std::span<double> data) {
    // The window is clipped at both image edges, and width is the clipped count. Example: x 1 with
    // half_window 3 gives columns 0 to 4, width 5.
    const std::size_t from = x >= static_cast<std::size_t>(s.half_window) ? x - s.half_window : 0;
    const std::size_t to = std::min(columns, x + s.half_window + 1);
    const double width = static_cast<double>(to - from);
    const double read2 = s.read_noise * s.read_noise;
    double total = 0.0;
    for (std::size_t i = 0; i < profile.size(); ++i) {
        const T* row = image + static_cast<std::size_t>(band.first + static_cast<long>(i)) * columns;
        double sum = 0.0;
        // The profile and the data get the same scaling, so their ratio is unaffected.
        for (std::size_t c = from; c < to; ++c) sum += static_cast<double>(row[c]) / 16.0 * s.gain;
        profile[i] = sum / width;
        total += profile[i];
        data[i] = static_cast<double>(row[x]) / 16.0 * s.gain;
        // Variance is the read noise squared plus the non-negative data, floored at 1e-10 so the
        // weight P/V never divides by zero.
        variance[i] = std::max(read2 + std::max(data[i], 0.0), 1e-10);
    }
    // The profile is normalised to unit sum only when its total is positive; otherwise the window
    // averages are kept as they are.
    if (total > 0.0)
        for (double& p : profile) p /= total;
}

// S = sum(P/V D) / sum(P/V P), or 0 when the denominator is not positive; rows with a zero
// weight flag in `counted` are left out.
double weighted_estimate(std::span<const double> profile, std::span<const double> variance,
                         std::span<const double> data, std::span<const char> counted) {
    double numerator = 0.0;
    double denominator = 0.0;
    for (std::size_t i = 0; i < profile.size(); ++i) {
        // An empty `counted` means every row is counted.
        if (!counted.empty() && !counted[i]) continue;
        const double weight = profile[i] / variance[i];
        numerator += weight * data[i];
        denominator += weight * profile[i];
    }
    // A zero denominator, as with an all-zero profile, gives 0 rather than a division by zero.
    return denominator > 0.0 ? numerator / denominator : 0.0;
}

// Second estimate after rejecting the rows farther than k sigma (data variance) from the first
// estimate's model, weighted with the model variance.
double cosmic_estimate(std::span<const double> profile, std::span<double> variance,
                       std::span<const double> data, std::span<char> counted, double read_noise, double k) {
    // The first pass counts every row and uses the data variance.
    const double first = weighted_estimate(profile, variance, data, {});
    const double read2 = read_noise * read_noise;
    for (std::size_t i = 0; i < profile.size(); ++i) {
        const double model = profile[i] * first;
        // The test reads the data variance before the same iteration overwrites it, so the two
        // steps cannot swap. Example: k 4 and variance 25 drop rows whose data lie 20 or more from
        // the model.
        counted[i] = std::abs(data[i] - model) < k * std::sqrt(variance[i]);
        // The second pass weighs with the variance the model predicts rather than the data.
        variance[i] = std::max(read2 + std::max(model, 0.0), 1e-10);
    }
    // When every row is rejected, the denominator is zero and the estimate is 0.
    return weighted_estimate(profile, variance, data, counted);
}

template <class T>
Image optimal_extraction(const Stack<T>& stack, std::span<const double> rows, const OptimalSettings& s,
                         const double* rejection_k) {
    check_trace_rows(rows, stack.count());
    const std::size_t columns = stack.columns();
    const long height = static_cast<long>(stack.rows());
    // One row per image, one value per column.
    Image result(stack.count(), columns, 0.0);
    for (std::size_t k = 0; k < stack.count(); ++k) {
        const long p = truncate(rows[k]);
        // half_height rows on each side, clipped to the image; example: trace row 2, half_height 5
        // and 100 rows give rows 0 to 7.
        const Band band{std::max(0L, p - s.half_height), std::min(height, p + s.half_height + 1)};
        if (band.end <= band.first) continue;  // trace outside the image: nothing to weigh, S = 0
        const std::size_t size = static_cast<std::size_t>(band.end - band.first);
        const T* image = stack.image(k);
        double* out = result.row(k);
#pragma omp parallel
        {
            // Each thread owns its buffers and writes only out[x] of its own columns.
            // cosmic_estimate fills every entry of counted before reading it.
            std::vector<double> profile(size), variance(size), data(size);
            std::vector<char> counted(size);
#pragma omp for schedule(static)
            for (std::size_t x = 0; x < columns; ++x) {
                column_profile(image, columns, band, x, s, profile, variance, data);
                // A null rejection_k selects the single weighted pass.
                out[x] = rejection_k
                             ? cosmic_estimate(profile, variance, data, counted, s.read_noise, *rejection_k)
                             : weighted_estimate(profile, variance, data, {});
            }
        }
    }
    return result;
}

}  // namespace

void check_trace_rows(std::span<const double> rows, std::size_t count) {
    if (rows.size() != count)
        stop(1, "ERROR: " + std::to_string(rows.size()) + " trace rows given for " + std::to_string(count) +
                    " images.");
}

// `image` only numbers the image in the messages. An allowed empty band returns before the range
// check.
void check_band_rows(long first, long end, std::size_t height, std::size_t image, bool allow_empty) {
    if (first >= end) {
        if (allow_empty) return;
        stop(1, "ERROR: empty row band (rows " + std::to_string(first) + " to " + std::to_string(end - 1) +
                    ") in image " + std::to_string(image) + ".");
    }
    // end is exclusive, so end equal to the height is inside.
    if (first < 0 || end > static_cast<long>(height))
        stop(1, "ERROR: rows " + std::to_string(first) + " to " + std::to_string(end - 1) + " of image " +
                    std::to_string(image) + " are outside the image (rows 0 to " +
                    std::to_string(height - 1) + ").");
}

template <class T>
std::vector<double> extract_spec_one(const Plane<T>& image, int y1, int y2) {
    // y1 >= y2 is allowed and gives a zero profile.
    check_band_rows(y1, y2, image.rows(), 1, true);
    std::vector<double> profile(image.columns(), 0.0);
    sum_rows(image.data(), image.columns(), {y1, y2}, profile.data());
    return profile;
}

template <class T>
Image extract_spec(const Stack<T>& stack, std::span<const double> rows, double bin_size) {
    const std::vector<Band> bands = checked_trace_bands(stack, rows, bin_size);
    Image result(stack.count(), stack.columns(), 0.0);
    for (std::size_t k = 0; k < stack.count(); ++k)
        sum_rows(stack.image(k), stack.columns(), bands[k], result.row(k));
    return result;
}

template <class T>
Image get_calib_peak(const Stack<T>& stack, std::span<const double> rows, double bin_size) {
    const std::vector<Band> bands = checked_trace_bands(stack, rows, bin_size);
    // Transposed: one row per column, one column per image.
    Image result(stack.columns(), stack.count(), 0.0);
    std::vector<double> profile(stack.columns());
    for (std::size_t k = 0; k < stack.count(); ++k) {
        sum_rows(stack.image(k), stack.columns(), bands[k], profile.data());
        for (std::size_t x = 0; x < profile.size(); ++x) result(x, k) = profile[x];
    }
    return result;
}

template <class T>
Image extract_spec_opt_horne(const Stack<T>& stack, std::span<const double> rows, int half_height,
                             double gain, double read_noise, int half_window) {
    return optimal_extraction(stack, rows, {half_height, gain, read_noise, half_window}, nullptr);
}

template <class T>
Image extract_spec_opt_iter_cosmic(const Stack<T>& stack, std::span<const double> rows, int half_height,
                                   double gain, double read_noise, int half_window, double k) {
    return optimal_extraction(stack, rows, {half_height, gain, read_noise, half_window}, &k);
}

template <class T>
void side_band_median(const Stack<T>& stack, std::size_t k, int a, int b, int c, int d,
                      std::span<double> out) {
    const std::size_t columns = stack.columns();
    const T* image = stack.image(k);
    // The lower band covers rows a .. b - 1 and the upper c .. d - 1; get_calib_lateral checks
    // both as non-empty and inside.
    const std::size_t lower = static_cast<std::size_t>(b - a);
    const std::size_t upper = static_cast<std::size_t>(d - c);
#pragma omp parallel
    {
        // One buffer per thread, sized for the larger band, is refilled before each median.
        std::vector<double> values(std::max(lower, upper));
#pragma omp for schedule(static)
        for (std::size_t x = 0; x < columns; ++x) {
            for (std::size_t i = 0; i < lower; ++i)
                values[i] = static_cast<double>(image[(a + i) * columns + x]);
            const double low = median_inplace(std::span<double>(values.data(), lower));
            for (std::size_t i = 0; i < upper; ++i)
                values[i] = static_cast<double>(image[(c + i) * columns + x]);
            const double high = median_inplace(std::span<double>(values.data(), upper));
            // The value is the mean of the two bands' medians.
            out[x] = (low + high) / 2.0;
        }
    }
}

template <class T>
Image get_calib_lateral(const Stack<T>& stack, int y1, int y2, int y3, int y4) {
    // Every band is checked for every image before any extraction starts.
    for (std::size_t k = 0; k < stack.count(); ++k) {
        check_band_rows(y1, y2, stack.rows(), k + 1, false);
        check_band_rows(y3, y4, stack.rows(), k + 1, false);
    }
    Image result(stack.columns(), stack.count(), 0.0);
    std::vector<double> profile(stack.columns());
    for (std::size_t k = 0; k < stack.count(); ++k) {
        side_band_median(stack, k, y1, y2, y3, y4, profile);
        for (std::size_t x = 0; x < profile.size(); ++x) result(x, k) = profile[x];
    }
    return result;
}

// Explicit instantiations let callers in other files link to these templates for the two pixel
// types.
#define KORVANE_EXTRACTION_INSTANCES(T)                                                                  \
    template std::vector<double> extract_spec_one(const Plane<T>&, int, int);                            \
    template Image extract_spec(const Stack<T>&, std::span<const double>, double);                       \
    template Image extract_spec_opt_horne(const Stack<T>&, std::span<const double>, int, double, double, \
                                          int);                                                          \
    template Image extract_spec_opt_iter_cosmic(const Stack<T>&, std::span<const double>, int, double,   \
                                                double, int, double);                                    \
    template Image get_calib_lateral(const Stack<T>&, int, int, int, int);                               \
    template Image get_calib_peak(const Stack<T>&, std::span<const double>, double);                     \
    template void side_band_median(const Stack<T>&, std::size_t, int, int, int, int, std::span<double>);

KORVANE_EXTRACTION_INSTANCES(std::int64_t)
KORVANE_EXTRACTION_INSTANCES(double)

}  // namespace korvane_util
