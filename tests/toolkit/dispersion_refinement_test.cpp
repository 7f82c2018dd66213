// The lamp-free refinements of the dispersion on synthetic stars: a hot star with broad Balmer
// lines on a sloped continuum, and a cool star with many narrow lines, both recorded through a
// curved law with a line spread function of 1.2 columns, from starting laws several columns off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "toolkit/balmer_refinement.h"
#include "toolkit/correlation_refinement.h"
#include "toolkit/line_identification.h"
#include "toolkit/numeric/fitting.h"
#include "toolkit/reference_columns.h"

namespace {

using korvane_util::polyval;

constexpr std::size_t kColumns = 2000;
constexpr double kLsf = 1.2;  // columns

// 3700 to 7400 A over the detector, with the curvature of the simulated low-resolution optics.
const std::vector<double> kTrueLaw = {-1.85e-9, 3.3e-5, 1.8, 3700.0};

struct Reference {
    std::vector<double> wavelengths;
    std::vector<double> values;
};

// A Balmer line with Lorentzian wings, depth 0.7, width growing towards the red.
double balmer_depth(double w, double line) {
    const double core = 0.004 * line;
    return 0.7 / (1.0 + std::pow((w - line) / core, 2));
}

Reference hot_star() {
    Reference r;
    for (double w = 3600.0; w < 7600.0; w += 0.25) {
        double v = 1.0;
        for (double line : korvane_util::kBalmerIdentificationLines) v *= 1.0 - balmer_depth(w, line);
        r.wavelengths.push_back(w);
        r.values.push_back(v * std::pow(w / 5000.0, -2.0));
    }
    return r;
}

Reference cool_star() {
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> place(3600.0, 7600.0), depth(0.05, 0.6), width(0.4, 1.5);
    std::vector<double> centres, depths, widths;
    for (int k = 0; k < 900; ++k)
        centres.push_back(place(generator)), depths.push_back(depth(generator)),
            widths.push_back(width(generator));
    Reference r;
    for (double w = 3600.0; w < 7600.0; w += 0.25) r.wavelengths.push_back(w), r.values.push_back(1.0);
    for (std::size_t k = 0; k < centres.size(); ++k) {
        const auto first = static_cast<std::size_t>(std::max(0.0, (centres[k] - 3600.0 - 8.0) / 0.25));
        for (std::size_t i = first; i < r.values.size() && r.wavelengths[i] < centres[k] + 8.0; ++i)
            r.values[i] *=
                1.0 - depths[k] * std::exp(-0.5 * std::pow((r.wavelengths[i] - centres[k]) / widths[k], 2));
    }
    return r;
}

// The star as the detector records it through the true law: a response sloping by a factor of
// three over the detector, `level` electrons per column and photon noise (none with snr 0).
std::vector<double> observe(const Reference& star, unsigned seed, bool noise = true, double level = 4e4) {
    std::vector<double> o =
        korvane_util::reference_on_columns(star.wavelengths, star.values, kTrueLaw, kColumns, kLsf);
    std::mt19937 generator(seed);
    std::normal_distribution<double> normal;
    for (std::size_t x = 0; x < kColumns; ++x) {
        o[x] *= level * (0.5 + 1.5 * static_cast<double>(x) / kColumns);
        if (noise) o[x] += std::sqrt(o[x]) * normal(generator);
    }
    return o;
}

// The noise of a column is that of its photons: the square root of its noiseless value.
TEST(ProfileNoise, FindsThePhotonNoiseUnderTheLines) {
    for (const Reference& star : {hot_star(), cool_star()}) {
        const std::vector<double> noiseless = observe(star, 0, false, 1000.0);
        const std::vector<double> profile = observe(star, 4, true, 1000.0);
        const std::vector<double> model =
            korvane_util::reference_on_columns(star.wavelengths, star.values, kTrueLaw, kColumns, kLsf);
        const std::vector<double> noise = korvane_util::profile_noise(profile, model);
        ASSERT_EQ(noise.size(), kColumns);
        // A median over 51 columns scatters by about a fifth; the whole profile's ratio is tighter.
        std::vector<double> ratio;
        for (std::size_t x = 0; x < kColumns; ++x) ratio.push_back(noise[x] / std::sqrt(noiseless[x]));
        for (std::size_t x = 100; x < kColumns; x += 300) EXPECT_NEAR(ratio[x], 1.0, 0.4) << x;
        std::nth_element(ratio.begin(), ratio.begin() + kColumns / 2, ratio.end());
        EXPECT_NEAR(ratio[kColumns / 2], 1.0, 0.15);
    }
}

// RMS over columns 60 to N - 60 of the distance to the true law, in columns.
double column_rms(const std::vector<double>& law) {
    double sum = 0.0;
    for (std::size_t x = 60; x <= kColumns - 60; ++x) {
        const double c = static_cast<double>(x);
        const double step = polyval(kTrueLaw, c + 0.5) - polyval(kTrueLaw, c - 0.5);
        sum += std::pow((polyval(law, c) - polyval(kTrueLaw, c)) / step, 2);
    }
    return std::sqrt(sum / static_cast<double>(kColumns - 119));
}

// The true law with an error of `offset` columns at the blue end growing by `tilt` columns
// towards the red, refitted as a polynomial of `degree`.
std::vector<double> wrong_law(double offset, double tilt, int degree) {
    std::vector<double> x, w;
    for (std::size_t c = 0; c < kColumns; c += 10) {
        const double column = static_cast<double>(c);
        const double error = offset + tilt * column / kColumns;
        x.push_back(column);
        w.push_back(polyval(kTrueLaw, column - error));
    }
    return korvane_util::polyfit(x, w, degree);
}

TEST(ParabolaVertex, FindsTheTopOfASampledParabola) {
    const auto y = [](double x) { return 3.0 - 2.0 * (x - 0.3) * (x - 0.3); };
    EXPECT_NEAR(korvane_util::parabola_vertex(y(-1), y(0), y(1)), 0.3, 1e-12);
    EXPECT_EQ(korvane_util::parabola_vertex(1.0, 2.0, 3.0), 0.0);
}

// A Gaussian line of sigma 2 A seen through a straight law of 2 A per column with a line spread
// function of 1.5 columns: centred on its column, its equivalent width kept, and its variance the
// sum of the line's (1 column squared), the spread function's and a column's (1/12).
TEST(ReferenceOnColumns, BroadensAndIntegratesALineAsTheDetectorDoes) {
    std::vector<double> w, v;
    for (double x = 4300.0; x <= 6000.0; x += 0.25)
        w.push_back(x), v.push_back(1.0 - 0.5 * std::exp(-0.5 * std::pow((x - 5000.3) / 2.0, 2)));
    const std::vector<double> law = {2.0, 4200.0};
    const std::vector<double> seen = korvane_util::reference_on_columns(w, v, law, 700, 1.5);
    double area = 0.0, first = 0.0, second = 0.0;
    for (std::size_t x = 300; x < 500; ++x) {
        const double depth = 1.0 - seen[x], c = static_cast<double>(x);
        area += depth, first += depth * c, second += depth * c * c;
    }
    const double centre = first / area;
    EXPECT_NEAR(centre, 400.15, 0.005);
    EXPECT_NEAR(area * 2.0, 0.5 * 2.0 * std::sqrt(2.0 * M_PI), 1e-3);
    EXPECT_NEAR(second / area - centre * centre, 1.0 + 1.5 * 1.5 + 1.0 / 12.0, 0.01);
    // The columns whose light would come from below 4300 A have no value.
    EXPECT_TRUE(std::isnan(seen[0]));
    EXPECT_FALSE(std::isnan(seen[100]));
}

TEST(ColumnOfWavelength, InvertsTheLawAndRefusesWavelengthsOffTheDetector) {
    const std::optional<double> column = korvane_util::column_of_wavelength(kTrueLaw, 5000.0, kColumns);
    ASSERT_TRUE(column);
    EXPECT_NEAR(polyval(kTrueLaw, *column), 5000.0, 1e-8);
    EXPECT_FALSE(korvane_util::column_of_wavelength(kTrueLaw, 3000.0, kColumns));
    EXPECT_FALSE(korvane_util::column_of_wavelength(kTrueLaw, 8000.0, kColumns));
}

TEST(LawChange, IsTheRmsDistanceInColumns) {
    const std::vector<double> law = {2.0, 4000.0}, moved = {2.0, 4001.0}, turned = {2.02, 4000.0};
    EXPECT_DOUBLE_EQ(korvane_util::law_change(law, moved, 1000), 0.5);
    EXPECT_EQ(korvane_util::law_change(law, law, 1000), 0.0);
    // 0.02 x column A apart, 2.02 A per column: x / 101 columns at column x.
    EXPECT_NEAR(korvane_util::law_change(law, turned, 1000), std::sqrt(999.0 * 1999.0 / 6.0) / 101.0, 1e-9);
}

// A line at 100 A on the law lambda = x as the template, and the same through lambda = x - 1.37
// on a sloped continuum as the profile: the line sits 1.37 columns further.
TEST(TemplateShift, FindsALineOnASlopedContinuumToAHundredthOfAColumn) {
    std::vector<double> w, v;
    for (double x = -20.0; x <= 220.0; x += 0.05)
        w.push_back(x), v.push_back(1.0 - 0.6 / (1.0 + (x - 100.0) * (x - 100.0) / 36.0));
    const korvane_util::ColumnReference templ(w, v, std::vector<double>{1.0, 0.0}, 200, 0.0);
    std::vector<double> profile =
        korvane_util::reference_on_columns(w, v, std::vector<double>{1.0, -1.37}, 200, 0.0);
    for (std::size_t x = 0; x < profile.size(); ++x) profile[x] *= 2.0 + 0.01 * static_cast<double>(x);
    const std::optional<double> shift = korvane_util::template_shift(profile, templ, 100.0, 30.0, 5.0);
    ASSERT_TRUE(shift);
    EXPECT_NEAR(*shift, 1.37, 0.01);
    EXPECT_FALSE(korvane_util::template_shift(profile, templ, 100.0, 30.0, 1.0))
        << "best shift off the search";
}

TEST(CorrelationShift, MeasuresASubColumnShiftAndRefusesWeakOrAmbiguousPeaks) {
    const auto lines = [](double c) {
        double v = 0.0;
        for (double centre = 20.0; centre < 500.0; centre += 23.0 + 11.0 * std::sin(centre))
            v -= std::exp(-0.5 * std::pow((c - centre) / 1.5, 2));
        return v;
    };
    const auto periodic = [](double c) { return std::sin(c * 2.0 * M_PI / 8.0); };
    const std::vector<bool> usable(500, true);
    std::vector<double> observed(500), waves(500), noise(500);
    std::mt19937 generator(3);
    std::normal_distribution<double> normal;
    for (std::size_t x = 0; x < 500; ++x) {
        observed[x] = lines(static_cast<double>(x) - 2.3);
        waves[x] = periodic(static_cast<double>(x));
        noise[x] = normal(generator);
    }
    const std::optional<double> shift = korvane_util::correlation_shift(observed, lines, usable, 10);
    ASSERT_TRUE(shift);
    EXPECT_NEAR(*shift, 2.3, 0.02);
    EXPECT_FALSE(korvane_util::correlation_shift(waves, periodic, usable, 20)) << "ambiguous";
    EXPECT_FALSE(korvane_util::correlation_shift(noise, lines, usable, 10)) << "weak";
}

// Starting from the law of degree 2 through the four blue lines that the identification finds,
// each a few tenths of a column off as the parabola centres are, which misses H-alpha by several
// columns.
TEST(BalmerRefinement, MeasuresEveryLineAndReachesTheTrueLaw) {
    const Reference star = hot_star();
    const std::vector<double> profile = observe(star, 5);
    const std::vector<double> blue = {3970.07, 4101.74, 4340.47, 4861.33}, errors = {0.4, -0.3, 0.2, -0.4};
    std::vector<double> found;
    for (std::size_t k = 0; k < blue.size(); ++k)
        found.push_back(*korvane_util::column_of_wavelength(kTrueLaw, blue[k], kColumns) + errors[k]);
    const std::vector<double> start = korvane_util::polyfit(found, blue, 2);
    const korvane_util::RefinedDispersion refined =
        korvane_util::refine_balmer_solution(profile, star.wavelengths, star.values, start, found, 3);
    ASSERT_TRUE(refined.abandoned.empty()) << refined.abandoned;
    EXPECT_TRUE(refined.settled);
    ASSERT_FALSE(refined.passes.empty());
    EXPECT_EQ(refined.passes.back().used, 8u);
    EXPECT_NEAR(refined.lsf_sigma, kLsf, 0.3);
    std::printf("Balmer refinement: %.3f -> %.4f columns RMS in %zu passes\n", column_rms(start),
                column_rms(refined.coefficients), refined.passes.size());
    EXPECT_GT(column_rms(start), 2.0);
    EXPECT_LT(column_rms(refined.coefficients), 0.05);
}

TEST(BalmerRefinement, TooFewLinesAreAbandoned) {
    const Reference star = hot_star();
    const std::vector<double> profile = observe(star, 5);
    // Only the columns of H-beta to H-alpha carry the profile; the blue lines fall off its end.
    const std::vector<double> red(profile.begin() + 600, profile.end());
    std::vector<double> x, w;
    for (double c = 0.0; c < 1400.0; c += 10.0) x.push_back(c), w.push_back(polyval(kTrueLaw, c + 600.0));
    const std::vector<double> law = korvane_util::polyfit(x, w, 3);
    const korvane_util::RefinedDispersion refined =
        korvane_util::refine_balmer_solution(red, star.wavelengths, star.values, law, {}, 2);
    EXPECT_TRUE(refined.coefficients.empty());
    EXPECT_EQ(refined.abandoned,
              "only 2 Balmer lines could be measured, 4 are needed for a polynomial of degree 2");
}

TEST(CorrelationRefinement, ReachesTheTrueLawFromAWholeSampleSolution) {
    const Reference star = cool_star();
    const std::vector<double> profile = observe(star, 9);
    const std::vector<double> start = wrong_law(-1.5, 3.0, 3);
    const korvane_util::RefinedDispersion refined = korvane_util::refine_correlation_solution(
        profile, star.wavelengths, star.values, start, 3, 3800.0, 7300.0, {{6520.0, 6620.0}});
    ASSERT_TRUE(refined.abandoned.empty()) << refined.abandoned;
    EXPECT_TRUE(refined.settled);
    ASSERT_FALSE(refined.passes.empty());
    EXPECT_GT(refined.passes.front().used, 25u);
    EXPECT_NEAR(refined.lsf_sigma, kLsf, 0.3);
    std::printf("Correlation refinement: %.3f -> %.4f columns RMS in %zu passes\n", column_rms(start),
                column_rms(refined.coefficients), refined.passes.size());
    EXPECT_LT(column_rms(refined.coefficients), 0.03);
}

TEST(CorrelationRefinement, AFlatReferenceIsAbandoned) {
    const Reference star = cool_star();
    const std::vector<double> profile = observe(star, 9);
    const std::vector<double> flat(star.values.size(), 1.0);
    const korvane_util::RefinedDispersion refined = korvane_util::refine_correlation_solution(
        profile, star.wavelengths, flat, kTrueLaw, 2, 3800.0, 7300.0, {});
    EXPECT_TRUE(refined.coefficients.empty());
    EXPECT_EQ(refined.abandoned,
              "only 0 correlation windows show a clear peak, 4 are needed for a polynomial of degree 2");
}

// The expected error a refinement gives its law follows the error its laws show on nights that
// differ by their noise only: faint stars (1000 electrons per column, S/N 20 to 40), eight noise
// draws each, the refinements started from a law a few columns off.
struct NoisyCase {
    const char* name;
    bool hot;
};

class ExpectedError : public testing::TestWithParam<NoisyCase> {};

TEST_P(ExpectedError, FollowsTheScatterOfTheLawsOverNoiseDraws) {
    const bool hot = GetParam().hot;
    const Reference star = hot ? hot_star() : cool_star();
    const std::vector<double> start = wrong_law(-1.5, 3.0, 3);
    double actual = 0.0, expected = 0.0;
    const int draws = 8;
    for (int k = 0; k < draws; ++k) {
        const std::vector<double> profile = observe(star, 100 + k, true, 1000.0);
        const korvane_util::RefinedDispersion refined =
            hot ? korvane_util::refine_balmer_solution(profile, star.wavelengths, star.values, start, {}, 3)
                : korvane_util::refine_correlation_solution(profile, star.wavelengths, star.values, start, 3,
                                                            3800.0, 7300.0, {{6520.0, 6620.0}});
        ASSERT_TRUE(refined.abandoned.empty()) << refined.abandoned;
        const double error = korvane_util::law_change(kTrueLaw, refined.coefficients, kColumns);
        actual += error * error;
        expected += refined.expected_error * refined.expected_error;
    }
    actual = std::sqrt(actual / draws), expected = std::sqrt(expected / draws);
    std::printf("%s: law error %.3f columns RMS over the noise draws, expected %.3f\n", GetParam().name,
                actual, expected);
    EXPECT_GT(actual, 0.02) << "the noise must show";
    EXPECT_GT(expected, 0.6 * actual);
    EXPECT_LT(expected, 1.6 * actual);
}

INSTANTIATE_TEST_SUITE_P(Stars, ExpectedError,
                         testing::Values(NoisyCase{"Balmer lines", true},
                                         NoisyCase{"Correlation windows", false}),
                         [](const auto& info) {
                             return std::string(info.param.hot ? "HotStar" : "CoolStar");
                         });

}  // namespace
