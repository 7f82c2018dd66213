/*
 * Renders a run's off-screen pictures: line plots drawn by PLplot and 8-bit grey images written
 * with libpng. Each picture goes through write_atomically, which hands the callback a temporary
 * name to write into. render_png holds the process-wide plot mutex while it opens a fresh PLplot
 * stream on that name, sets the page and colours, runs the caller's drawing and then switches back
 * to whatever stream was current before. range_of pads each axis so the data stays clear of the
 * frame.
 */
#include "engine/plots.h"

#include <plplot.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "engine/output_files.h"
#include "toolkit/console.h"

namespace korvane {

namespace {

// A function-local static, so the one mutex is created on first use whatever the initialisation
// order of other files.
std::mutex& plot_mutex() {
    static std::mutex mutex;
    return mutex;
}

struct Range {
    double low, high;
};

// The range is min..max widened by 5% of its span; empty input gives [0, 1]; a flat series is
// first widened by 0.5 each way, e.g. all values 3 give [2.5, 3.5], then [2.45, 3.55].
Range range_of(std::span<const double> values) {
    if (values.empty()) return {0.0, 1.0};
    auto [low, high] = std::minmax_element(values.begin(), values.end());
    double a = *low, b = *high;
    if (!(b > a)) {
        a -= 0.5;
        b += 0.5;
    }
    const double margin = 0.05 * (b - a);
    return {a - margin, b + margin};
}

// Opens a fresh PLplot stream drawing into `file`, runs `draw`, and closes the stream.
template <class Draw>
void render_png(const std::string& file, Draw&& draw) {
    write_atomically(file, [&](const std::string& temporary) {
        std::lock_guard<std::mutex> lock(plot_mutex());
        // The current stream is saved and a new one made so another stream's settings stay
        // untouched; plend1 closes only the new stream and plsstrm restores the old one.
        PLINT previous = 0;
        plgstrm(&previous);
        PLINT stream = 0;
        plmkstrm(&stream);
        plsdev("pngcairo");
        plsfnam(temporary.c_str());
        plspage(0.0, 0.0, 640, 480, 0, 0);
        plscolbg(255, 255, 255);
        plinit();
        // Colour 1 is black and is used by axes for the frame and labels.
        plscol0(1, 0, 0, 0);
        draw();
        plend1();
        plsstrm(previous);
    });
}

void axes(Range x, Range y, const std::string& title, const std::string& x_label,
          const std::string& y_label) {
    plcol0(1);
    plenv(x.low, x.high, y.low, y.high, 0, 0);
    pllab(x_label.c_str(), y_label.c_str(), title.c_str());
}

}  // namespace

void plot_profile_png(const std::string& file, std::span<const double> x, std::span<const double> y,
                      const std::string& title, const std::string& x_label, const std::string& y_label) {
    render_png(file, [&] {
        axes(range_of(x), range_of(y), title, x_label, y_label);
        plscol0(2, 31, 119, 180);
        plcol0(2);
        // Only the first min(x, y) points are drawn, so the longer span is never read past the
        // shorter.
        plline(static_cast<PLINT>(std::min(x.size(), y.size())), x.data(), y.data());
    });
}

void plot_lines_png(const std::string& file, std::span<const double> profile,
                    std::span<const double> positions, std::span<const double> peaks,
                    const std::vector<std::string>& labels, const std::string& title) {
    // The x values are the sample indices 0..n-1.
    std::vector<double> index(profile.size());
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = static_cast<double>(i);
    render_png(file, [&] {
        Range y = range_of(profile);
        // The upper bound is raised by another 15% of the span so the labels fit inside the frame.
        y.high += 0.15 * (y.high - y.low);  // room for the labels
        axes(range_of(index), y, title, "", "");
        plscol0(2, 31, 119, 180);
        plcol0(2);
        plline(static_cast<PLINT>(index.size()), index.data(), profile.data());
        plscol0(3, 255, 0, 0);
        plcol0(3);
        const std::size_t n = std::min(positions.size(), peaks.size());
        plpoin(static_cast<PLINT>(n), positions.data(), peaks.data(), 4);
        plschr(0.0, 0.6);
        plcol0(1);
        // Each label starts 3% of the y span above its peak; direction (0, 1) makes the text run
        // upward. Markers without a label stay unlabelled.
        const double lift = 0.03 * (y.high - y.low);
        for (std::size_t i = 0; i < n && i < labels.size(); ++i)
            plptex(positions[i], peaks[i] + lift, 0.0, 1.0, 0.0, labels[i].c_str());
    });
}

void save_grey_png(const std::string& file, const korvane_util::Image& image) {
    write_atomically(file, [&](const std::string& temporary) {
        FILE* out = std::fopen(temporary.c_str(), "wb");
        if (!out) korvane_util::stop(1, "ERROR: Cannot write file " + file + ".");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        // libpng reports errors by jumping back to this setjmp; the structures and file are then
        // released and the run stops with status 1.
        if (!png || !info || setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            std::fclose(out);
            korvane_util::stop(1, "ERROR: Cannot write file " + file + ".");
        }
        png_init_io(png, out);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.columns()),
                     static_cast<png_uint_32>(image.rows()), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(image.columns());
        for (std::size_t r = 0; r < image.rows(); ++r) {
            for (std::size_t c = 0; c < image.columns(); ++c)
                row[c] = static_cast<png_byte>(std::clamp(std::round(image(r, c)), 0.0, 255.0));
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
    });
}

}  // namespace korvane
