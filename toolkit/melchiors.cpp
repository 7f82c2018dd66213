// Conversion of a MELCHIORS library spectrum (a primary header and a binary table of wavelength
// and fluxes) into a profile on a 0.05 A grid. The table is read with cfitsio directly: the
// profile files of the program have no table.
#include "toolkit/melchiors.h"

#include <fitsio.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/console.h"
#include "toolkit/file_checks.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/number_text.h"
#include "toolkit/numeric/interpolation.h"

namespace korvane_util {

namespace {

// Spacing of the output wavelength grid, in the table's wavelength units.
constexpr double kMelchiorsStep = 0.05;

// Deleter for FitsFile. The close status is discarded.
struct FitsCloser {
    void operator()(fitsfile* file) const {
        int status = 0;
        fits_close_file(file, &status);
    }
};
using FitsFile = std::unique_ptr<fitsfile, FitsCloser>;

// Converts a cfitsio status code to its message text and stops with status 1.
[[noreturn]] void unreadable(const std::string& file, int status) {
    char reason[FLEN_STATUS];
    fits_get_errstatus(status, reason);
    stop(1, "ERROR: Cannot read the MELCHIORS file " + file + ": " + reason + ".");
}

struct MelchiorsSpectrum {
    std::string object;
    double bjd = 0.0;
    double bvcor = 0.0;
    std::vector<double> wave, flux;
};

// Reads a header key as a double. A missing or unreadable key stops the program.
double real_key(fitsfile* fits, const char* key, const std::string& file) {
    int status = 0;
    double value = 0.0;
    if (fits_read_key(fits, TDOUBLE, key, &value, nullptr, &status)) unreadable(file, status);
    return value;
}

// Finds the column case-insensitively and reads `rows` values starting at row 1, element 1.
std::vector<double> column(fitsfile* fits, const char* name, long rows, const std::string& file) {
    int status = 0, number = 0;
    if (fits_get_colnum(fits, CASEINSEN, const_cast<char*>(name), &number, &status)) unreadable(file, status);
    std::vector<double> values(static_cast<std::size_t>(rows));
    if (fits_read_col(fits, TDOUBLE, number, 1, 1, rows, nullptr, values.data(), nullptr, &status))
        unreadable(file, status);
    return values;
}

// Reads the spectrum; false when EXTEND is false (nothing to convert).
bool read_melchiors(const std::string& file, bool telluric, MelchiorsSpectrum& spectrum) {
    int status = 0;
    fitsfile* raw = nullptr;
    if (fits_open_file(&raw, file.c_str(), READONLY, &status)) unreadable(file, status);
    // From here the handle is closed whenever read_melchiors returns.
    FitsFile fits(raw);
    int extend = 0;
    // KEY_NO_EXIST gets its own message: without EXTEND the file is not taken as a MELCHIORS file.
    if (fits_read_key(raw, TLOGICAL, "EXTEND", &extend, nullptr, &status)) {
        if (status == KEY_NO_EXIST) stop(1, "ERROR: not a MELCHIORS fits file.");
        unreadable(file, status);
    }
    if (!extend) return false;
    char object[FLEN_VALUE] = "";
    if (fits_read_key(raw, TSTRING, "OBJECT", object, nullptr, &status)) unreadable(file, status);
    spectrum.object = object;
    spectrum.bjd = real_key(raw, "BJD", file);
    spectrum.bvcor = real_key(raw, "BVCOR", file);
    long rows = 0;
    // The table is HDU 2. The status is shared, so when the move fails the row count is skipped.
    if (fits_movabs_hdu(raw, 2, nullptr, &status) || fits_get_num_rows(raw, &rows, &status))
        unreadable(file, status);
    spectrum.wave = column(raw, "wave", rows, file);
    spectrum.flux = column(raw, telluric ? "flux_irc" : "flux_tac", rows, file);
    // The first and last wavelengths must differ to span the grid.
    if (rows < 2) stop(1, "ERROR: The MELCHIORS file " + file + " holds fewer than two wavelengths.");
    return true;
}

}  // namespace

void convert_spec_MELCHIORS(const std::string& path, const std::string& in, const std::string& out,
                            int telluric, const std::string& extension) {
    const std::string file = path + in + extension;
    file_exist(file);
    MelchiorsSpectrum spectrum;
    // Nothing is printed or written when the file has no extension.
    if (!read_melchiors(file, telluric != 0, spectrum)) return;
    print_line("Object =  " + spectrum.object);
    print_line("Barycentric Julien Date = " + fixed_text(spectrum.bjd, 6));
    print_line("Barycentric Velocity Corrrection = " + fixed_text(spectrum.bvcor, 6) + " km/s");
    const double first = spectrum.wave.front(), last = spectrum.wave.back();
    // Example: first 4000 and last 4000.12 give ceil(2.4) = 3 samples at 4000, 4000.05 and
    // 4000.10.
    const std::size_t count = static_cast<std::size_t>(std::ceil((last - first) / kMelchiorsStep));
    std::vector<double> grid(count);
    for (std::size_t k = 0; k < count; ++k) grid[k] = first + kMelchiorsStep * static_cast<double>(k);
    // Header for `count` samples starting at `first`, with the 0.05 step.
    FitsHeader header = minimal_profile_header(count, first, kMelchiorsStep);
    header.set("CUNIT1", std::string("Angstrom"));
    header.set("OBJECT", spectrum.object);
    header.set("BJD", spectrum.bjd);
    header.set("BVCOR", spectrum.bvcor);
    // The flux is linearly interpolated at each grid wavelength and written to path + out +
    // extension.
    save_spec_fits(path + out + extension, interp_linear(grid, spectrum.wave, spectrum.flux), header);
}

}  // namespace korvane_util
