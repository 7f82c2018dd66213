// Gain and read-out noise from checkerboard offsets and flats of known means and deviations.
#include "toolkit/detector_noise.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/capture.h"
#include "tests/support/temp_dir.h"
#include "toolkit/console.h"
#include "toolkit/fits_files.h"

namespace {

// mean + sign x half, the sign alternating as a checkerboard (second image: the opposite sign),
// so the difference of the pair has the population deviation 2 x half.
void write_pair(const korvane_test::TempDir& dir, const std::string& name, double mean, double half) {
    for (int k = 1; k <= 2; ++k) {
        korvane_util::Image image(6, 8);
        for (std::size_t r = 0; r < 6; ++r)
            for (std::size_t c = 0; c < 8; ++c) image(r, c) = mean + ((r + c + k) % 2 ? half : -half);
        korvane_util::save_fits_image(dir.file(name + std::to_string(k)), image, {}, ".fits");
    }
}

TEST(DetectorNoise, GainAndReadOutNoiseFromMeansAndDeviations) {
    korvane_test::TempDir dir;
    write_pair(dir, "bias", 500.0, 235.0);    // sigma 470
    write_pair(dir, "flat", 10000.0, 240.0);  // sigma 480: 480^2 - 470^2 = 9500
    const auto noise =
        korvane_util::compute_noise(dir.path() + "/", "bias", 2, "flat", 3, 2, 1, 6, 5, ".fits");
    EXPECT_DOUBLE_EQ(noise.gain, 2.0);
    EXPECT_DOUBLE_EQ(noise.read_out_noise, 2.0 * 470.0 / std::sqrt(2.0));
}

TEST(DetectorNoise, TooFewImagesOrAnAreaOutsideStop) {
    korvane_test::TempDir dir;
    write_pair(dir, "bias", 500.0, 5.0);
    write_pair(dir, "flat", 900.0, 50.0);
    struct Case {
        std::int64_t offsets, flats;
        int x2;
        std::string message;
    };
    const std::vector<Case> cases = {
        {1, 2, 4, "ERROR: minimum offset images number is 2 for compute the detector noise.\nEnd.\n"},
        {2, 1, 4, "ERROR: minimum flat-field images number is 2 for compute the detector noise.\nEnd.\n"},
        {2, 2, 9,
         "ERROR: the noise area [0, 0, 9, 4] is not inside the image " + dir.file("bias1.fits") +
             ".\nEnd.\n"},
    };
    for (const auto& c : cases) {
        const korvane_test::Captured run = korvane_test::capture([&] {
            EXPECT_THROW(korvane_util::compute_noise(dir.path() + "/", "bias", c.offsets, "flat", c.flats, 0,
                                                     0, c.x2, 4, ".fits"),
                         korvane_util::Stop);
        });
        EXPECT_EQ(run.output, c.message);
    }
}

}  // namespace
