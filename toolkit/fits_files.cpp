// Loading and saving of FITS primary units with cfitsio.
//
// Files are opened with the plain disk-file calls, so a name is never read as cfitsio's extended
// syntax (brackets, "!", "mem://"). A file is written under a temporary name in its own directory
// and renamed over the target once cfitsio has closed it, so a failed write leaves any earlier
// file whole. Header cards are converted to and from records here; the ordered card list itself
// is FitsHeader.

#include "toolkit/fits_files.h"

#include <fitsio.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "toolkit/console.h"
#include "toolkit/file_checks.h"
#include "toolkit/huge_pages.h"

namespace korvane_util {

namespace {

constexpr const char* kUnreadable = "ERROR: File {name} cannot be read as FITS ({why}).";
constexpr const char* kNotImage = "ERROR: File {name} is not a 2D image of one plane ({why}).";
constexpr const char* kNotProfile = "ERROR: File {name} is not a 1D profile ({why}).";
constexpr const char* kUnwritable = "ERROR: File {name} cannot be written ({why}).";

[[noreturn]] void fail(const char* message, const std::string& name, const std::string& why) {
    std::string line = message;
    line.replace(line.find("{name}"), 6, name);
    line.replace(line.find("{why}"), 5, why);
    stop(1, line);
}

std::string cfitsio_reason(int status) {
    char text[FLEN_STATUS] = {};
    fits_get_errstatus(status, text);
    return text;
}

struct FitsCloser {
    void operator()(fitsfile* file) const {
        int status = 0;
        fits_close_file(file, &status);
    }
};
using FitsPtr = std::unique_ptr<fitsfile, FitsCloser>;

// ---- header records -------------------------------------------------------------------------

std::string trim_right(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string unquote(const std::string& text) {
    std::string out;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        out += text[i];
        if (text[i] == '\'' && text[i + 1] == '\'') ++i;
    }
    return trim_right(out);
}

// Typed value of a card's value text; a text that is none of the FITS kinds (a complex number)
// has no typed value and is written back as it was.
FitsValue typed_value(const std::string& text) {
    if (text.front() == '\'') return unquote(text);
    if (text == "T" || text == "F") return text == "T";
    const char* end = text.data() + text.size();
    std::int64_t integer = 0;
    if (auto [p, ec] = std::from_chars(text.data(), end, integer); ec == std::errc() && p == end)
        return integer;
    std::string real = text;
    std::replace(real.begin(), real.end(), 'D', 'E');
    std::replace(real.begin(), real.end(), 'd', 'e');
    const char* start = real.data() + (real.front() == '+' ? 1 : 0);
    double value = 0.0;
    if (auto [p, ec] = std::from_chars(start, real.data() + real.size(), value);
        ec == std::errc() && p == real.data() + real.size())
        return value;
    return std::monostate{};
}

// A card with a value keeps its key (HIERARCH names included), typed value, value text and
// comment. Any other card (COMMENT, HISTORY, blank, CONTINUE, undefined value) keeps its first
// eight columns as key and the rest of the record as comment, so that it is written back as read.
FitsCard parse_record(std::string record) {
    int status = 0;
    char value[FLEN_VALUE] = {};
    char comment[FLEN_COMMENT] = {};
    fits_parse_value(record.data(), value, comment, &status);
    if (status != 0 || value[0] == '\0') {
        return FitsCard{trim_right(record.substr(0, 8)),
                        std::monostate{},
                        trim_right(record.size() > 8 ? record.substr(8) : std::string()),
                        {}};
    }
    char name[FLEN_KEYWORD] = {};
    int length = 0;
    fits_get_keyname(record.data(), name, &length, &status);
    return FitsCard{name, typed_value(value), comment, value};
}

FitsHeader read_header(fitsfile* file, const std::string& name) {
    int status = 0;
    int count = 0;
    fits_get_hdrspace(file, &count, nullptr, &status);
    FitsHeader header;
    for (int i = 1; i <= count && status == 0; ++i) {
        char record[FLEN_CARD] = {};
        fits_read_record(file, i, record, &status);
        if (status == 0) header.append(parse_record(record));
    }
    if (status != 0) fail(kUnreadable, name, cfitsio_reason(status));
    return header;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    while (out.size() < 9) out += ' ';
    return out + "'";
}

std::string real_text(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, end);
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c == 'e' ? 'E' : c; });
    if (text.find_first_of(".E") == std::string::npos) text += ".0";
    return text;
}

