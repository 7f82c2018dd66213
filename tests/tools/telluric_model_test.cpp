// The shipped molecular model is the generator's output, and it covers the telluric band.
#include "tools/telluric_model/telluric_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"

namespace {

// The path is fixed at build time by the KORVANE_SOURCE_DATA macro, so the test reads the model
// file kept in the source tree.
const std::string kShippedModel = std::string(KORVANE_SOURCE_DATA) + "/atmo_molecular/h2o_synthetic.fits";

TEST(TelluricModel, ShippedFileIsTheGeneratorsOutput) {
    const auto [values, header] = korvane_util::load_spec_fits(kShippedModel);
    const std::vector<double> expected = korvane_tools::water_vapour_transmission();
    ASSERT_EQ(values.size(), expected.size());
    // ASSERT stops at the first index where the file and the generator's recomputation differ by
    // more than 1e-7.
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_NEAR(values[i], expected[i], 1e-7) << i;
    const std::vector<double> w = korvane_util::get_wavelength(header);
    // The header's wavelength axis must reach at least 1 A past 6450 and 6700 at each end.
    EXPECT_LE(w.front(), 6450.0 - 1.0);
    EXPECT_GE(w.back(), 6700.0 + 1.0);
}

TEST(TelluricModel, EachLineAbsorbsAtItsWavelength) {
    const std::vector<double> t = korvane_tools::water_vapour_transmission();
    for (const auto& line : korvane_tools::kWaterLines) {
        const auto i = static_cast<std::size_t>(
            std::lround((line.wavelength - korvane_tools::kModelStart) / korvane_tools::kModelStep));
        EXPECT_NEAR(t[i], 1.0 - line.depth, 0.02) << line.wavelength;
    }
    EXPECT_NEAR(*std::max_element(t.begin(), t.end()), 1.0, 1e-12);
}

}  // namespace
