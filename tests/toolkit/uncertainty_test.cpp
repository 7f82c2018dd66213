// The uncertainty model against the scatter it predicts: small frames drawn many times with
// photon and read noise, corrected with masters that are drawn anew each time, sky-subtracted and
// extracted by the toolkit's own functions; and the variance of linear profile operations against
// their whole Jacobian.
#include "toolkit/uncertainty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "tests/support/python_oracle.h"
#include "toolkit/dispersion.h"
#include "toolkit/extraction.h"
#include "toolkit/fits_header.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/profile_operations.h"
#include "toolkit/sky_subtraction.h"

namespace {

using korvane_util::Image;
using korvane_util::ImageStack;

TEST(Uncertainty, MedianVarianceMatchesNumpy) {
    const std::string script =
        "import numpy as np\nrng = np.random.default_rng(3)\n"
        "for n in (2, 3, 4, 7, 20, 31):\n"
        "    print(np.median(rng.standard_normal((400000, n)), axis=1).var())\n";
    const std::vector<double> expected = korvane_test::python_values(script);
    const std::vector<std::int64_t> counts = {2, 3, 4, 7, 20, 31};
    ASSERT_EQ(expected.size(), counts.size());
    for (std::size_t k = 0; k < counts.size(); ++k)
        EXPECT_NEAR(korvane_util::median_variance(counts[k]) / expected[k], 1.0, 0.04) << counts[k];
}

// The share of one frame's noise in a master: the median or mean of a series, and a single master
// file as the mean of its NCOMBINE frames, or as one frame when its header does not say.
TEST(Uncertainty, MasterShareFollowsTheFrameCount) {
    korvane_util::FitsHeader combined;
    combined.set("NCOMBINE", std::int64_t{20});
    const korvane_util::FitsHeader silent;
    EXPECT_DOUBLE_EQ(korvane_util::master_share(0, true, combined), 0.05);
    EXPECT_DOUBLE_EQ(korvane_util::master_share(0, false, silent), 1.0);
    EXPECT_DOUBLE_EQ(korvane_util::master_share(1, true, combined), 1.0);
    EXPECT_DOUBLE_EQ(korvane_util::master_share(2, true, silent), 0.5);  // the median of 2 is their mean
    EXPECT_DOUBLE_EQ(korvane_util::master_share(4, false, silent), 0.25);
    EXPECT_LT(korvane_util::master_share(-1, true, combined), 0.0);
}

// A small night of one camera: gain 1.3 e-/ADU, read noise 6 e-, bias 300 ADU; a trace of
// 20000 e- per column on a sky of 150 e- per pixel, and a dark current of `dark` e- per pixel in the
// target's exposure as in the darks'; masters from the case's frame counts (flats of 20000 e-).
struct FrameCounts {
    std::int64_t offset = -1, dark = -1, flat = -1;  // below 0: not used
};

struct NightCase {
    std::string name;
    bool optimal = false;
    FrameCounts counts;
    double dark = 0.0;
};

void PrintTo(const NightCase& c, std::ostream* out) { *out << c.name; }

struct SmallNight {
    static constexpr std::size_t rows = 48, columns = 6;
    static constexpr double gain = 1.3, read_noise = 6.0, bias = 300.0, trace_row = 24.0;
    const NightCase& night;
    std::mt19937_64 random{11};