// Value text of a card set in memory; empty for a value FITS cannot hold (NaN, infinity).
std::string value_text(const FitsValue& value) {
    if (auto v = std::get_if<bool>(&value)) return *v ? "T" : "F";
    if (auto v = std::get_if<std::int64_t>(&value)) return std::to_string(*v);
    if (auto v = std::get_if<double>(&value)) return std::isfinite(*v) ? real_text(*v) : std::string();
    if (auto v = std::get_if<std::string>(&value)) return quoted(*v);
    return {};
}

bool is_commentary(const FitsCard& card) {
    return std::holds_alternative<std::monostate>(card.value) && card.text.empty();
}

// The record of a card that fits in one: key in its 8 columns and the comment for commentary
// cards, cfitsio's layout for the others.
std::string record_of(const FitsCard& card, int& status) {
    if (is_commentary(card)) {
        std::string record = card.key;
        record.resize(8, ' ');
        return (record + card.comment).substr(0, 80);
    }
    std::string value = card.text.empty() ? value_text(card.value) : card.text;
    char record[FLEN_CARD] = {};
    fits_make_key(card.key.c_str(), value.data(), card.comment.c_str(), record, &status);
    return record;
}

void write_card(fitsfile* file, const FitsCard& card, int& status) {
    const std::string* text = std::get_if<std::string>(&card.value);
    if (card.text.empty() && text && quoted(*text).size() > 68) {
        fits_write_key_longstr(file, card.key.c_str(), text->c_str(), card.comment.c_str(), &status);
        return;
    }
    fits_write_record(file, record_of(card, status).c_str(), &status);
}

