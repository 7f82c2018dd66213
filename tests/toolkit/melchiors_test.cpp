// MELCHIORS conversion on small library-like files (tests/support/melchiors_file.h): a primary
// header and a binary table of wavelengths and the two fluxes.
#include "toolkit/melchiors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/melchiors_file.h"
#include "tests/support/temp_dir.h"
#include "toolkit/console.h"
#include "toolkit/file_checks.h"
#include "toolkit/fits_files.h"

namespace {

using korvane_test::Extend;
using korvane_test::write_melchiors;

// Each test gets a fresh temporary directory; path_ is built from dir_ in its initializer, so dir_
// must stay declared first, and the trailing slash is there because the converter takes the
// directory and the base names separately.
class Melchiors : public testing::Test {
protected:
    korvane_test::TempDir dir_;
    std::string path_ = dir_.path() + "/";
};

TEST_F(Melchiors, ResampledOnA005Grid) {
    write_melchiors(path_ + "lib.fits", Extend::present);
    // Both runs read the same file and overwrite star.fits; the expected fluxes at index 1 and 199
    // swap between them, so the flag picks which of the two flux columns of the file is resampled.
    for (int telluric : {1, 0}) {
        EXPECT_EQ(korvane_test::capture([&] {
                      korvane_util::convert_spec_MELCHIORS(path_, "lib", "star", telluric, ".fits");
                  }).output,
                  "Object =  HD 87901\nBarycentric Julien Date = 2456789.123457\n"
                  "Barycentric Velocity Corrrection = -12.345679 km/s\n");
        const auto [values, header] = korvane_util::load_spec_fits(path_ + "star.fits");
        ASSERT_EQ(values.size(), 200u);  // 6500 to 6509.95: the last wavelength is not on the grid
        EXPECT_NEAR(values[1], telluric ? 1.005 : 1.995, 1e-6);
        EXPECT_NEAR(values[199], telluric ? 1.995 : 1.005, 1e-6);
        EXPECT_EQ(header.get_real("CRVAL1"), 6500.0);
        EXPECT_EQ(header.get_real("CDELT1"), 0.05);
        EXPECT_EQ(header.get_text("CUNIT1"), "Angstrom");
        EXPECT_EQ(header.get_text("OBJECT"), "HD 87901");
        // The header keeps BVCOR at full precision although the printed correction is rounded to
        // six decimals.
        EXPECT_EQ(header.get_real("BVCOR"), -12.3456789);
        EXPECT_EQ(header.get_real("EXPTIME"), 0.0);
    }
}

TEST_F(Melchiors, NoExtendKeyStopsAndAFalseOneDoesNothing) {
    write_melchiors(path_ + "plain.fits", Extend::absent);
    const korvane_test::Captured plain = korvane_test::capture([&] {
        EXPECT_THROW(korvane_util::convert_spec_MELCHIORS(path_, "plain", "out", 1, ".fits"),
                     korvane_util::Stop);
    });
    EXPECT_EQ(plain.output, "ERROR: not a MELCHIORS fits file.\nEnd.\n");
    // An EXTEND key set to false returns silently: no output and, as checked below, no out.fits.
    write_melchiors(path_ + "single.fits", Extend::false_value);
    EXPECT_EQ(korvane_test::capture([&] {
                  korvane_util::convert_spec_MELCHIORS(path_, "single", "out", 1, ".fits");
              }).output,
              "");
    EXPECT_FALSE(korvane_util::file_exist_flag(path_ + "out.fits"));
}

}  // namespace
