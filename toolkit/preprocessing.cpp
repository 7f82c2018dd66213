// The images are read a block of rows at a time: a series is combined block by block with all its
// files open, and every target image is corrected block by block straight into the stack, so that
// no image of a series and no raw target is held whole beside the stack (hot-pixel removal, which
// needs whole images, takes each target whole). The target images are read and corrected on all
// the threads at once (on one when the FITS library is not thread-safe); what goes wrong is
// reported as reading them in turn would report it, for the first image in order that fails. Every pixel gets
// the same operations in the same order whatever the threads and the blocks, so the results depend on
// neither.
#include "toolkit/preprocessing.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/console.h"
#include "toolkit/file_checks.h"
#include "toolkit/fits_files.h"
#include "toolkit/flat_shift.h"
#include "toolkit/numeric/selection_network.h"
#include "toolkit/numeric/statistics.h"

namespace korvane_util {

namespace {

// How each master is named in the messages and in the file written into the working directory.
struct MasterKind {
    std::string_view size_name;   // "ERROR: incompatible images size ({size_name})."
    std::string_view label;       // "{label}: {file}" for a single master file
    std::string_view processing;  // printed before a series is combined
    std::string_view output;      // written into the working directory
};
constexpr MasterKind kOffsetKind{"offset", "Offset", "Offset processing...", "_offset"};
constexpr MasterKind kDarkKind{"dark", "Dark", "Dark processing...", "_dark"};
constexpr MasterKind kFlatKind{"flat", "Flat_field", "Flat processing...", "_flat"};
constexpr std::string_view kTargetSizeName = "target";
constexpr std::string_view kCalibrationSizeName = "calibration";

// Base name (no extension) of a single master file: names beginning with "__" after any leading
// blanks come from the master directory when one is configured.
std::string master_base(const PreprocessingRequest& request, const std::string& name) {
    const std::size_t first = name.find_first_not_of(' ');
    const bool from_masters = first != std::string::npos && name.compare(first, 2, "__") == 0;
    return (request.flag_master_path && from_masters ? request.master_path : request.path) + name;
}

std::string series_base(const std::string& path, const std::string& name, std::int64_t index) {
    return path + name + std::to_string(index);
}

// The frame size every image of a run must have: set by the first image read (the offset when
// there is one), so that no two images of different sizes are ever combined.
class FrameSize {
public:
    // Reads only, and may be called from several threads, once the size is set.
    void check(std::size_t rows, std::size_t columns, std::string_view kind, const std::string& file) {
        if (!rows_) {
            rows_ = rows;
            columns_ = columns;
            file_ = file;
        } else if (rows != *rows_ || columns != columns_) {
            stop(1, {"ERROR: incompatible images size (" + std::string(kind) + ").",
                     "(" + file + ": " + size_text(rows, columns) + ", " + file_ + ": " +
                         size_text(*rows_, columns_) + ")"});
        }
    }

private:
    static std::string size_text(std::size_t rows, std::size_t columns) {
        return std::to_string(columns) + " columns x " + std::to_string(rows) + " rows";
    }

