// A whole preprocessing run on random series (even and odd counts, exposure-scaled dark, mean flat) against
// the same steps written with astropy and numpy over the files themselves.
#include <gtest/gtest.h>

#include <random>

#include "tests/support/capture.h"
#include "tests/support/python_oracle.h"
#include "tests/support/temp_dir.h"
#include "toolkit/fits_files.h"
#include "toolkit/preprocessing.h"

namespace {

// The reference takes the offset as the pixelwise median of the four biases and the dark as the
// median of the three darks minus the offset. The dark is scaled to each frame's exposure divided
// by the last dark's exposure. The corrected flats are averaged, and their mean m is taken before
// zero pixels become 1. Each star is divided by the flat, multiplied by m and truncated to int64.
// The test prepends `path`.
const char* reference = R"(
import numpy as np
from astropy.io import fits
def load(name):
    with fits.open(path + name + '.fits') as f:
        return f[0].data.astype(np.float64), f[0].header
def exposure(h):
    return h['EXPOSURE'] if 'EXPOSURE' in h else h['EXPTIME']
offset = np.median([load('bias%d' % i)[0] for i in range(1, 5)], axis=0)
darks = [load('dark%d' % i) for i in range(1, 4)]
dark = np.median([d for d, h in darks], axis=0) - offset
dark_exposure = exposure(darks[-1][1])
flats = []
for i in range(1, 3):
    f, h = load('flat%d' % i)
    flats.append(f - offset - exposure(h) / dark_exposure * dark)
flat = np.mean(flats, axis=0)
m = flat.mean()
flat[flat == 0] = 1
for i in range(1, 3):
    t, h = load('star%d' % i)
    t = (t - offset - exposure(h) / dark_exposure * dark) / flat * m
    print(*t.astype(np.int64).ravel())
)";

TEST(PreprocessingOracle, WholeRunAgreesWithNumpy) {
    korvane_test::TempDir dir;
    std::mt19937 generator(41);
    std::normal_distribution<double> noise(0.0, 30.0);
    // Writes a 4×7 image of rounded noisy values. The exposure goes under EXPTIME above 15 s and
    // under EXPOSURE otherwise, so the 20 s darks exercise one keyword and the biases, flats and
    // stars the other.
    const auto write = [&](const std::string& name, double level, double exposure) {
        korvane_util::Image image(4, 7);
        for (double& v : image.values()) v = std::round(level + noise(generator));
        korvane_util::FitsHeader header;
        header.set(exposure > 15.0 ? "EXPTIME" : "EXPOSURE", exposure);
        korvane_util::save_fits_image(dir.file(name), image, header, ".fits");
    };
    // The frame counts match the numbers given in the request below.
    for (int i = 1; i <= 4; ++i) write("bias" + std::to_string(i), 300.0, 0.0);
    for (int i = 1; i <= 3; ++i) write("dark" + std::to_string(i), 700.0, 20.0);
    write("flat1", 5000.0, 2.0);
    write("flat2", 9000.0, 3.0);
    write("star1", 2500.0, 5.0);
    write("star2", 2600.0, 7.5);
    korvane_util::PreprocessingRequest request;
    request.path = dir.path() + "/";
    request.raw_name = "star";
    request.raw_number = 2;
    request.offset_name = "bias";
    request.offset_number = 4;
    request.dark_name = "dark";
    request.dark_number = 3;
    request.flat_name = "flat";
    request.flat_number = 2;
    request.fits_ext = ".fits";
    korvane_util::PreprocessingResult result;
    // capture keeps the run's printing off the terminal. If a korvane_util::Stop ends the run,
    // result stays default-constructed and the comparisons below fail.
    korvane_test::capture([&] { result = korvane_util::preprocessing(request); });
    const auto expected = korvane_test::python_values("path = '" + request.path + "'\n" + reference);
    // Exact equality is expected, since the reference prints values truncated to integers.
    EXPECT_EQ(std::vector<double>(result.stack.values().begin(), result.stack.values().end()), expected);
    // 0.25 is the first star frame's 5 s exposure over the darks' 20 s.
    EXPECT_EQ(result.dark_coefficient, 0.25);
}

}  // namespace
