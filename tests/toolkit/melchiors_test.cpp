// MELCHIORS conversion on small library-like files built here with cfitsio: a primary header
// and a binary table of wavelengths and the two fluxes.
#include <fitsio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "toolkit/console.h"
#include "toolkit/file_commands.h"
#include "toolkit/fits_files.h"

namespace {

enum class Extend { present, absent, false_value };

void write_melchiors(const std::string& file, Extend extend) {
    int status = 0;
    fitsfile* f = nullptr;
    fits_create_file(&f, ("!" + file).c_str(), &status);
    fits_create_img(f, 8, 0, nullptr, &status);
    if (extend == Extend::absent) fits_delete_key(f, "EXTEND", &status);
    if (extend == Extend::false_value) {
        int no = 0;
        fits_update_key(f, TLOGICAL, "EXTEND", &no, nullptr, &status);
    }
    char object[] = "HD 87901";
    double bjd = 2456789.1234567, bvcor = -12.3456789;
    fits_update_key(f, TSTRING, "OBJECT", object, nullptr, &status);
    fits_update_key(f, TDOUBLE, "BJD", &bjd, nullptr, &status);
    fits_update_key(f, TDOUBLE, "BVCOR", &bvcor, nullptr, &status);
    char* names[] = {const_cast<char*>("wave"), const_cast<char*>("flux_irc"), const_cast<char*>("flux_tac")};
    char* forms[] = {const_cast<char*>("1D"), const_cast<char*>("1D"), const_cast<char*>("1D")};
    fits_create_tbl(f, BINARY_TBL, 0, 3, names, forms, nullptr, "SPECTRUM", &status);
    std::vector<double> wave, irc, tac;
    for (int i = 0; i <= 100; ++i) {
        wave.push_back(6500.0 + 0.1 * i);
        irc.push_back(1.0 + 0.01 * i);
        tac.push_back(2.0 - 0.01 * i);
    }
    fits_write_col(f, TDOUBLE, 1, 1, 1, 101, wave.data(), &status);
    fits_write_col(f, TDOUBLE, 2, 1, 1, 101, irc.data(), &status);
    fits_write_col(f, TDOUBLE, 3, 1, 1, 101, tac.data(), &status);
    fits_close_file(f, &status);
    ASSERT_EQ(status, 0);
}

class Melchiors : public testing::Test {
protected:
    korvane_test::TempDir dir_;
    std::string path_ = dir_.path() + "/";
};

TEST_F(Melchiors, ResampledOnA005Grid) {
    write_melchiors(path_ + "lib.fits", Extend::present);
    for (int telluric : {1, 0}) {
        testing::internal::CaptureStdout();
        korvane_util::convert_spec_MELCHIORS(path_, "lib", "star", telluric, ".fits");
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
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
        EXPECT_EQ(header.get_real("BVCOR"), -12.3456789);
        EXPECT_EQ(header.get_real("EXPTIME"), 0.0);
    }
}

TEST_F(Melchiors, NoExtendKeyStopsAndAFalseOneDoesNothing) {
    write_melchiors(path_ + "plain.fits", Extend::absent);
    testing::internal::CaptureStdout();
    EXPECT_THROW(korvane_util::convert_spec_MELCHIORS(path_, "plain", "out", 1, ".fits"), korvane_util::Stop);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: not a MELCHIORS fits file.\nEnd.\n");
    write_melchiors(path_ + "single.fits", Extend::false_value);
    testing::internal::CaptureStdout();
    korvane_util::convert_spec_MELCHIORS(path_, "single", "out", 1, ".fits");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(korvane_util::file_exist_flag(path_ + "out.fits"));
}

}  // namespace