    std::optional<std::size_t> rows_;
    std::size_t columns_ = 0;
    std::string file_;  // the image that set the size
};

// Pixels are stored as 64-bit integers further on: a value that is not a number, or beyond what
// the stack can hold, would have no defined integer.
constexpr double kLargestPixel = 1e18;

std::size_t bad_pixels(const double* values, std::size_t count) {
    return static_cast<std::size_t>(
        std::count_if(values, values + count, [](double v) { return !(std::abs(v) <= kLargestPixel); }));
}

void report_bad_pixels(std::size_t bad, const std::string& file) {
    if (bad != 0)
        stop(1, "ERROR: File " + file + " holds " + std::to_string(bad) +
                    " pixels that are NaN, infinite or beyond 1e18 in size.");
}

// Rows read at a time: a block of every image of a series stays within the caches.
constexpr std::size_t kBlockRows = 32;

// An image of the run opened for reading, of the run's frame size.
struct Frame {
    FitsImageReader reader;
    std::string file;  // extension included
};

Frame open_frame(const std::string& base, const std::string& extension, std::string_view kind,
                 FrameSize& frame) {
    Frame opened{FitsImageReader(base + extension), base + extension};
    frame.check(opened.reader.rows(), opened.reader.columns(), kind, opened.file);
    return opened;
}

// The frame's pixels into `image` (remade when it has another size), every one a number.
void read_whole(const Frame& opened, Image& image) {
    if (image.rows() != opened.reader.rows() || image.columns() != opened.reader.columns())
        image = Image(opened.reader.rows(), opened.reader.columns());
    opened.reader.read_rows(0, image.rows(), image.data());
    report_bad_pixels(bad_pixels(image.data(), image.size()), opened.file);
}

// A whole image of the run: loaded, of the run's frame size and with numbers in every pixel.
// Read into `image`, whose storage is reused when it has the frame size already.
FitsHeader load_frame_into(const std::string& base, const std::string& extension, std::string_view kind,
                           FrameSize& frame, Image& image) {
    const Frame opened = open_frame(base, extension, kind, frame);
    read_whole(opened, image);
    return opened.reader.header();
}

std::pair<Image, FitsHeader> load_frame(const std::string& base, const std::string& extension,
                                        std::string_view kind, FrameSize& frame) {
    Image image;
    FitsHeader header = load_frame_into(base, extension, kind, frame, image);
    return {std::move(image), std::move(header)};
}

// Runs work(i) for i = 0 .. count - 1 shared among the threads, each reading files of its own.
// The first failure in index order is reported, as if they had all run in turn.
template <class Work>
void in_parallel_as_in_turn(std::size_t count, Work work) {
    std::vector<std::exception_ptr> errors(count);
#pragma omp parallel for schedule(dynamic) if (readers_may_run_in_parallel())
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(count); ++i) {
        const HeldStops held;
        try {
            work(static_cast<std::size_t>(i));
        } catch (...) {
            errors[static_cast<std::size_t>(i)] = std::current_exception();
        }
    }
    for (const std::exception_ptr& error : errors)
        if (error) rethrow_in_turn(error);
}

// Exposure time in seconds: EXPOSURE, or EXPTIME when EXPOSURE is absent.
double exposure_time(const FitsHeader& header, const std::string& file) {
    if (const auto exposure = header.get_real("EXPOSURE")) return *exposure;
    if (const auto exposure = header.get_real("EXPTIME")) return *exposure;
    stop(1, "ERROR: no EXPOSURE or EXPTIME key in the header of " + file + ".");
}

struct Dark {
    Image image;
    double exposure = 0.0;  // seconds, never 0
};

double dark_exposure(const FitsHeader& header, const std::string& file) {
    const double exposure = exposure_time(header, file);
    if (exposure == 0.0) stop(1, "ERROR: the exposure time of the dark " + file + " is 0.");
    return exposure;
}

Dark make_dark(Image image, const FitsHeader& header, const std::string& file) {
    return {std::move(image), dark_exposure(header, file)};
}

double dark_coefficient(const FitsHeader& header, const std::string& file, double dark_exposure) {
    return exposure_time(header, file) / dark_exposure;
}

double dark_coefficient(const FitsHeader& header, const std::string& file, const Dark& dark) {
    return dark_coefficient(header, file, dark.exposure);
}

struct Masters {
    std::optional<Image> offset;
    std::optional<Dark> dark;
    std::optional<Image> flat;
};

// values[i] -= factor x term[i] over n pixels.
void subtract_scaled(double* values, const double* term, std::size_t n, double factor) {
    const auto count = static_cast<std::ptrdiff_t>(n);
#pragma omp parallel for schedule(static) if (!omp_in_parallel() && n > kBlockRows * 4096)
    for (std::ptrdiff_t i = 0; i < count; ++i) values[i] -= factor * term[i];
}

// values - offset - coefficient x dark over the n pixels from pixel `first` of the frame, with the
// masters in use.
void subtract_masters(double* values, std::size_t first, std::size_t n, const Masters& masters,
                      double coefficient) {
    if (masters.offset) subtract_scaled(values, masters.offset->data() + first, n, 1.0);
    if (masters.dark) subtract_scaled(values, masters.dark->image.data() + first, n, coefficient);
}

// The flat as a divisor: zero pixels divide as 1, and the quotient is rescaled by the mean of the
// flat taken with its zeros.
struct FlatDivisor {
    std::vector<double> flat;
    double mean = 0.0;
};

// Made from the flat's own storage: the flat itself is not needed further.
FlatDivisor flat_divisor(Image flat) {
    const double flat_mean = korvane_util::mean(flat.values());
    FlatDivisor divisor{std::move(flat.values()), flat_mean};
    std::replace(divisor.flat.begin(), divisor.flat.end(), 0.0, 1.0);
    return divisor;
}

// The rows of the masters that go with a block of pixels; null for a master not in use.
struct MasterRows {
    const double* offset = nullptr;
    const double* dark = nullptr;
    const double* flat = nullptr;  // the divisor
    double flat_mean = 0.0;
};

// The masters' pixels from pixel `first` of the frame on.
MasterRows master_rows(const Masters& masters, const FlatDivisor* divisor, std::size_t first) {
    MasterRows rows;
    if (masters.offset) rows.offset = masters.offset->data() + first;
    if (masters.dark) rows.dark = masters.dark->image.data() + first;
    if (divisor) {
        rows.flat = divisor->flat.data() + first;
        rows.flat_mean = divisor->mean;
    }
    return rows;
}

// The n corrected pixels truncated toward zero into `out`: raw - offset - coefficient x dark with
// the masters given, then divided by the flat and rescaled when a divisor is given; one sweep.
void store_corrected(const double* raw, std::size_t n, const MasterRows& masters, double coefficient,
                     std::int64_t* out) {
    const double* offset = masters.offset;
    const double* dark = masters.dark;
    const double* flat = masters.flat;
    const double flat_mean = masters.flat_mean;
    const auto count = static_cast<std::ptrdiff_t>(n);
#pragma omp parallel for schedule(static) if (!omp_in_parallel() && n > kBlockRows * 4096)
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        double v = raw[i];
        if (offset) v -= offset[i];
        if (dark) v -= coefficient * dark[i];
        if (flat) v = v / flat[i] * flat_mean;
        out[i] = static_cast<std::int64_t>(v);
    }
}