    double electrons(std::size_t y) const {
        const double spread = 2.0;
        const double d = (static_cast<double>(y) - trace_row) / spread;
        return 150.0 + 20000.0 / (spread * std::sqrt(2.0 * M_PI)) * std::exp(-0.5 * d * d);
    }
    double flat_response(std::size_t y, std::size_t x) const {
        return 0.9 + 0.2 * static_cast<double>((y * 7 + x * 3) % 11) / 10.0;
    }
    // One exposure in ADU of `signal` electrons per pixel.
    Image expose(const std::function<double(std::size_t, std::size_t)>& signal) {
        std::normal_distribution<double> read(0.0, read_noise);
        Image frame(rows, columns);
        for (std::size_t y = 0; y < rows; ++y)
            for (std::size_t x = 0; x < columns; ++x) {
                // Every signal here is 150 electrons or more: Poisson noise as its normal limit.
                std::normal_distribution<double> photons(signal(y, x), std::sqrt(signal(y, x)));
                const double e = signal(y, x) > 0.0 ? photons(random) : 0.0;
                frame(y, x) = (e + read(random)) / gain + bias;
            }
        return frame;
    }
    // The pixel-by-pixel median of `count` exposures of `signal` (the mean of the middle two for an
    // even count), or an empty image for a master not used.
    Image median_of(std::int64_t count, const std::function<double(std::size_t, std::size_t)>& signal) {
        if (count <= 0) return {};
        std::vector<Image> frames;
        for (std::int64_t k = 0; k < count; ++k) frames.push_back(expose(signal));
        Image out(rows, columns);
        for (std::size_t i = 0; i < out.size(); ++i) {
            std::vector<double> v;
            for (const Image& f : frames) v.push_back(f.data()[i]);
            std::sort(v.begin(), v.end());
            out.data()[i] = (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2.0;
        }
        return out;
    }
    // The preprocessed target frame (image - offset - dark, divided by the flat) and its masters.
    std::pair<ImageStack, korvane_util::Masters> corrected_frame() {
        const auto none = [](std::size_t, std::size_t) { return 0.0; };
        const auto dark_current = [&](std::size_t, std::size_t) { return night.dark; };
        const Image offset = median_of(night.counts.offset, none);
        Image dark = median_of(night.counts.dark, dark_current);
        for (std::size_t i = 0; i < dark.size(); ++i) dark.data()[i] -= offset.data()[i];
        Image flat(rows, columns, 0.0);
        const auto flats = static_cast<double>(night.counts.flat);
        for (std::int64_t k = 0; k < night.counts.flat; ++k) {
            const Image f =
                expose([&](std::size_t y, std::size_t x) { return 20000.0 * flat_response(y, x); });
            for (std::size_t i = 0; i < flat.size(); ++i)
                flat.data()[i] += (f.data()[i] - offset.data()[i]) / flats;
        }
        double mean = 0.0;
        for (double v : flat.values()) mean += v / static_cast<double>(flat.size());
        const Image raw = expose(
            [&](std::size_t y, std::size_t x) { return electrons(y) * flat_response(y, x) + night.dark; });
        ImageStack stack(rows, columns, 1);
        for (std::size_t i = 0; i < raw.size(); ++i)
            stack.values()[i] = static_cast<std::int64_t>(
                (raw.data()[i] - offset.data()[i] - (dark.empty() ? 0.0 : dark.data()[i])) / flat.data()[i] *
                mean);
        const FrameCounts& n = night.counts;
        const korvane_util::FitsHeader none_said;
        const korvane_util::MasterShares shares{korvane_util::master_share(n.offset, true, none_said),
                                                korvane_util::master_share(n.dark, true, none_said),
                                                korvane_util::master_share(n.flat, false, none_said),
                                                n.dark > 0 && n.offset >= 0};
        return {stack, {shares, flat, dark, 0.0}};
    }
};

class PredictedScatter : public testing::TestWithParam<NightCase> {};

// Predicted against measured variance of the extracted profile, column by column: every draw is
// one image of a stack that the toolkit sky-subtracts and extracts at once.
TEST_P(PredictedScatter, OfTheExtractedProfile) {
    const NightCase& c = GetParam();
    SmallNight night{c};
    constexpr std::size_t draws = 3000;
    const std::vector<double> zones = {20, 10, 10, 20};
    const std::vector<double> rows(draws, SmallNight::trace_row);
    const korvane_util::DetectorNoise camera{SmallNight::gain, SmallNight::read_noise};
    ImageStack stack(SmallNight::rows, SmallNight::columns, draws);
    korvane_util::Masters first_masters;
    for (std::size_t n = 0; n < draws; ++n) {
        auto [frame, masters] = night.corrected_frame();
        std::copy(frame.values().begin(), frame.values().end(), stack.image(n));
        if (n == 0) first_masters = masters;
    }
    const double k = c.counts.dark >= 0 ? 1.0 : 0.0;
    const korvane_util::FrameVariance v =
        korvane_util::frame_variance(korvane_util::image_as_doubles(stack, 0), first_masters, camera, k);
    korvane_util::subsky_quick(stack, rows, zones);
    const Image profiles = c.optimal ? korvane_util::extract_spec_opt_horne(stack, rows, 6, 1.0, 5.0, 2)
                                     : korvane_util::extract_spec(stack, rows, 12.0);
    const korvane_util::BandWeights band =
        c.optimal
            ? korvane_util::optimal_weights(korvane_util::image_as_doubles(stack, 0), rows[0], 6, 1.0, 5.0, 2)
            : korvane_util::box_weights(rows[0], 12.0, SmallNight::columns);
    Image total = v.independent;
    for (std::size_t i = 0; i < total.size(); ++i) total.data()[i] += v.master.data()[i];
    const std::vector<double> predicted =
        korvane_util::extraction_variance(band, total, {true, zones}, rows[0]);
    for (std::size_t x = 0; x < SmallNight::columns; ++x) {
        double sum = 0.0, sum2 = 0.0;
        for (std::size_t n = 0; n < draws; ++n) {
            sum += profiles(n, x);
            sum2 += profiles(n, x) * profiles(n, x);
        }
        const double mean = sum / draws;
        const double measured = sum2 / draws - mean * mean;
        // Three thousand draws measure a variance within about 2.6 % (one sigma).
        EXPECT_NEAR(predicted[x] / measured, 1.0, 0.09) << "column " << x;
    }
}

// Offsets, darks and flats as counts {offset, dark, flat}; a dark of 3000 e- outweighs the sky
// and the read noise, and single-frame masters bring a whole frame's noise.
INSTANTIATE_TEST_SUITE_P(Uncertainty, PredictedScatter,
                         testing::Values(NightCase{"BandSum", false, {5, -1, 3}, 0.0},
                                         NightCase{"Optimal", true, {5, -1, 3}, 0.0},
                                         NightCase{"BandSumStrongDark", false, {5, 3, 3}, 3000.0},
                                         NightCase{"SingleFrameMasters", false, {1, 1, 1}, 3000.0},
                                         NightCase{"TwoFrameMasters", false, {2, 2, 2}, 3000.0}),
                         [](const testing::TestParamInfo<NightCase>& info) { return info.param.name; });

// The variance of a linear operation: sum over inputs of the squared derivative times the
// variance, the derivatives found here one input at a time.
std::vector<double> jacobian_variance(const korvane_util::ProfileMap& map,
                                      const std::vector<double>& variance) {
    const std::vector<double> offset = map(std::vector<double>(variance.size(), 0.0));
    std::vector<double> out(offset.size(), 0.0);
    for (std::size_t i = 0; i < variance.size(); ++i) {
        std::vector<double> unit(variance.size(), 0.0);
        unit[i] = 1.0;
        const std::vector<double> column = map(unit);
        for (std::size_t j = 0; j < out.size(); ++j)
            out[j] += (column[j] - offset[j]) * (column[j] - offset[j]) * variance[i];
    }
    return out;
}

struct MapCase {
    std::string name;
    std::size_t reach;
    korvane_util::ProfileMap map;
};

class MappedVariance : public testing::TestWithParam<MapCase> {};

TEST_P(MappedVariance, MatchesTheWholeJacobian) {
    std::vector<double> variance(60);
    for (std::size_t i = 0; i < variance.size(); ++i) variance[i] = 1.0 + static_cast<double>((i * 13) % 7);
    const MapCase& c = GetParam();
    const std::vector<double> expected = jacobian_variance(c.map, variance);
    const std::vector<double> got = korvane_util::mapped_variance(c.map, variance, c.reach);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t j = 0; j < got.size(); ++j)
        EXPECT_NEAR(got[j], expected[j], 1e-9 * expected[j] + 1e-12) << j;
}

korvane_util::FitsHeader axis_header(std::size_t n, double first, double step) {
    return korvane_util::minimal_profile_header(n, first, step);
}

INSTANTIATE_TEST_SUITE_P(
    Uncertainty, MappedVariance,
    testing::Values(MapCase{"shift", 3,
                            [](const std::vector<double>& x) {
                                return korvane_util::shift_spec_one(x, axis_header(x.size(), 6500.0, 0.1),
                                                                    0.037, 0);
                            }},
                    MapCase{"binning", 5,
                            [](const std::vector<double>& x) {
                                std::vector<double> w(x.size());
                                for (std::size_t i = 0; i < w.size(); ++i)
                                    w[i] = 6500.0 + 0.1 * static_cast<double>(i);
                                korvane_util::FitsHeader h = axis_header(x.size(), 6500.0, 0.1);
                                return korvane_util::spec_binning(x, w, 3, h).values;
                            }},
                    // A divisor with samples at or below 5e-5 gives 1.0 there: an affine map.
                    MapCase{"division", 2,
                            [](const std::vector<double>& x) {
                                std::vector<double> numerator = x;
                                korvane_util::FitsHeader h = axis_header(x.size(), 6500.0, 0.1);
                                std::vector<double> divisor(40);
                                for (std::size_t i = 0; i < divisor.size(); ++i)
                                    divisor[i] = i % 9 == 4 ? 0.0 : 0.5 + 0.01 * i;
                                return korvane_util::math_spec(numerator, h, divisor,
                                                               axis_header(40, 6501.03, 0.13), 3)
                                    .values;
                            }}),
    [](const testing::TestParamInfo<MapCase>& info) { return info.param.name; });

}  // namespace
