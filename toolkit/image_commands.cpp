/*
 * Reads one or two FITS images, rejects any non-finite pixel, changes the pixels or the header in
 * memory and writes the result with an input header. Each command runs load, then any size or
 * exposure checks, then the computation, then save. A failing check therefore stops before
 * anything is written. LoadedImage keeps each header together with its pixels until
 * save_fits_image.
 */
#include "toolkit/image_commands.h"

#include <algorithm>

#include "toolkit/console.h"
#include "toolkit/file_checks.h"
#include "toolkit/fits_files.h"
#include "toolkit/geometry_corrections.h"
#include "toolkit/image.h"
#include "toolkit/numeric/statistics.h"

namespace korvane_util {

namespace {

struct LoadedImage {
    Image image;
    FitsHeader header;
};

// An input image; one holding a NaN or infinite pixel stops the command.
LoadedImage load(const std::string& path, const std::string& name, const std::string& extension) {
    // The file is read from path + name, with the extension passed separately. The finiteness
    // message names the full path + name + extension.
    auto [image, header] = load_fits_image(path + name, extension);
    check_finite(image, path + name + extension);
    return {std::move(image), std::move(header)};
}

// Both images must have the same NAXIS1 and NAXIS2; the message ends with "End" alone.
void check_same_size(const Image& a, const Image& b) {
    // Throws Stop(1) itself after printing both lines, so the message ends with the "End" line.
    if (a.rows() == b.rows() && a.columns() == b.columns()) return;
    print_line("ERROR: Incoherent images size.");
    print_line("End");
    throw Stop(1);
}

// The exposure key an image carries: EXPOSURE, else EXPTIME.
const char* exposure_key(const FitsHeader& header, const std::string& file) {
    // EXPOSURE wins when both keys are present. With neither, the command stops and names the
    // file.
    if (header.get_real("EXPOSURE")) return "EXPOSURE";
    if (header.get_real("EXPTIME")) return "EXPTIME";
    stop(1, "ERROR: No EXPOSURE or EXPTIME key in " + file + ".");
}

double exposure(const FitsHeader& header, const std::string& file) {
    return *header.get_real(exposure_key(header, file));
}

// Rewrites each pixel in place through operation and saves under the input's header. img_offset,
// img_mult and img_uniform differ only in the lambda they pass.
template <class Operation>
void map_pixels(const std::string& path, const std::string& in, const std::string& out,
                const std::string& extension, Operation operation) {
    LoadedImage a = load(path, in, extension);
    for (double& v : a.image.values()) v = operation(v);
    save_fits_image(path + out, a.image, a.header, extension);
}

}  // namespace

void img_merge(const std::string& path, const std::string& in1, const std::string& in2, double threshold,
               const std::string& out, const std::string& extension) {
    const LoadedImage a = load(path, in1, extension);
    const LoadedImage b = load(path, in2, extension);
    check_same_size(a.image, b.image);
    const double e1 = exposure(a.header, path + in1 + extension);
    const double e2 = exposure(b.header, path + in2 + extension);
    // The longer exposure keeps coefficient 1 and the shorter one is scaled up by the ratio. With
    // e1 = 10 and e2 = 40, image 2 is the longer, so c_longer = 1 and c_shorter = 4. Equal
    // exposures give 1 for both, and image 1 counts as the longer.
    const double c1 = e1 >= e2 ? 1.0 : e2 / e1;
    const double c2 = e1 >= e2 ? e1 / e2 : 1.0;
    const bool second_longer = e2 > e1;
    const Image& longer = second_longer ? b.image : a.image;
    const Image& shorter = second_longer ? a.image : b.image;
    const double c_longer = second_longer ? c2 : c1, c_shorter = second_longer ? c1 : c2;
    Image merged(a.image.rows(), a.image.columns());
    for (std::size_t i = 0; i < merged.size(); ++i) {
        const double l = longer.values()[i], s = shorter.values()[i];
        // The longer pixel is kept while it is below the threshold or does not exceed the shorter
        // pixel. Otherwise the scaled shorter pixel replaces it. With threshold 50000, l = 60000,
        // s = 16000 and coefficient 4, the result is 64000.
        merged.values()[i] = l <= s || l < threshold ? l * c_longer : s * c_shorter;
    }
    // The header comes from the strictly longer exposure, so equal exposures take image 2's
    // header.
    save_fits_image(path + out, merged, e1 > e2 ? a.header : b.header, extension);
}

void img_fill(const std::string& path, const std::string& in, double x1, double x2, const std::string& out,
              const std::string& extension) {
    LoadedImage a = load(path, in, extension);
    const long width = static_cast<long>(a.image.columns());
    // Typed 1-based columns become 0-based by truncation. x1 = 3 and x2 = 6 give first = 2 and
    // last = 5, so in width 10 columns 0-1 and 5-9 are zeroed.
    long first = static_cast<long>(x1) - 1, last = static_cast<long>(x2) - 1;
    if (first > last) std::swap(first, last);
    // Clamping to [0, width] keeps both fill ranges inside the row. Reversed limits were swapped
    // first, so the kept span is never negative.
    first = std::clamp(first, 0L, width);
    last = std::clamp(last, 0L, width);
    for (std::size_t r = 0; r < a.image.rows(); ++r) {
        double* row = a.image.row(r);
        std::fill(row, row + first, 0.0);
        std::fill(row + last, row + width, 0.0);
    }
    save_fits_image(path + out, a.image, a.header, extension);
}

void img_add(const std::string& path, const std::string& in1, const std::string& in2, const std::string& out,
             const std::string& extension) {
    LoadedImage a = load(path, in1, extension);
    const LoadedImage b = load(path, in2, extension);
    check_same_size(a.image, b.image);
    const std::string file1 = path + in1 + extension;
    // The key is read from image 1 before summing, so image 1 decides between EXPOSURE and
    // EXPTIME. Image 2 only needs one of the two keys.
    const char* key = exposure_key(a.header, file1);
    const double total = exposure(a.header, file1) + exposure(b.header, path + in2 + extension);
    for (std::size_t i = 0; i < a.image.size(); ++i) a.image.values()[i] += b.image.values()[i];
    // Only the exposure key changes; every other header entry stays as in image 1.
    a.header.set(key, total);
    save_fits_image(path + out, a.image, a.header, extension);
}

void img_sub(const std::string& path, const std::string& in1, const std::string& in2, const std::string& out,
             const std::string& extension) {
    LoadedImage a = load(path, in1, extension);
    const LoadedImage b = load(path, in2, extension);
    check_same_size(a.image, b.image);
    for (std::size_t i = 0; i < a.image.size(); ++i) a.image.values()[i] -= b.image.values()[i];
    save_fits_image(path + out, a.image, a.header, extension);
}

void img_offset(const std::string& path, const std::string& in, double offset, const std::string& out,
                const std::string& extension) {
    map_pixels(path, in, out, extension, [offset](double v) { return v + offset; });
}

void img_mult(const std::string& path, const std::string& in, double coefficient, const std::string& out,
              const std::string& extension) {
    map_pixels(path, in, out, extension, [coefficient](double v) { return v * coefficient; });
}

void img_uniform(const std::string& path, const std::string& in, double value, const std::string& out,
                 const std::string& extension) {
    map_pixels(path, in, out, extension, [value](double) { return value; });
}

void img_make_offset(const std::string& path, const std::string& in, const std::string& out,
                     const std::string& extension) {
    LoadedImage a = load(path, in, extension);
    // The whole image collapses to one level: pixels 1, 2, 3 and 6 all become 3.
    const double level = mean(a.image.values());
    std::fill(a.image.values().begin(), a.image.values().end(), level);
    save_fits_image(path + out, a.image, a.header, extension);
}

void img_add_item(const std::string& path, const std::string& in, const std::string& key,
                  const FitsValue& value, const std::string& out, const std::string& extension) {
    LoadedImage a = load(path, in, extension);
    a.header.set(key, value);
    save_fits_image(path + out, a.image, a.header, extension);
}

void img_smile(const std::string& path, const std::string& in, double y0, double radius,
               const std::string& out, const std::string& extension) {
    LoadedImage a = load(path, in, extension);
    correct_smile_one(a.image, y0, -radius);
    save_fits_image(path + out, a.image, a.header, extension);
}

}  // namespace korvane_util
