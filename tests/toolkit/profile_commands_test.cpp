#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/python_oracle.h"
#include "tests/support/temp_dir.h"
#include "toolkit/console.h"
#include "toolkit/file_commands.h"
#include "toolkit/fits_files.h"

namespace {

class ProfileCommands : public testing::Test {
protected:
    void write(const std::string& file, const std::vector<double>& values, double crval1, double cdelt1) {
        korvane_util::save_spec_fits(path_ + file, values,
                                     korvane_util::minimal_profile_header(values.size(), crval1, cdelt1));
    }
    std::vector<double> ramp(std::size_t n) {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = std::sin(0.05 * i) + 0.001 * i * i;
        return v;
    }
    korvane_test::TempDir dir_;
    std::string path_ = dir_.path() + "/";
};

TEST_F(ProfileCommands, SampleFrom6500To6600ByATenthAndItsSevenLines) {
    // 201 samples of 0.5 A read through the ".fit" fallback; without CRPIX1 the first is 6500.
    write("coarse.fit", ramp(201), 6500.0, 0.5);
    testing::internal::CaptureStdout();
    korvane_util::pro_sample(path_, "coarse", 0.1, "fine", ".fits");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "6500.0\n6600.0\n0.5\n0.1\n201\n201\n1000\n");
    const auto [values, header] = korvane_util::load_spec_fits(path_ + "fine.fits");
    ASSERT_EQ(values.size(), 1000u);
    EXPECT_NEAR(*header.get_real("CRVAL1") + 999 * *header.get_real("CDELT1"), 6599.9, 1e-9);
    EXPECT_EQ(header.get_real("CRPIX1"), 1.0);
    const std::vector<double> written = ramp(201);
    const std::vector<float> coarse(written.begin(), written.end());
    EXPECT_NEAR(values[5], coarse[1], 1e-6);                          // 6500.5 is input sample 1
    EXPECT_NEAR(values[6], 0.8 * coarse[1] + 0.2 * coarse[2], 1e-6);  // 6500.6
}

TEST_F(ProfileCommands, BlurRaisesAnEvenWindowAndMatchesScipy) {
    const std::vector<double> v = ramp(60);
    write("in.fits", v, 6500.0, 0.5);
    korvane_util::pro_blur(path_, "in", 10, "out", ".fits");
    const std::vector<double> expected = korvane_test::python_values(
        "import numpy as np\nfrom scipy.signal import savgol_filter\n"
        "print(*savgol_filter(np.array(" +
        korvane_test::python_list(v) + ", dtype=np.float32).astype(float), 11, 3, mode='interp'))\n");
    const std::vector<double> out = korvane_util::load_spec_fits(path_ + "out.fits").first;
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-5) << i;
}

struct BlurStop {
    int window;
    const char* output;
};

class ProfileBlurStops : public ProfileCommands, public testing::WithParamInterface<BlurStop> {};

TEST_P(ProfileBlurStops, WithItsMessage) {
    write("in.fits", ramp(60), 6500.0, 0.5);
    testing::internal::CaptureStdout();
    EXPECT_THROW(korvane_util::pro_blur(path_, "in", GetParam().window, "out", ".fits"), korvane_util::Stop);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileBlurStops,
    testing::Values(BlurStop{60, "ERROR: Coefficient parameter too large (maximal value is: 59).\nEnd.\n"},
                    BlurStop{3, "ERROR: Coefficient parameter too small (minimal value is: 4).\nEnd.\n"}));

TEST_F(ProfileCommands, Div2RatioOfStackedProfiles) {
    write("a.fits", {2.0, 4.0, 6.0}, 6500.0, 1.0);
    write("b.fits", {1.0, 0.00001, 3.0}, 6000.0, 2.0);
    korvane_util::pro_div2(path_, "a", 2.0, "b", 1.0, "r", ".fits");
    const auto [r, header] = korvane_util::load_spec_fits(path_ + "r.fits");
    EXPECT_EQ(r, (std::vector<double>{1.0, 1.0, 1.0}));
    EXPECT_EQ(header.get_real("CRVAL1"), 6500.0);
}

TEST_F(ProfileCommands, ShiftByAngstromsAndOffset) {
    write("in.fits", {1.0, 2.0, 3.0, 4.0}, 6500.0, 0.5);
    korvane_util::pro_shift_wave(path_, "in", 1.0, "shifted", ".fits");
    EXPECT_EQ(korvane_util::load_spec_fits(path_ + "shifted.fits").first,
              (std::vector<double>{0.0, 0.0, 1.0, 2.0}));
    korvane_util::pro_offset(path_, "in", 0.5, "offset", ".fits");
    EXPECT_EQ(korvane_util::load_spec_fits(path_ + "offset.fits").first,
              (std::vector<double>{1.5, 2.5, 3.5, 4.5}));
}

}  // namespace