bool is_structural(const std::string& key) {
    if (key == "SIMPLE" || key == "BITPIX" || key == "NAXIS" || key == "EXTEND") return true;
    return key.size() > 5 && key.compare(0, 5, "NAXIS") == 0 &&
           std::all_of(key.begin() + 5, key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ---- writing --------------------------------------------------------------------------------

// How the data of a written unit are stored: BITPIX, and the BZERO that the stored values need
// (BSCALE is always 1). The header's own BZERO/BSCALE cards are set to these values in place.
struct Storage {
    int bitpix;
    double bzero;
};

void write_cards(fitsfile* file, const FitsHeader& header, Storage storage, int& status) {
    const bool has_scaling = header.has("BZERO") || header.has("BSCALE");
    if (storage.bzero != 0.0 && !has_scaling) {
        write_card(file, FitsCard{"BZERO", std::int64_t(storage.bzero), "physical = stored + BZERO", {}},
                   status);
        write_card(file, FitsCard{"BSCALE", std::int64_t{1}, "", {}}, status);
    }
    for (const FitsCard& card : header.cards()) {
        if (is_structural(card.key)) continue;
        // BLANK only belongs to integer data.
        if (card.key == "BLANK" && storage.bitpix < 0) continue;
        if (card.key == "BZERO" || card.key == "BSCALE") {
            const std::int64_t wanted = card.key == "BZERO" ? std::int64_t(storage.bzero) : 1;
            const bool already = header.get_real(card.key) == static_cast<double>(wanted);
            write_card(file, already ? card : FitsCard{card.key, wanted, card.comment, {}}, status);
            continue;
        }
        write_card(file, card, status);
    }
}

// The structural cards alone: cfitsio's own primary-header writer adds cards of its own.
void write_structure(fitsfile* file, int bitpix, const std::vector<long>& axes, int& status) {
    write_card(file, FitsCard{"SIMPLE", true, "conforms to FITS standard", {}}, status);
    write_card(file, FitsCard{"BITPIX", std::int64_t{bitpix}, "array data type", {}}, status);
    write_card(file,
               FitsCard{"NAXIS", static_cast<std::int64_t>(axes.size()), "number of array dimensions", {}},
               status);
    for (std::size_t i = 0; i < axes.size(); ++i)
        write_card(file, FitsCard{"NAXIS" + std::to_string(i + 1), std::int64_t{axes[i]}, "", {}}, status);
}

// kTemporaryPrefix + the file's name + six random characters, beside the file.
std::string temporary_name(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    std::string pattern =
        file.substr(0, name) + std::string(kTemporaryPrefix) + file.substr(name) + ".XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) return {};
    close(descriptor);
    std::remove(pattern.c_str());
    return pattern;
}

// Writes one primary unit of the given axes (NAXIS1 first) to `name`, replacing it. `write_data`
// writes the pixel values; cfitsio's scaling is set to the storage's BZERO before it runs.
void write_primary(const std::string& name, std::vector<long> axes, Storage storage, const FitsHeader& header,
                   const std::function<void(fitsfile*, int&)>& write_data) {
    const std::string temporary = temporary_name(name);
    if (temporary.empty()) fail(kUnwritable, name, "its directory cannot be written");
    int status = 0;
    fitsfile* raw = nullptr;
    fits_create_diskfile(&raw, temporary.c_str(), &status);
    if (status == 0) {
        FitsPtr file(raw);
        write_structure(file.get(), storage.bitpix, axes, status);
        write_cards(file.get(), header, storage, status);
        if (status == 0) fits_set_hdustruc(file.get(), &status);
        if (status == 0) fits_set_bscale(file.get(), 1.0, storage.bzero, &status);
        if (status == 0) write_data(file.get(), status);
        int close_status = 0;
        fits_close_file(file.release(), &close_status);
        if (status == 0) status = close_status;
    }
    if (status == 0 && std::rename(temporary.c_str(), name.c_str()) == 0) return;
    std::remove(temporary.c_str());
    fail(kUnwritable, name, status != 0 ? cfitsio_reason(status) : "it cannot replace the existing file");
}

void write_floats(const std::string& name, std::vector<long> axes, std::span<const double> values,
                  const FitsHeader& header) {
    std::vector<float> stored(values.begin(), values.end());
    write_primary(name, std::move(axes), Storage{FLOAT_IMG, 0.0}, header, [&](fitsfile* file, int& status) {
        fits_write_img(file, TFLOAT, 1, static_cast<LONGLONG>(stored.size()), stored.data(), &status);
    });
}

// ---- reading --------------------------------------------------------------------------------

struct Primary {
    FitsHeader header;
    std::vector<long long> axes;  // NAXIS1 first
    std::vector<double> values;
};

FitsPtr open_for_reading(const std::string& name) {
    file_exist(name);
    int status = 0;
    fitsfile* raw = nullptr;
    fits_open_diskfile(&raw, name.c_str(), READONLY, &status);
    if (status != 0) fail(kUnreadable, name, cfitsio_reason(status));
    return FitsPtr(raw);
}

std::vector<long long> read_axes(fitsfile* file, const std::string& name) {
    int status = 0;
    int naxis = 0;
    fits_get_img_dim(file, &naxis, &status);
    std::vector<long long> axes(static_cast<std::size_t>(std::max(naxis, 0)));
    int bitpix = 0;
    if (status == 0 && naxis > 0) fits_get_img_paramll(file, naxis, &bitpix, &naxis, axes.data(), &status);
    if (status != 0) fail(kUnreadable, name, cfitsio_reason(status));
    return axes;
}

// Empty when the axes hold one array of `dimensions` axes, each longer than 0, any further axis
// being of length 1; else what is wrong.
std::string shape_problem(const std::vector<long long>& axes, std::size_t dimensions) {
    if (axes.size() < dimensions) return "NAXIS = " + std::to_string(axes.size());
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const bool extra = i >= dimensions;
        if (axes[i] == 0 || (extra && axes[i] != 1))
            return "NAXIS" + std::to_string(i + 1) + " = " + std::to_string(axes[i]);
    }
    return {};
}

// The number of pixels the axes declare, which must all be in the file: a truncated file, or a
// header that declares more pixels than the file holds, is refused before anything is allocated.
long long pixel_count(fitsfile* file, const std::string& name, const std::vector<long long>& axes) {
    int status = 0;
    int bitpix = 0;
    LONGLONG header_start = 0, data_start = 0, data_end = 0;
    fits_get_img_type(file, &bitpix, &status);
    fits_get_hduaddrll(file, &header_start, &data_start, &data_end, &status);
    if (status != 0) fail(kUnreadable, name, cfitsio_reason(status));
    std::error_code error;
    const auto size = static_cast<long long>(std::filesystem::file_size(name, error));
    const long long bytes_per_pixel = std::abs(bitpix) / 8;
    const long long available = error || size <= data_start ? 0 : (size - data_start) / bytes_per_pixel;
    long long count = 1;
    for (long long axis : axes) {
        if (axis > available / count)
            fail(kUnreadable, name, "the file holds fewer pixels than its header declares");
        count *= axis;
    }
    return count;
}

// A file opened on its primary array, checked to hold `dimensions` axes and all the pixels they
// declare, with its header read; the pixels are left for read_pixels.
struct OpenedPrimary {
    FitsPtr file;
    FitsHeader header;
    std::vector<long long> axes;  // NAXIS1 first
    long long count = 0;
};

OpenedPrimary open_primary(const std::string& name, std::size_t dimensions, const char* shape_message) {
    OpenedPrimary primary{open_for_reading(name), {}, {}};
    primary.axes = read_axes(primary.file.get(), name);
    if (std::string problem = shape_problem(primary.axes, dimensions); !problem.empty())
        fail(shape_message, name, problem);
    primary.header = read_header(primary.file.get(), name);
    primary.count = pixel_count(primary.file.get(), name, primary.axes);
    return primary;
}

void read_pixels(const OpenedPrimary& primary, const std::string& name, double* out) {
    int status = 0;
    double no_null_check = 0.0;
    int any_null = 0;
    fits_read_img(primary.file.get(), TDOUBLE, 1, primary.count, &no_null_check, out, &any_null, &status);
    if (status != 0) fail(kUnreadable, name, cfitsio_reason(status));
}

Primary read_primary(const std::string& name, std::size_t dimensions, const char* shape_message) {
    OpenedPrimary opened = open_primary(name, dimensions, shape_message);
    Primary primary{std::move(opened.header), opened.axes, {}};
    primary.values.resize(static_cast<std::size_t>(opened.count));
    read_pixels(opened, name, primary.values.data());
    return primary;
}

}  // namespace

