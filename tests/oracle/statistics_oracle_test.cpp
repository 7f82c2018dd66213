// Order statistics and moments against numpy on small arrays, odd and even counts, ties and a
// long array (pairwise summation above 128 values).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "tests/support/python_oracle.h"
#include "toolkit/numeric/statistics.h"

namespace {

using korvane_test::python_list;
using korvane_test::python_values;

// One value, two values (even count), five with a tie at 9.25, ten with a 1e6 outlier, and 301
// values. The last is long enough to go past the 128-value pairwise-summation blocks.
std::vector<std::vector<double>> sample_arrays() {
    std::mt19937 generator(7);
    std::normal_distribution<double> noise(1000.0, 37.0);
    std::vector<double> long_array(301);
    for (double& v : long_array) v = noise(generator);
    return {{3.0},
            {4.0, 1.0},
            {5.0, -2.5, 9.25, 9.25, 0.1},
            {1e6, 3.0, -7.0, 2.0, 2.0, 8.5, 0.3, 11.0, -40.0, 6.0},
            long_array};
}

TEST(StatisticsOracle, AgreesWithNumpy) {
    // 66.6 lands between ranks. For the five-value array the rank is 0.666·4 = 2.664 into the
    // sorted values −2.5, 0.1, 5, 9.25, 9.25, giving 5 + 0.664·4.25 = 7.822 by numpy's linear
    // method.
    const std::vector<double> quantiles = {0.0, 1.0, 25.0, 50.0, 66.6, 99.0, 100.0};
    for (const auto& values : sample_arrays()) {
        const auto expected =
            python_values("import numpy as np\na = np.array(" + python_list(values) +
                          ")\nprint(repr(float(np.median(a))), repr(float(np.mean(a))), "
                          "repr(float(np.std(a))))\nfor q in " +
                          python_list(quantiles) + ": print(repr(float(np.percentile(a, q))))");
        ASSERT_EQ(expected.size(), 3 + quantiles.size());
        // EXPECT_DOUBLE_EQ allows four ULPs, so the sums must follow numpy's order closely.
        EXPECT_DOUBLE_EQ(korvane_util::median(values), expected[0]) << values.size();
        EXPECT_DOUBLE_EQ(korvane_util::mean(values), expected[1]) << values.size();
        EXPECT_DOUBLE_EQ(korvane_util::standard_deviation(values), expected[2]) << values.size();
        for (std::size_t i = 0; i < quantiles.size(); ++i)
            EXPECT_DOUBLE_EQ(korvane_util::percentile(values, quantiles[i]), expected[3 + i])
                << values.size() << " q=" << quantiles[i];
    }
}

// The selection through a histogram gives numpy's percentile of the finite values, whichever bin
// the rank falls in: a wide spread with NaN, infinities and ties, and all values equal.
TEST(StatisticsOracle, HistogramPercentileOfTheFiniteValuesAgreesWithNumpy) {
    std::mt19937 generator(3);
    std::lognormal_distribution<double> skewed(5.0, 1.2);
    std::vector<double> pixels(5000);
    // Rounding the skewed values gives many ties and a wide range.
    for (double& v : pixels) v = std::round(skewed(generator));
    // NaN goes at every 97th index from 0, which is 52 pixels. With the two infinities, 4946
    // finite values remain.
    for (std::size_t i = 0; i < pixels.size(); i += 97) pixels[i] = std::nan("");
    pixels[10] = std::numeric_limits<double>::infinity();
    pixels[11] = -std::numeric_limits<double>::infinity();
    std::vector<double> finite;
    for (double v : pixels)
        if (std::isfinite(v)) finite.push_back(v);
    const std::vector<double> quantiles = {0.0, 1.0, 50.0, 99.0, 99.9, 100.0};
    const auto expected =
        python_values("import numpy as np\na = np.array(" + python_list(finite) + ")\nfor q in " +
                      python_list(quantiles) + ": print(repr(float(np.percentile(a, q))))");
    ASSERT_EQ(expected.size(), quantiles.size());
    // With one bin every rank falls in the same bin; 4096 bins split the ties finely.
    for (std::size_t bins : {std::size_t(1), std::size_t(16), std::size_t(4096)}) {
        const korvane_util::PixelStatistics statistics = korvane_util::pixel_statistics(pixels, bins);
        EXPECT_EQ(statistics.finite, finite.size());
        for (std::size_t i = 0; i < quantiles.size(); ++i)
            EXPECT_DOUBLE_EQ(korvane_util::percentile(pixels, statistics, quantiles[i]), expected[i])
                << bins << " bins, q=" << quantiles[i];
    }
    // All values equal: every percentile must be that value.
    const std::vector<double> flat(50, 7.5);
    EXPECT_EQ(korvane_util::percentile(flat, korvane_util::pixel_statistics(flat), 99.0), 7.5);
    // No finite value at all: the percentile is NaN.
    const std::vector<double> none = {std::nan(""), std::numeric_limits<double>::infinity()};
    EXPECT_TRUE(std::isnan(korvane_util::percentile(none, korvane_util::pixel_statistics(none), 99.0)));
}

TEST(StatisticsOracle, FirstLargestIsNumpysArgmax) {
    // 9.0 occurs at indices 1 and 3, and numpy's argmax gives the first, 1.
    const std::vector<double> values = {3.0, 9.0, -1.0, 9.0, 2.0};
    const auto expected =
        python_values("import numpy as np\nprint(int(np.argmax(" + python_list(values) + ")))");
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(korvane_util::first_largest(values), static_cast<std::size_t>(expected[0]));
}

TEST(StatisticsOracle, MedianInplaceMatchesMedianAndEmptyInputIsNan) {
    std::vector<double> values = {6.0, 1.0, 4.0, 3.0};
    // The sorted values 1, 3, 4, 6 give the median (3 + 4)/2 = 3.5.
    EXPECT_EQ(korvane_util::median_inplace(values), 3.5);
    EXPECT_TRUE(std::isnan(korvane_util::median(std::vector<double>{})));
    EXPECT_TRUE(std::isnan(korvane_util::percentile(std::vector<double>{}, 50.0)));
}

}  // namespace
