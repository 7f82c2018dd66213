// Micro-benchmarks of the processing kernels on one full-size frame (2080 x 3096, a trace across
// it, sky and noise), each reported with its time per megapixel of the pixels it works on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "toolkit/dispersion.h"
#include "toolkit/extraction.h"
#include "toolkit/fits_files.h"
#include "toolkit/geometry_corrections.h"
#include "toolkit/image.h"
#include "toolkit/numeric/filters.h"
#include "toolkit/preprocessing.h"
#include "toolkit/sky_subtraction.h"
#include "toolkit/stack_filters.h"
#include "toolkit/trace_geometry.h"

namespace {

using korvane_util::FloatStack;
using korvane_util::Image;
using korvane_util::ImageStack;

constexpr std::size_t frame_rows = 2080, frame_columns = 3096;
constexpr double trace_row = 1040.0;
// BM_band_median_3x3 uses the outer offsets, rows 980 to 1100, while BM_optimal_median_3 uses the
// inner ones, rows 1015 to 1065.
const std::vector<double> sky_zones = {60.0, 25.0, 25.0, 60.0};  // offsets y1..y4 from the trace
// The standard extraction's counter counts these 20 rows; the optimal extractions get bin_size / 2
// = 10 as their half height and count 21 rows.
constexpr int bin_size = 20;

// A frame of a star's spectrum: a Gaussian trace of FWHM 6 rows with absorption lines, a sky
// background and Gaussian noise, as whole ADU.
ImageStack synthetic_stack(std::size_t count) {
    // Indexed as (row, column, image), with `count` images of the full frame size.
    ImageStack stack(frame_rows, frame_columns, count);
    // A fixed seed gives every run and every benchmark the same pixels.
    std::mt19937_64 random(42);
    std::normal_distribution<double> noise(0.0, 12.0);
    // The Gaussian sigma for a FWHM of 6 rows, about 2.548 rows, so the trace falls to half its
    // peak 3 rows from row 1040.
    const double sigma = 6.0 / 2.3548;
    for (std::size_t k = 0; k < count; ++k) {
        for (std::size_t y = 0; y < frame_rows; ++y) {
            const double d = (static_cast<double>(y) - trace_row) / sigma;
            const double spatial = std::exp(-0.5 * d * d);
            for (std::size_t x = 0; x < frame_columns; ++x) {
                // Absorption dips repeat every 400 columns, centred where x % 400 is 200, with
                // sigma 4 columns; at the centre the factor is 0.4, so a trace-row pixel there
                // holds about 300 + 8000 before noise.
                const double line =
                    1.0 - 0.6 * std::exp(-0.5 * std::pow((static_cast<double>(x % 400) - 200.0) / 4.0, 2));
                // The cast truncates toward zero to whole ADU; away from the lines the trace peak
                // is about 20300 and the background about 300.
                stack(y, x, k) = static_cast<std::int64_t>(300.0 + 20000.0 * spatial * line + noise(random));
            }
        }
    }
    return stack;
}

// Built once on first use and shared read-only by every benchmark; kernels that work in place get
// a copy through on_fresh_copy.
const ImageStack& frame() {
    static const ImageStack stack = synthetic_stack(1);
    return stack;
}

// One trace, at the row the synthetic trace is centred on.
std::vector<double> trace_rows() { return {trace_row}; }

// Time per megapixel of `pixels` worked on in each iteration.
void per_megapixel(benchmark::State& state, double pixels) {
    // kIsIterationInvariantRate turns pixels / 1e6 into megapixels per second over all iterations,
    // and kInvert makes that seconds per megapixel; the whole frame, 6.44 MP in 20 ms, reads
    // 0.0031.
    state.counters["s_per_MP"] = benchmark::Counter(
        pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Pixels in rows first .. last - 1 of every column; band_pixels(0, 20) is 61,920.
double band_pixels(double first, double last) { return (last - first) * static_cast<double>(frame_columns); }

// Runs `kernel` on a fresh copy of the frame in each iteration (the copy is not timed).
template <class Kernel>
void on_fresh_copy(benchmark::State& state, Kernel kernel) {
    for (auto _ : state) {
        // The kernels change the stack in place, so each iteration must start from an untouched
        // copy; pausing keeps the copy's cost out of the measured time.
        state.PauseTiming();
        ImageStack stack = frame();
        state.ResumeTiming();
        kernel(stack);
        // Makes the in-place writes observable, so the compiler cannot drop the kernel as dead
        // work.
        benchmark::DoNotOptimize(stack.values().data());
        benchmark::ClobberMemory();
    }
}

// Master offset, dark and flat files and one raw lamp image in a directory of their own.
struct PreprocessingFiles {
    std::filesystem::path directory;
    // Created if absent at a fixed name under the temporary directory and removed with everything
    // in it by the destructor.
    PreprocessingFiles() : directory(std::filesystem::temp_directory_path() / "korvane_bench_preprocessing") {
        std::filesystem::create_directories(directory);
        // The raw lamp is image 0 of the synthetic frame, saved as 16-bit integers with an
        // EXPOSURE of 60.
        const Image raw = korvane_util::image_as_doubles(frame(), 0);
        korvane_util::FitsHeader header;
        header.set("EXPOSURE", 60.0);
        korvane_util::save_fits_image_uint16(base("lamp1") + ".fits", raw, header);
        // Constant masters, offset 100, dark 5 and flat 1000 ADU, under the names
        // preprocessing_calib is given below.
        korvane_util::save_fits_image(base("_offset"), Image(frame_rows, frame_columns, 100.0), header,
                                      ".fits");
        korvane_util::save_fits_image(base("_dark"), Image(frame_rows, frame_columns, 5.0), header, ".fits");
        korvane_util::save_fits_image(base("_flat"), Image(frame_rows, frame_columns, 1000.0), header,
                                      ".fits");
    }
    ~PreprocessingFiles() { std::filesystem::remove_all(directory); }
    std::string base(const std::string& name) const { return (directory / name).string(); }
    // The directory with a trailing separator, the form preprocessing_calib is given.
    std::string path() const { return directory.string() + "/"; }
};

void BM_preprocessing_one_image(benchmark::State& state) {
    // Files are written once before timing, so each iteration's time includes reading them from
    // disk and correcting.
    const PreprocessingFiles files;
    for (auto _ : state) {
        const ImageStack lamp = korvane_util::preprocessing_calib(files.path(), "lamp", 1, "_dark", "_offset",
                                                                  "_flat", true, true, true, ".fits");
        benchmark::DoNotOptimize(lamp.values().data());
    }
    per_megapixel(state, band_pixels(0, frame_rows));
}

void BM_band_median_3x3(benchmark::State& state) {
    // Rows 980 to 1100, 120 rows by 3096 columns, 371,520 pixels.
    const int first = static_cast<int>(trace_row - sky_zones[0]),
              last = static_cast<int>(trace_row + sky_zones[3]);
    on_fresh_copy(state, [&](ImageStack& s) { korvane_util::call_img_median_filtering2(s, 3, first, last); });
    per_megapixel(state, band_pixels(first, last));
}

void BM_optimal_median_3(benchmark::State& state) {
    // Rows 1015 to 1065, 50 rows, handed to opt_median_filtering on image 0 only.
    const auto first = static_cast<std::ptrdiff_t>(trace_row - sky_zones[1]);
    const auto last = static_cast<std::ptrdiff_t>(trace_row + sky_zones[2]);
    on_fresh_copy(state, [&](ImageStack& s) {
        korvane_util::opt_median_filtering(s.image(0), s.rows(), s.columns(), 3, first, last);
    });
    per_megapixel(state, band_pixels(static_cast<double>(first), static_cast<double>(last)));
}

void BM_gaussian_sigma_0_5(benchmark::State& state) {
    on_fresh_copy(state, [](ImageStack& s) { korvane_util::img_gaussian_filtering(s, 0.5); });
    per_megapixel(state, band_pixels(0, frame_rows));
}

void BM_tilt_correction(benchmark::State& state) {
    // Corrects the whole frame by a tilt of 0.3, so the counter counts all 2080 rows.
    on_fresh_copy(state, [](ImageStack& s) { korvane_util::correct_tilt(s, 0.3); });
    per_megapixel(state, band_pixels(0, frame_rows));
}

void BM_slant_correction(benchmark::State& state) {
    on_fresh_copy(state, [](ImageStack& s) { korvane_util::correct_slant(s, 0.8, trace_row); });
    per_megapixel(state, band_pixels(0, frame_rows));
}

void BM_smile_correction(benchmark::State& state) {
    on_fresh_copy(state, [](ImageStack& s) { korvane_util::correct_smile(s, trace_row, 18500.0); });
    per_megapixel(state, band_pixels(0, frame_rows));
}

// The recentred sum as the engine makes it (one image: the sum is the shifted image).
void BM_vertical_recentring(benchmark::State& state) {
    // A shift that is not whole makes the linear interpolation work on every pixel.
    const std::vector<double> shifts = {1.37};
    for (auto _ : state) {
        const Image sum = korvane_util::vertical_shift_sum(frame(), shifts, "linear");
        benchmark::DoNotOptimize(sum.values().data());
    }
    per_megapixel(state, band_pixels(0, frame_rows));
}

// Columns 15 % to 85 % of the frame, as the engine's usual xlimit.
const int search_first = static_cast<int>(0.15 * frame_columns),
          search_last = static_cast<int>(0.85 * frame_columns);

void BM_tilt_measurement(benchmark::State& state) {
    for (auto _ : state) {
        const korvane_util::TiltMeasure tilt =
            korvane_util::compute_tilt_angle(frame(), search_first, search_last, 25.0, 25.0);
        benchmark::DoNotOptimize(tilt.angle);
    }
    per_megapixel(state, band_pixels(search_first, search_last) * frame_rows / frame_columns);
}

// 5 x 5 trace search over the whole height of the tilted frame.
void BM_trace_search_tilted(benchmark::State& state) {
    for (auto _ : state) {
        // Same column range as the tilt measurement, on the unrotated frame passed with a tilt of
        // 0.3.
        const std::vector<int> rows = korvane_util::find_posy(frame(), search_first, search_last, 0.3);
        benchmark::DoNotOptimize(rows.data());
    }
    per_megapixel(state, band_pixels(search_first, search_last) * frame_rows / frame_columns);
}

void BM_median_sky(benchmark::State& state) {
    const std::vector<double> rows = trace_rows();
    // subsky_quick subtracts in place, so it runs on a fresh copy like the filters.
    on_fresh_copy(state, [&](ImageStack& s) { korvane_util::subsky_quick(s, rows, sky_zones); });
    per_megapixel(state, band_pixels(0, frame_rows));
}

void BM_legendre_sky(benchmark::State& state) {
    const std::vector<double> rows = trace_rows();
    for (auto _ : state) {
        // Returns the sky as a new FloatStack and leaves the frame untouched, so no copy is
        // needed.
        const FloatStack sky = korvane_util::subsky_vectorized(frame(), rows, sky_zones, 2);
        benchmark::DoNotOptimize(sky.values().data());
    }
    per_megapixel(state, band_pixels(0, frame_rows));
}

void BM_standard_extraction(benchmark::State& state) {
    const std::vector<double> rows = trace_rows();
    for (auto _ : state) benchmark::DoNotOptimize(korvane_util::extract_spec(frame(), rows, bin_size).data());
    // Counts bin_size rows of every column.
    per_megapixel(state, band_pixels(0, bin_size));
}

void BM_optimal_extraction(benchmark::State& state) {
    const std::vector<double> rows = trace_rows();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            korvane_util::extract_spec_opt_horne(frame(), rows, bin_size / 2, 1.0, 10.0, 15).data());
    per_megapixel(state, band_pixels(0, bin_size + 1));
}

void BM_optimal_extraction_cosmic(benchmark::State& state) {
    const std::vector<double> rows = trace_rows();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            korvane_util::extract_spec_opt_iter_cosmic(frame(), rows, bin_size / 2, 1.0, 10.0, 15, 5.0)
                .data());
    per_megapixel(state, band_pixels(0, bin_size + 1));
}

void BM_resampling_onto_grid(benchmark::State& state) {
    // Ten profiles of 3096 columns, each 1000 plus a slow sine, as the rows of one image.
    constexpr std::size_t images = 10;
    Image raw(images, frame_columns);
    for (std::size_t k = 0; k < images; ++k)
        for (std::size_t x = 0; x < frame_columns; ++x)
            raw(k, x) = 1000.0 + std::sin(0.01 * static_cast<double>(x));
    // Evaluated at column 0 it gives 6440, and at column 3095 about 6440 + 402.35 - 14.37 =
    // 6827.98.
    const std::vector<double> polynomial = {-1.5e-6, 0.13, 6440.0};  // highest degree first
    for (auto _ : state) {
        const korvane_util::CalibratedProfiles profiles = korvane_util::calib_spec(raw, polynomial, 1.0);
        benchmark::DoNotOptimize(profiles.values.data());
    }
    // Counts the 10 x 3096 = 30,960 profile samples.
    per_megapixel(state, static_cast<double>(images * frame_columns));
}

}  // namespace

// All benchmarks report in milliseconds and run in this order; per_megapixel adds the s_per_MP
// counter to each.
BENCHMARK(BM_preprocessing_one_image)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_band_median_3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_optimal_median_3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gaussian_sigma_0_5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tilt_correction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_slant_correction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_smile_correction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vertical_recentring)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tilt_measurement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_trace_search_tilted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_median_sky)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_legendre_sky)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_standard_extraction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_optimal_extraction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_optimal_extraction_cosmic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_resampling_onto_grid)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