struct FitsImageReader::Opened : OpenedPrimary {};

FitsImageReader::FitsImageReader(const std::string& name)
    : name_(name), opened_(std::make_unique<Opened>(Opened{open_primary(name, 2, kNotImage)})) {
    rows_ = static_cast<std::size_t>(opened_->axes[1]);
    columns_ = static_cast<std::size_t>(opened_->axes[0]);
}

FitsImageReader::FitsImageReader(FitsImageReader&&) noexcept = default;
FitsImageReader& FitsImageReader::operator=(FitsImageReader&&) noexcept = default;
FitsImageReader::~FitsImageReader() = default;

const FitsHeader& FitsImageReader::header() const { return opened_->header; }

bool readers_may_run_in_parallel() { return fits_is_reentrant() != 0; }

void FitsImageReader::read_rows(std::size_t first, std::size_t count, double* out) const {
    if (count == 0) return;
    int status = 0;
    double no_null_check = 0.0;
    int any_null = 0;
    const auto start = static_cast<LONGLONG>(first * columns_) + 1;
    fits_read_img(opened_->file.get(), TDOUBLE, start, static_cast<LONGLONG>(count * columns_),
                  &no_null_check, out, &any_null, &status);
    if (status != 0) fail(kUnreadable, name_, cfitsio_reason(status));
}

