/*
 * Median and Gaussian filtering of every image of an integer stack in place, plus Gaussian
 * smoothing of one profile. each_image runs a per-image callback in parallel and rethrows the
 * first exception once the loop ends. The median entry points turn trace rows and sky zone
 * offsets, or plain row bounds, into row bands over all columns for median_filter.
 */
#include "toolkit/stack_filters.h"

#include <cstdlib>
#include <exception>

#include "toolkit/console.h"
#include "toolkit/numeric/filters.h"

namespace korvane_util {

namespace {

// Runs filter(k, plane of image k) on every image of the stack, in parallel over the images. An
// exception may not leave a parallel loop: the first one is kept and thrown once the loop is done.
template <class Filter>
ImageStack& each_image(ImageStack& stack, Filter filter) {
    const auto count = static_cast<std::ptrdiff_t>(stack.count());
    // Only the first exception survives; later images still run, and images already filtered stay
    // changed.
    std::exception_ptr failure;
#pragma omp parallel for schedule(dynamic)
    for (std::ptrdiff_t k = 0; k < count; ++k) {
        const auto index = static_cast<std::size_t>(k);
        try {
            filter(index, stack.image(index));
        } catch (...) {
#pragma omp critical(korvane_stack_filter_failure)
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    return stack;
}

PlaneRegion band(std::ptrdiff_t row_begin, std::ptrdiff_t row_end, std::size_t columns) {
    return {row_begin, row_end, 0, static_cast<std::ptrdiff_t>(columns)};
}

// int(row + offset), truncated toward zero as the band bounds are.
std::ptrdiff_t band_row(int row, double offset) { return static_cast<std::ptrdiff_t>(row + offset); }

}  // namespace

ImageStack& call_img_median_filtering(ImageStack& stack, int size, std::span<const int> rows,
                                      std::span<const double> sky) {
    // A size of 0 returns before the argument checks, so it changes nothing even when rows or
    // zones are missing.
    if (size == 0) return stack;
    if (rows.size() < stack.count() || sky.size() != 4)
        stop(1, "ERROR: median filtering needs one trace row per image and four sky zone offsets.");
    const std::size_t height = stack.rows(), width = stack.columns();
    return each_image(stack, [&](std::size_t k, std::int64_t* plane) {
        const int row = rows[k];
        // Band ends are trace row plus offset, cut toward zero: row 100 with zones [20, 5, 5, 20]
        // spans 80..120, with centre bounds 95 and 105.
        const std::ptrdiff_t lower = band_row(row, -sky[0]), upper = band_row(row, sky[3]);
        // A positive size filters the whole span, trace included, in one pass.
        if (size > 0) {
            median_filter(plane, height, width, band(lower, upper, width), size);
            return;
        }
        // A negative size filters the two sky bands with its magnitude and hands the centre rows
        // to opt_median_filtering.
        const int s = -size;
        const std::ptrdiff_t centre_begin = band_row(row, -sky[1]), centre_end = band_row(row, sky[2]);
        median_filter(plane, height, width, band(lower, centre_begin, width), s);
        median_filter(plane, height, width, band(centre_end, upper, width), s);
        opt_median_filtering(plane, height, width, s, centre_begin, centre_end);
    });
}

ImageStack& call_img_median_filtering2(ImageStack& stack, int size, int y1, int y2) {
    // The sign of size is ignored here.
    const int s = std::abs(size);
    if (s == 0) return stack;
    return each_image(stack, [&](std::size_t, std::int64_t* plane) {
        median_filter(plane, stack.rows(), stack.columns(), band(y1, y2, stack.columns()), s);
    });
}

ImageStack& call_img_median_filtering3(ImageStack& stack, int size) {
    return call_img_median_filtering2(stack, size, 0, static_cast<int>(stack.rows()));
}

ImageStack& img_gaussian_filtering(ImageStack& stack, double sigma) {
    // A NaN sigma also leaves the stack unchanged.
    if (!(sigma > 0.0)) return stack;
    return each_image(stack, [&](std::size_t, std::int64_t* plane) {
        gaussian_filter(plane, stack.rows(), stack.columns(), sigma);
    });
}

std::vector<double> profile_gaussian_filtering(std::span<const double> profile, double sigma) {
    return gaussian_filter1d(profile, sigma);
}

std::vector<double> profile_filtering(std::span<const double> profile, double sigma) {
    return gaussian_filter1d(profile, sigma);
}

}  // namespace korvane_util