// The files of a series, opened in index order.
struct Series {
    std::vector<Frame> frames;
    std::vector<double> coefficients;  // exposure / dark exposure of each, when a dark is given
};

// Reads the frame through for its pixel check.
void check_pixels(const Frame& frame) {
    const std::size_t height = frame.reader.rows(), width = frame.reader.columns();
    std::vector<double> rows(kBlockRows * width);
    std::size_t bad = 0;
    for (std::size_t first = 0; first < height; first += kBlockRows) {
        const std::size_t count = std::min(kBlockRows, height - first);
        frame.reader.read_rows(first, count, rows.data());
        bad += bad_pixels(rows.data(), count * width);
    }
    report_bad_pixels(bad, frame.file);
}

// Opens the n files of a series in order, with the dark coefficient of each when a dark is given.
// When one cannot be opened, does not fit or has no exposure, the files opened are read through
// first: a fault in their pixels comes first, as reading the images whole in turn would find it.
Series open_series(const PreprocessingRequest& request, const std::string& name, std::int64_t count,
                   std::string_view kind, FrameSize& frame, const Dark* dark) {
    Series series;
    std::exception_ptr failure;
    {
        const HeldStops held;
        try {
            for (std::int64_t i = 1; i <= count; ++i) {
                series.frames.push_back(
                    open_frame(series_base(request.path, name, i), request.fits_ext, kind, frame));
                const Frame& opened = series.frames.back();
                if (dark)
                    series.coefficients.push_back(
                        dark_coefficient(opened.reader.header(), opened.file, *dark));
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        for (const Frame& opened : series.frames) check_pixels(opened);
        rethrow_in_turn(failure);
    }
    return series;
}

// Runs combine(first row, row count, lanes) for every block of rows of the series, lane j holding
// the block of image j as `stride` doubles. Each thread reads and combines whole blocks with
// readers of its own, so that the threads never wait for each other; a faulty image stops once
// every block is made, the first in order.
template <class Combine>
void each_series_block(const Series& series, Combine combine) {
    const std::size_t n = series.frames.size();
    const std::size_t height = series.frames.front().reader.rows();
    const std::size_t width = series.frames.front().reader.columns();
    const std::size_t stride = kBlockRows * width;
    const auto blocks = static_cast<std::ptrdiff_t>((height + kBlockRows - 1) / kBlockRows);
    std::vector<std::size_t> bad(n, 0);
    std::vector<std::exception_ptr> errors(n);
#pragma omp parallel if (readers_may_run_in_parallel())
    {
        std::vector<std::optional<FitsImageReader>> readers(n);
        std::vector<std::size_t> thread_bad(n, 0);
        std::vector<std::exception_ptr> thread_errors(n);
        std::vector<double> lanes(n * stride);
#pragma omp for schedule(dynamic)
        for (std::ptrdiff_t b = 0; b < blocks; ++b) {
            const std::size_t first = static_cast<std::size_t>(b) * kBlockRows;
            const std::size_t count = std::min(kBlockRows, height - first);
            for (std::size_t j = 0; j < n; ++j) {
                if (thread_errors[j]) continue;
                const HeldStops held;
                try {
                    if (!readers[j]) readers[j].emplace(series.frames[j].file);
                    readers[j]->read_rows(first, count, lanes.data() + j * stride);
                    thread_bad[j] += bad_pixels(lanes.data() + j * stride, count * width);
                } catch (...) {
                    thread_errors[j] = std::current_exception();
                }
            }
            combine(first, count, lanes.data(), stride);
        }
#pragma omp critical(korvane_series_faults)
        for (std::size_t j = 0; j < n; ++j) {
            bad[j] += thread_bad[j];
            if (!errors[j]) errors[j] = thread_errors[j];
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        if (errors[j]) rethrow_in_turn(errors[j]);
        report_bad_pixels(bad[j], series.frames[j].file);
    }
}

// Pixel-by-pixel median of a series (mean of the two middle values for an even count).
Image series_median(const Series& series) {
    constexpr std::size_t kBatch = 256;
    const std::size_t n = series.frames.size();
    const std::size_t width = series.frames.front().reader.columns();
    Image result(series.frames.front().reader.rows(), width);
    const SelectionNetwork network = median_network(n);
    each_series_block(
        series, [&](std::size_t first, std::size_t count, const double* block, std::size_t stride) {
            std::vector<double> lanes(n * kBatch);
            const std::size_t size = count * width;
            for (std::size_t start = 0; start < size; start += kBatch) {
                const std::size_t values = std::min(kBatch, size - start);
                for (std::size_t j = 0; j < n; ++j)
                    std::copy_n(block + j * stride + start, values, lanes.data() + j * kBatch);
                network.apply(lanes.data(), kBatch, values);
                lane_medians(lanes.data(), kBatch, n, values, result.data() + first * width + start);
            }
        });
    return result;
}

// A master as read or combined, with the header of the last image read.
struct MasterImage {
    Image image;
    FitsHeader header;
    std::string file;  // last file read, extension included
};

MasterImage load_single_master(const PreprocessingRequest& request, const std::string& name,
                               const MasterKind& kind, FrameSize& frame) {
    const std::string base = master_base(request, name);
    auto [image, header] = load_frame(base, request.fits_ext, kind.size_name, frame);
    return {std::move(image), std::move(header), base + request.fits_ext};
}

MasterImage median_of_series(const PreprocessingRequest& request, const std::string& name, std::int64_t count,
                             const MasterKind& kind, FrameSize& frame) {
    const Series series = open_series(request, name, count, kind.size_name, frame, nullptr);
    MasterImage master;
    master.image = series_median(series);
    master.header = series.frames.back().reader.header();
    master.file = series.frames.back().file;
    return master;
}

void save_master(const PreprocessingRequest& request, const MasterKind& kind, const MasterImage& master) {
    save_fits_image(request.path + std::string(kind.output), master.image, master.header, request.fits_ext);
}

std::optional<Image> offset_master(const PreprocessingRequest& request, FrameSize& frame) {
    if (is_none(request.offset_name) || request.offset_number < 0) return std::nullopt;
    MasterImage master;
    if (request.offset_number == 0) {
        master = load_single_master(request, request.offset_name, kOffsetKind, frame);
        save_master(request, kOffsetKind, master);
        print_line(std::string(kOffsetKind.label) + ": " + master.file);
    } else {
        print_line(kOffsetKind.processing);
        master = median_of_series(request, request.offset_name, request.offset_number, kOffsetKind, frame);
        save_master(request, kOffsetKind, master);
        print_line("");
    }
    return std::move(master.image);
}

std::optional<Dark> dark_master(const PreprocessingRequest& request, const std::optional<Image>& offset,
                                FrameSize& frame) {
    if (is_none(request.dark_name) || request.dark_number < 0) return std::nullopt;
    MasterImage master;
    if (request.dark_number == 0) {
        master = load_single_master(request, request.dark_name, kDarkKind, frame);
        save_master(request, kDarkKind, master);
        print_line(std::string(kDarkKind.label) + ": " + master.file);
    } else {
        print_line(kDarkKind.processing);
        master = median_of_series(request, request.dark_name, request.dark_number, kDarkKind, frame);
        if (offset) subtract_scaled(master.image.data(), offset->data(), master.image.size(), 1.0);
        save_master(request, kDarkKind, master);
        print_line("");
    }
    return make_dark(std::move(master.image), master.header, master.file);
}

// Mean of the flats of a series, each corrected by the offset and the exposure-scaled dark, added
// in index order.
MasterImage mean_of_flats(const PreprocessingRequest& request, const Masters& masters, FrameSize& frame) {
    const Series series = open_series(request, request.flat_name, request.flat_number, kFlatKind.size_name,
                                      frame, masters.dark ? &*masters.dark : nullptr);
    const std::size_t n = series.frames.size();
    const std::size_t width = series.frames.front().reader.columns();
    MasterImage master;
    master.image = Image(series.frames.front().reader.rows(), width);
    const double* offset = masters.offset ? masters.offset->data() : nullptr;
    const double* dark = masters.dark ? masters.dark->image.data() : nullptr;
    each_series_block(series,
                      [&](std::size_t first, std::size_t count, const double* block, std::size_t stride) {
                          const std::size_t start = first * width;
                          double* sum = master.image.data() + start;
                          for (std::size_t i = 0; i < count * width; ++i) {
                              double total = 0.0;
                              for (std::size_t j = 0; j < n; ++j) {
                                  double v = block[j * stride + i];
                                  if (offset) v -= offset[start + i];
                                  if (dark) v -= series.coefficients[j] * dark[start + i];
                                  total = j == 0 ? v : total + v;
                              }
                              sum[i] = total / static_cast<double>(n);
                          }
                      });
    master.header = series.frames.back().reader.header();
    master.file = series.frames.back().file;
    return master;
}

std::optional<Image> flat_master(const PreprocessingRequest& request, const Masters& masters,
                                 FrameSize& frame) {
    if (is_none(request.flat_name)) return std::nullopt;
    if (request.flat_number < 0)
        stop(1, "ERROR: the number of flat-field images of " + request.flat_name + " is negative (" +
                    std::to_string(request.flat_number) + ").");
    MasterImage master;
    if (request.flat_number == 0) {
        master = load_single_master(request, request.flat_name, kFlatKind, frame);
        save_master(request, kFlatKind, master);
        print_line(std::string(kFlatKind.label) + ": " + master.file);
        return std::move(master.image);
    }
    print_line(kFlatKind.processing);
    master = mean_of_flats(request, masters, frame);
    print_line("");
    if (request.shift_flat != 0.0) {
        print_line("");
        print_line("Flat-field shifting...");
        master.image = compute_shifted_flat_memory(master.image, request.shift_flat, 0.0);
    }
    save_master(request, kFlatKind, master);
    return std::move(master.image);
}

// The dark coefficient of a target image; an image without exposure time has its pixels checked
// first, as they come first when it is read whole.
double target_coefficient(const Frame& target, double dark_exposure) {
    const FitsHeader& header = target.reader.header();
    if (!header.get_real("EXPOSURE") && !header.get_real("EXPTIME")) check_pixels(target);
    return dark_coefficient(header, target.file, dark_exposure);
}

// Hot pixels of the raw image and then, after the masters, those the dark shows, replaced in a
// whole image (a replacement reads the neighbours across rows); returns the dark's count.
std::int64_t remove_target_hot_pixels(const PreprocessingRequest& request, Image& image,
                                      const Masters& masters, double coefficient) {
    if (request.hot_threshold2 != 0.0) remove_hot_pixels(image, image, request.hot_threshold2);
    if (!masters.dark || request.hot_threshold == 0.0) return 0;
    subtract_masters(image.data(), 0, image.size(), masters, coefficient);
    return remove_hot_pixels(image, masters.dark->image, request.hot_threshold);
}

// Target image corrected into its plane of the stack, a block of rows at a time, or whole when hot
// pixels are removed; returns the dark-referenced hot-pixel count.
std::int64_t correct_target(const PreprocessingRequest& request, const Frame& target, const Masters& masters,
                            double coefficient, const FlatDivisor* divisor, std::int64_t* plane) {
    const std::size_t height = target.reader.rows(), width = target.reader.columns();
    const bool hot_pixels = request.hot_threshold2 != 0.0 || (masters.dark && request.hot_threshold != 0.0);
    const std::size_t block_rows = hot_pixels ? height : kBlockRows;
    Image block(std::min(block_rows, height), width);
    std::size_t bad = 0;
    std::int64_t found = 0;
    for (std::size_t first = 0; first < height; first += block_rows) {
        const std::size_t rows = std::min(block_rows, height - first), start = first * width;
        target.reader.read_rows(first, rows, block.data());
        bad += bad_pixels(block.data(), rows * width);
        if (bad != 0) continue;
        MasterRows correction = master_rows(masters, divisor, start);
        if (hot_pixels) {
            found = remove_target_hot_pixels(request, block, masters, coefficient);
            if (masters.dark && request.hot_threshold != 0.0)  // the masters are subtracted already
                correction.offset = correction.dark = nullptr;
        }
        store_corrected(block.data(), rows * width, correction, coefficient, plane + start);
    }
    report_bad_pixels(bad, target.file);
    return found;
}

}  // namespace

std::int64_t remove_hot_pixels(Image& image, const Image& reference, double threshold) {
    std::vector<std::pair<std::size_t, std::size_t>> positions;
    for (std::size_t r = 0; r < reference.rows(); ++r)
        for (std::size_t c = 0; c < reference.columns(); ++c)
            if (reference(r, c) > threshold) positions.emplace_back(r, c);
    for (const auto& [r, c] : positions) {
        if (r == 0 || c == 0 || r + 1 >= image.rows() || c + 1 >= image.columns()) continue;
        const double sum = image(r - 1, c - 1) + image(r - 1, c) + image(r - 1, c + 1) + image(r, c - 1) +
                           image(r, c + 1) + image(r + 1, c - 1) + image(r + 1, c) + image(r + 1, c + 1);
        image(r, c) = sum / 8.0;
    }
    return static_cast<std::int64_t>(positions.size());
}

PreprocessingResult preprocessing(const PreprocessingRequest& request) {
    FrameSize frame;
    Masters masters;
    masters.offset = offset_master(request, frame);
    masters.dark = dark_master(request, masters.offset, frame);
    masters.flat = flat_master(request, masters, frame);
    PreprocessingResult result{
        {}, 0.0, 0, masters.offset.has_value(), masters.dark.has_value(), masters.flat.has_value()};
    const bool divide = masters.flat && request.flat_mode == 0;
    std::optional<FlatDivisor> divisor;
    if (divide) divisor = flat_divisor(std::move(*masters.flat));
    masters.flat.reset();

    print_line("Target processing...");
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(request.raw_number, 0));
    const auto open_target = [&](std::size_t k) {
        const std::string base =
            series_base(request.path, request.raw_name, static_cast<std::int64_t>(k) + 1);
        return open_frame(base, request.fits_ext, kTargetSizeName, frame);
    };
    // The first image gives the stack its size, and the run its size when no master did, before
    // all the images are corrected at once.
    std::optional<Frame> first;
    if (count > 0) {
        first = open_target(0);
        result.stack = ImageStack(first->reader.rows(), first->reader.columns(), count);
    }
    in_parallel_as_in_turn(count, [&](std::size_t k) {
        const Frame target = k == 0 ? std::move(*first) : open_target(k);
        const double coefficient = masters.dark ? target_coefficient(target, masters.dark->exposure) : 0.0;
        if (k == 0) result.dark_coefficient = coefficient;
        const std::int64_t found = correct_target(request, target, masters, coefficient,
                                                  divisor ? &*divisor : nullptr, result.stack.image(k));
        if (k == 0) result.hot_pixel_count = found;  // the dark's positions: the same for every image
        result.stack.header(k) = target.reader.header();
    });
    print_line("");
    return result;
}

struct CalibrationFrames::Masters {
    FrameSize frame;
    std::optional<Frame> offset, dark, flat;
    double dark_exposure = 0.0;
    double flat_mean = 0.0;
};

CalibrationFrames::CalibrationFrames(const std::string& path, const std::string& calib_name,
                                     std::int64_t calib_number, const std::string& dark_name,
                                     const std::string& offset_name, const std::string& flat_name,
                                     bool flag_dark, bool flag_offset, bool flag_flat,
                                     const std::string& fits_ext)
    : path_(path),
      calib_name_(calib_name),
      count_(static_cast<std::size_t>(std::max<std::int64_t>(calib_number, 0))),
      fits_ext_(fits_ext),
      masters_(std::make_unique<Masters>()) {
    print_line("Processing calibration...");
    if (flag_offset) {
        masters_->offset = open_frame(path + offset_name, fits_ext, kCalibrationSizeName, masters_->frame);
        check_pixels(*masters_->offset);
    }
    if (flag_dark) {
        masters_->dark = open_frame(path + dark_name, fits_ext, kCalibrationSizeName, masters_->frame);
        check_pixels(*masters_->dark);
        masters_->dark_exposure = dark_exposure(masters_->dark->reader.header(), masters_->dark->file);
    }
    if (flag_flat) {
        // The flat is read whole once for its mean, then a block at a time with each lamp image,
        // so that it takes no image of memory beside the lamps.
        masters_->flat = open_frame(path + flat_name, fits_ext, kCalibrationSizeName, masters_->frame);
        Image flat;
        read_whole(*masters_->flat, flat);
        masters_->flat_mean = korvane_util::mean(flat.values());
    }
}

CalibrationFrames::~CalibrationFrames() = default;

namespace {

// What each thread reads a lamp image's blocks with: its own readers of the files, so that the
// threads never share one.
struct LampReaders {
    std::optional<FitsImageReader> lamp, offset, dark, flat;
    Image block, offset_block, dark_block, flat_block;
};

}  // namespace

FitsHeader CalibrationFrames::read(std::size_t k, ImageStack& frame) {
    const std::string base = series_base(path_, calib_name_, static_cast<std::int64_t>(k) + 1);
    const Frame lamp = open_frame(base, fits_ext_, kCalibrationSizeName, masters_->frame);
    const std::size_t height = lamp.reader.rows(), width = lamp.reader.columns();
    const double coefficient = masters_->dark ? target_coefficient(lamp, masters_->dark_exposure) : 0.0;
    if (frame.rows() != height || frame.columns() != width || frame.count() != 1)
        frame = ImageStack(height, width, 1);
    const auto blocks = static_cast<std::ptrdiff_t>((height + kBlockRows - 1) / kBlockRows);
    std::vector<std::size_t> bad(static_cast<std::size_t>(blocks), 0);
    std::exception_ptr failure;
#pragma omp parallel if (readers_may_run_in_parallel())
    {
        LampReaders readers;
        try {
            readers.lamp.emplace(lamp.file);
            if (masters_->offset) readers.offset.emplace(masters_->offset->file);
            if (masters_->dark) readers.dark.emplace(masters_->dark->file);
            if (masters_->flat) readers.flat.emplace(masters_->flat->file);
        } catch (...) {
#pragma omp critical(korvane_lamp_failure)
            if (!failure) failure = std::current_exception();
        }
        readers.block = readers.offset_block = readers.dark_block = readers.flat_block =
            Image(kBlockRows, width);
#pragma omp for schedule(dynamic)
        for (std::ptrdiff_t b = 0; b < blocks; ++b) {
            if (failure) continue;
            const std::size_t first = static_cast<std::size_t>(b) * kBlockRows;
            const std::size_t rows = std::min(kBlockRows, height - first), size = rows * width;
            try {
                readers.lamp->read_rows(first, rows, readers.block.data());
                MasterRows correction;
                if (readers.offset) {
                    readers.offset->read_rows(first, rows, readers.offset_block.data());
                    correction.offset = readers.offset_block.data();
                }
                if (readers.dark) {
                    readers.dark->read_rows(first, rows, readers.dark_block.data());
                    correction.dark = readers.dark_block.data();
                }
                if (readers.flat) {  // as a divisor: zero pixels divide as 1
                    double* flat = readers.flat_block.data();
                    readers.flat->read_rows(first, rows, flat);
                    std::replace(flat, flat + size, 0.0, 1.0);
                    correction.flat = flat;
                    correction.flat_mean = masters_->flat_mean;
                }
                bad[static_cast<std::size_t>(b)] = bad_pixels(readers.block.data(), size);
                store_corrected(readers.block.data(), size, correction, coefficient,
                                frame.image(0) + first * width);
            } catch (...) {
#pragma omp critical(korvane_lamp_failure)
                if (!failure) failure = std::current_exception();
            }
        }
    }
    if (failure) std::rethrow_exception(failure);
    std::size_t total = 0;
    for (std::size_t n : bad) total += n;
    report_bad_pixels(total, lamp.file);
    return lamp.reader.header();
}

ImageStack preprocessing_calib(const std::string& path, const std::string& calib_name,
                               std::int64_t calib_number, const std::string& dark_name,
                               const std::string& offset_name, const std::string& flat_name, bool flag_dark,
                               bool flag_offset, bool flag_flat, const std::string& fits_ext) {
    CalibrationFrames frames(path, calib_name, calib_number, dark_name, offset_name, flat_name, flag_dark,
                             flag_offset, flag_flat, fits_ext);
    ImageStack stack, frame;
    for (std::size_t k = 0; k < frames.count(); ++k) {
        FitsHeader header = frames.read(k, frame);
        if (k == 0) stack = ImageStack(frame.rows(), frame.columns(), frames.count());
        std::copy_n(frame.image(0), frame.plane_size(), stack.image(k));
        stack.header(k) = std::move(header);
    }
    return stack;
}

}  // namespace korvane_util
