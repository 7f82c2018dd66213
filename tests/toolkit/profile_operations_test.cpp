/*
 * Unit tests for the in-memory profile operations, which take value vectors with a matching
 * wavelength axis and often a FitsHeader to update. axis_header and axis describe the same linear
 * grid as header keys and as an explicit vector, and the tests keep the two consistent. Operations
 * that change the profile's length are checked to rewrite NAXIS1, CRVAL1 and CDELT1 in the header
 * passed in. Stop paths run inside capture, which records a stop status of 1 and the printed
 * message.
 */
#include "toolkit/profile_operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/support/capture.h"
#include "toolkit/console.h"

namespace korvane_util {
namespace {

// NAXIS1 is stored as a 64-bit integer so get_int reads it back; CRPIX1 is left unset.
FitsHeader axis_header(std::size_t samples, double crval1, double cdelt1) {
    FitsHeader header;
    header.set("NAXIS1", static_cast<std::int64_t>(samples));
    header.set("CRVAL1", crval1);
    header.set("CDELT1", cdelt1);
    return header;
}

// Sample i sits at first + step * i; axis(3, 100, 1) is {100, 101, 102}.
std::vector<double> axis(std::size_t samples, double first, double step) {
    std::vector<double> wavelengths(samples);
    for (std::size_t i = 0; i < samples; ++i) wavelengths[i] = first + step * i;
    return wavelengths;
}

using korvane_test::capture;
using korvane_test::Captured;

TEST(MathSpec, ProfileDividedByItselfIsOneAndLosesItsLastSample) {
    std::vector<double> a = {3.0, 5.0, 8.0, 13.0, 21.0};
    const std::vector<double> b = a;
    FitsHeader header_a = axis_header(5, 6000.0, 2.0);
    const FitsHeader header_b = header_a;
    // Flag 3 divides A by B sample by sample.
    const SpectrumProfile result = math_spec(a, header_a, b, header_b, 3);
    EXPECT_EQ(result.values, (std::vector<double>{1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ(result.wavelengths, (std::vector<double>{6000.0, 6002.0, 6004.0, 6006.0}));
    EXPECT_EQ(header_a.get_int("NAXIS1"), 4);
    EXPECT_EQ(header_a.get_real("CRVAL1"), 6000.0);
    EXPECT_EQ(header_a.get_real("CDELT1"), 2.0);
    // A itself is overwritten with the full-length result, while the returned profile and the
    // header lose the last sample.
    EXPECT_EQ(a, (std::vector<double>(5, 1.0)));  // A holds the untrimmed result
}

TEST(MathSpec, KeepsTheFirstRunInsideTheOtherProfile) {
    // B covers 6003 .. 6011 A on its own grid; A runs 6000 .. 6018 by 2.
    std::vector<double> a(10, 4.0);
    const std::vector<double> b = {2.0, 2.0, 2.0, 2.0, 2.0};
    FitsHeader header_a = axis_header(10, 6000.0, 2.0);
    // A runs 6000 to 6018 by 2 and B 6003 to 6011; only A's samples at 6004 to 6010 lie inside B,
    // and flag 2 gives 4 * 2 = 8.
    const SpectrumProfile result = math_spec(a, header_a, b, axis_header(5, 6003.0, 2.0), 2);
    EXPECT_EQ(result.values, (std::vector<double>{8.0, 8.0, 8.0, 8.0}));  // 6004 .. 6010
    EXPECT_EQ(result.wavelengths.front(), 6004.0);
    EXPECT_EQ(header_a.get_real("CRVAL1"), 6004.0);
    EXPECT_EQ(header_a.get_int("NAXIS1"), 4);
    // A's samples outside the common range are marked with kGapMarker.
    EXPECT_EQ(a[0], kGapMarker);
    EXPECT_EQ(a[9], kGapMarker);
}

struct OperationCase {
    int flag;
    double b;
    double expected;  // for A = 3.0
};

class MathSpecOperation : public ::testing::TestWithParam<OperationCase> {};

TEST_P(MathSpecOperation, CombinesSampleBySample) {
    const OperationCase c = GetParam();
    std::vector<double> a(4, 3.0);
    const std::vector<double> b(6, c.b);
    FitsHeader header_a = axis_header(4, 5000.0, 1.0);
    // B spans 4999 to 5004 and covers all four A samples, yet one sample is dropped as in the
    // division case, leaving 3.
    const SpectrumProfile result = math_spec(a, header_a, b, axis_header(6, 4999.0, 1.0), c.flag);
    ASSERT_EQ(result.values.size(), 3u);
    for (double v : result.values) EXPECT_DOUBLE_EQ(v, c.expected);
}

// Flags 0 to 3 give 3 + 2, 3 - 2, 3 * 2 and 3 / 2; a divisor of 0.00001 yields 1, and flag 7
// yields the quotient 3 / 4.
INSTANTIATE_TEST_SUITE_P(Flags, MathSpecOperation,
                         ::testing::Values(OperationCase{0, 2.0, 5.0}, OperationCase{1, 2.0, 1.0},
                                           OperationCase{2, 2.0, 6.0}, OperationCase{3, 2.0, 1.5},
                                           OperationCase{3, -0.5, -6.0}, OperationCase{3, 0.00001, 1.0},
                                           OperationCase{7, 4.0, 0.75}));

TEST(MathSpec, DisjointProfilesStop) {
    std::vector<double> a(4, 1.0);
    const std::vector<double> b(4, 1.0);
    FitsHeader header_a = axis_header(4, 5000.0, 1.0);
    // 5000 to 5003 against 7000 to 7003 share no wavelength, so the call stops.
    const Captured stopped = capture([&] { math_spec(a, header_a, b, axis_header(4, 7000.0, 1.0), 3); });
    EXPECT_EQ(stopped.stop_status, 1);
    EXPECT_EQ(stopped.output, "ERROR: The two profiles have no wavelength range in common.\nEnd.\n");
}

TEST(SpecNorm, DividesByTheZoneMean) {
    const std::vector<double> values = {1.0, 2.0, 2.0, 2.0, 6.0, 8.0};
    // The zone mean is 2, so every sample is halved.
    const std::vector<double> normalised = spec_norm(values, axis(6, 100.0, 1.0), 101.2, 103.9);
    EXPECT_EQ(normalised, (std::vector<double>{0.5, 1.0, 1.0, 1.0, 3.0, 4.0}));
}

TEST(SpecNorm, EmptyOrZeroZoneStops) {
    const std::vector<double> values = {1.0, 0.0, 0.0, 2.0};
    const std::vector<double> wavelengths = axis(4, 100.0, 1.0);
    // A reversed zone holds no sample; the message prints both ends as given.
    const Captured reversed = capture([&] { spec_norm(values, wavelengths, 103.0, 101.0); });
    EXPECT_EQ(reversed.stop_status, 1);
    EXPECT_EQ(reversed.output, "ERROR: Normalisation zone 103 - 101 A holds no sample.\nEnd.\n");
    // In forward order the zone covers the zero samples and still stops.
    EXPECT_EQ(capture([&] { spec_norm(values, wavelengths, 101.0, 103.0); }).stop_status, 1);
}

TEST(Planck, PeakAtWienWavelengthFor5800K) {
    const std::vector<double> wavelengths = axis(3001, 4000.0, 1.0);
    const std::vector<double> ones(wavelengths.size(), 1.0);
    // Factors are scaled so the largest is exactly 1; by Wien's law the peak for 5800 K lies near
    // 4996 A.
    const std::vector<double> factors = mult_planck(ones, wavelengths, 5800.0);
    const auto peak = std::max_element(factors.begin(), factors.end()) - factors.begin();
    EXPECT_EQ(factors[peak], 1.0);
    EXPECT_NEAR(wavelengths[peak], 4996.0, 1.0);
    EXPECT_LT(factors.front(), 1.0);
    // Dividing by the same factors recovers ones to 1e-12, so the two functions are inverses on
    // one grid.
    const std::vector<double> divided = div_planck(factors, wavelengths, 5800.0);
    for (double v : divided) EXPECT_NEAR(v, 1.0, 1e-12);
    // A temperature of 0 stops.
    EXPECT_EQ(capture([&] { mult_planck(ones, wavelengths, 0.0); }).stop_status, 1);
}

struct CropCase {
    double w1, w2;
    std::size_t first, count;
};

class SpecCrop : public ::testing::TestWithParam<CropCase> {};

// Keeps from the sample nearest the lower end up to, but not including, the one nearest the upper
// end: 6002.2 and 6006.6 give samples 2 to 6, five in all, in either order.
TEST_P(SpecCrop, KeepsNearestFirstToBeforeNearestLast) {
    const CropCase c = GetParam();
    const std::vector<double> wavelengths = axis(10, 6000.0, 1.0);
    std::vector<double> values(10);
    for (std::size_t i = 0; i < 10; ++i) values[i] = 10.0 * i;
    FitsHeader header = axis_header(10, 6000.0, 1.0);
    const SpectrumProfile cut = spec_crop(values, wavelengths, c.w1, c.w2, header);
    ASSERT_EQ(cut.values.size(), c.count);
    EXPECT_EQ(cut.values.front(), 10.0 * c.first);
    EXPECT_EQ(cut.wavelengths.front(), wavelengths[c.first]);
    EXPECT_EQ(header.get_int("NAXIS1"), static_cast<std::int64_t>(c.count));
    EXPECT_EQ(header.get_real("CRVAL1"), wavelengths[c.first]);
}

// Ends beyond the profile clamp to samples 0 and 9, keeping 0 to 8; 6003 to 9000 keeps 3 to 8.
INSTANTIATE_TEST_SUITE_P(Zones, SpecCrop,
                         ::testing::Values(CropCase{6002.2, 6006.6, 2, 5}, CropCase{6006.6, 6002.2, 2, 5},
                                           CropCase{5000.0, 9000.0, 0, 9}, CropCase{6003.0, 9000.0, 3, 6}));

TEST(SpecBinning, TenSamplesByTwoGiveThreeBins) {
    const std::vector<double> values = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19};
    FitsHeader header = axis_header(10, 6000.0, 0.5);
    const SpectrumProfile binned = spec_binning(values, axis(10, 6000.0, 0.5), 2, header);
    // Each bin averages its values and wavelengths: (1 + 3) / 2 = 2 at 6000.25, and CDELT1 grows
    // to 0.5 * 2.
    EXPECT_EQ(binned.values, (std::vector<double>{2.0, 6.0, 10.0}));
    EXPECT_EQ(binned.wavelengths, (std::vector<double>{6000.25, 6001.25, 6002.25}));
    EXPECT_EQ(header.get_int("NAXIS1"), 3);
    EXPECT_EQ(header.get_real("CRVAL1"), 6000.25);
    EXPECT_EQ(header.get_real("CDELT1"), 1.0);
}

// The last four samples never enter a bin: (100 - 4) / 3 = 32 bins, just as (10 - 4) / 2 = 3
// above.
TEST(SpecBinning, HundredByThreeDropsTheLastFourSamples) {
    FitsHeader header = axis_header(100, 0.0, 1.0);
    const std::vector<double> values(100, 2.0);
    const SpectrumProfile binned = spec_binning(values, axis(100, 0.0, 1.0), 3, header);
    ASSERT_EQ(binned.values.size(), 32u);
    EXPECT_EQ(binned.wavelengths.back(), 94.0);  // samples 93 .. 95
    // Factors of 40 and 0 both stop.
    EXPECT_EQ(capture([&] { spec_binning(values, axis(100, 0.0, 1.0), 40, header); }).stop_status, 1);
    EXPECT_EQ(capture([&] { spec_binning(values, axis(100, 0.0, 1.0), 0, header); }).stop_status, 1);
}

// A flat profile of 1 with a bump of 5 on samples [from, to].
std::vector<double> bumped(std::size_t samples,
                           std::initializer_list<std::pair<std::size_t, std::size_t>> bumps) {
    // Bump ranges are inclusive at both ends.
    std::vector<double> values(samples, 1.0);
    for (auto [from, to] : bumps)
        for (std::size_t i = from; i <= to; ++i) values[i] = 5.0;
    return values;
}

TEST(CleanSpec, ReplacesTheZoneByTheLineBetweenItsInnerAnchors) {
    const std::vector<double> wavelengths = axis(30, 5000.0, 1.0);
    std::vector<double> values(30);
    for (std::size_t i = 0; i < 30; ++i) values[i] = 100.0 + 2.0 * i + (i >= 12 && i <= 16 ? 50.0 : 0.0);
    values[10] = 150.0;  // the l + 1 anchor keeps its value: the line runs from it
    const std::vector<double> centres = {5014.0}, widths = {10.0};
    const std::vector<double> before = values;
    // The zone 5009 to 5019 A gives l = 9 and r = 19; samples 11 to 17 are replaced by the line
    // from sample 10 to sample 18, and both anchors keep their values.
    clean_spec(values, wavelengths, centres, widths);  // l = 9, r = 19
    for (std::size_t i = 0; i < 30; ++i) {
        if (i < 11 || i > 17) {
            EXPECT_EQ(values[i], before[i]) << i;
        }
    }
    for (std::size_t i = 11; i <= 17; ++i) {
        // Sample 10 is 150 and sample 18 is 136, so sample 14 becomes 150 - 14 * 4 / 8 = 143.
        const double expected = 150.0 + (before[18] - 150.0) * (i - 10.0) / 8.0;
        EXPECT_DOUBLE_EQ(values[i], expected) << i;
    }
}

TEST(CleanSpec, SkipsZonesBeyondTheProfileAndNarrowZones) {
    const std::vector<double> wavelengths = axis(30, 5000.0, 1.0);
    std::vector<double> values = bumped(30, {{1, 3}, {14, 15}, {26, 28}});
    const std::vector<double> before = values;
    // The first zone starts before 5000 A and the last ends past 5029 A; the middle one is too
    // narrow to hold a sample between its anchors.
    const std::vector<double> centres = {5001.0, 5014.5, 5027.0}, widths = {4.0, 3.0, 6.0};
    clean_spec(values, wavelengths, centres, widths);
    EXPECT_EQ(values, before);
}

TEST(CleanNeon, CleansOnlyTheLinesInsideTheProfile) {
    // 6500 .. 6700 A by 0.5; a bump at each neon line in range and one at 6560 A, not a neon line.
    const std::vector<double> wavelengths = axis(401, 6500.0, 0.5);
    std::vector<double> values(401, 1.0);
    const std::vector<double> inside = {6506.528, 6532.882, 6598.953, 6678.276};
    for (double w : inside) values[nearest_index(wavelengths, w)] = 9.0;
    values[nearest_index(wavelengths, 6560.0)] = 9.0;
    clean_neon(values, wavelengths, 20.0);  // reaches before the first sample at 6506.528 A
    for (double w : inside) EXPECT_EQ(values[nearest_index(wavelengths, w)], 1.0) << w;
    EXPECT_EQ(values[nearest_index(wavelengths, 6560.0)], 9.0);
}

TEST(ExpandProfile, ScalesRowsToTopWithATwoSampleBorder) {
    const std::vector<double> values = {1, 2, 4, 8, 4, 2, 1};
    // Each column is scaled so the peak 8 maps to 255; two rows and two columns on every side are
    // zero.
    const Image image = expand_profile(values, 6, 255.0);
    ASSERT_EQ(image.rows(), 6u);
    ASSERT_EQ(image.columns(), 7u);
    for (std::size_t row = 0; row < 6; ++row)
        for (std::size_t column = 0; column < 7; ++column) {
            const bool border = row < 2 || row > 3 || column < 2 || column > 4;
            EXPECT_EQ(image(row, column), border ? 0.0 : values[column] * 255.0 / 8.0);
        }
    const std::vector<double> zeros(7, 0.0);
    // An all-zero profile gives an all-zero image of 6 * 7 samples.
    EXPECT_EQ(expand_profile(zeros, 6, 255.0).values(), std::vector<double>(42, 0.0));
}

TEST(ComputeSnr, BandOutsideTheProfileIsNotValid) {
    const std::vector<double> wavelengths = axis(50, 6000.0, 1.0);
    const std::vector<double> values(50, 3.0);
    // Valid only when the whole band lies on the 6000 to 6049 A profile and holds more than one
    // sample.
    EXPECT_FALSE(compute_SNR(values, wavelengths, 5990.0, 6010.0).valid);
    EXPECT_FALSE(compute_SNR(values, wavelengths, 6010.0, 6050.0).valid);
    EXPECT_TRUE(compute_SNR(values, wavelengths, 6030.0, 6010.0).valid);   // swapped band
    EXPECT_FALSE(compute_SNR(values, wavelengths, 6010.0, 6010.5).valid);  // a single sample
}

}  // namespace
}  // namespace korvane_util