FitsHeader load_fits_image_into(const std::string& base, const std::string& extension, Image& image) {
    const std::string name = base + extension;
    OpenedPrimary opened = open_primary(name, 2, kNotImage);
    const auto rows = static_cast<std::size_t>(opened.axes[1]);
    const auto columns = static_cast<std::size_t>(opened.axes[0]);
    // A moved-from image keeps its size but not its storage: the storage counts too.
    if (image.rows() != rows || image.columns() != columns || image.size() != rows * columns)
        image = Image(rows, columns, huge_page_vector<double>(rows * columns));
    read_pixels(opened, name, image.data());
    return std::move(opened.header);
}

std::pair<Image, FitsHeader> load_fits_image(const std::string& base, const std::string& extension) {
    Image image;
    FitsHeader header = load_fits_image_into(base, extension, image);
    return {std::move(image), std::move(header)};
}

void save_fits_image(const std::string& base, const Image& image, const FitsHeader& header,
                     const std::string& extension) {
    write_floats(base + extension, {static_cast<long>(image.columns()), static_cast<long>(image.rows())},
                 image.values(), header);
}

void save_fits_image_uint16(const std::string& file, const Image& image, const FitsHeader& header) {
    std::vector<std::uint16_t> stored(image.size());
    std::transform(image.values().begin(), image.values().end(), stored.begin(), [](double v) {
        return static_cast<std::uint16_t>(v > 0.0 ? std::min(std::round(v), 65535.0) : 0.0);
    });
    const std::vector<long> axes{static_cast<long>(image.columns()), static_cast<long>(image.rows())};
    write_primary(file, axes, Storage{SHORT_IMG, 32768.0}, header, [&](fitsfile* out, int& status) {
        fits_write_img(out, TUSHORT, 1, static_cast<LONGLONG>(stored.size()), stored.data(), &status);
    });
}

void save_fits_image_double(const std::string& file, const Image& image, const FitsHeader& header) {
    const std::vector<long> axes{static_cast<long>(image.columns()), static_cast<long>(image.rows())};
    write_primary(file, axes, Storage{DOUBLE_IMG, 0.0}, header, [&](fitsfile* out, int& status) {
        fits_write_img(out, TDOUBLE, 1, static_cast<LONGLONG>(image.size()),
                       const_cast<double*>(image.data()), &status);
    });
}

std::string card_image(const FitsCard& card) {
    int status = 0;
    std::string record = record_of(card, status);
    if (status != 0) record = (card.key + std::string(8, ' ')).substr(0, 8);
    record.resize(80, ' ');
    return record;
}

std::pair<std::vector<double>, FitsHeader> load_spec_fits(const std::string& file) {
    Primary primary = read_primary(file, 1, kNotProfile);
    return {std::move(primary.values), std::move(primary.header)};
}

FitsHeader load_fits_header(const std::string& file) {
    const FitsPtr opened = open_for_reading(file);
    return read_header(opened.get(), file);
}

void save_spec_fits(const std::string& file, std::span<const double> data, const FitsHeader& header) {
    write_floats(file, {static_cast<long>(data.size())}, data, header);
}

void save_response_fits(const std::string& directory, const std::string& name,
                        std::span<const double> wavelengths, std::span<const double> values) {
    const std::string file =
        directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
    if (wavelengths.size() < 2 || wavelengths.size() != values.size())
        fail(kUnwritable, file,
             std::to_string(wavelengths.size()) + " wavelengths for " + std::to_string(values.size()) +
                 " values, at least two of each needed");
    FitsHeader header;
    header.set("CTYPE1", std::string("WAVELENGTH"));
    header.set("CUNIT1", std::string("Angstrom"));
    header.set("CRVAL1", wavelengths[0]);
    header.set("CDELT1", wavelengths[1] - wavelengths[0]);
    header.set("CRPIX1", std::int64_t{1});
    const std::vector<long> axes{static_cast<long>(values.size())};
    write_primary(file, axes, Storage{DOUBLE_IMG, 0.0}, header, [&](fitsfile* out, int& status) {
        fits_write_img(out, TDOUBLE, 1, static_cast<LONGLONG>(values.size()),
                       const_cast<double*>(values.data()), &status);
    });
}

}  // namespace korvane_util
