// The wavelength scale where an observer looks: on a bright star of a high-resolution lamp night
// (mode 0, the lamp lines marked by the observer), narrow lines of known wavelength that no fit is
// given are measured in the final profile against their true wavelengths. Forty exposures, sixty
// flats and ten lamp frames (the simulator's validation night; the test night's own options would
// otherwise ask for two targets) keep the measurement's noise near a thousandth of a column per
// line, well below what the test bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "tests/support/simulated_night.h"

namespace {

using korvane_test::Night;

TEST(WholeChainWavelength, ValidationLinesOfALampNightLieWhereTheyShould) {
    const Night night("hr-lamp", 480, 1800, "--validation-lines 24 --targets 40 --flats 60 --lamps 10");
    std::vector<std::string> results;
    const korvane_test::Captured run = night.run(night.configuration("hr-lamp-lines"), &results);
    ASSERT_FALSE(run.stop_status.has_value()) << run.output;
    ASSERT_FALSE(results.empty()) << run.output;

    const std::vector<double> errors = night.validation_line_errors(results[0]);
    ASSERT_EQ(errors.size(), 24u);
    const double mean = std::accumulate(errors.begin(), errors.end(), 0.0) / errors.size();
    const double rms =
        std::sqrt(std::inner_product(errors.begin(), errors.end(), errors.begin(), 0.0) / errors.size());
    const double largest = std::abs(*std::max_element(
        errors.begin(), errors.end(), [](double a, double b) { return std::abs(a) < std::abs(b); }));
    std::printf("whole chain: validation lines RMS %.4f, mean %+.4f, largest %.4f columns\n", rms, mean,
                largest);
    EXPECT_LT(rms, 0.005);
    EXPECT_LT(largest, 0.015);
}

}  // namespace
