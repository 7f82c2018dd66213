// Median, optimal-median and Gaussian filters against scipy.ndimage and numpy on small random
// planes with outliers. Integer planes must agree exactly (truncation toward zero included).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/python_oracle.h"
#include "toolkit/numeric/filters.h"

namespace {

using korvane_test::python_list;
using korvane_test::python_values;
using korvane_util::PlaneRegion;

constexpr std::size_t rows = 11, columns = 19;

// Noise around 1000 with a few strong positive and negative outliers.
std::vector<double> random_plane(unsigned seed) {
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(1000.0, 60.0);
    std::uniform_int_distribution<int> spot(0, 14);
    std::vector<double> plane(rows * columns);
    for (double& v : plane) {
        v = std::trunc(noise(generator));
        if (spot(generator) == 0) v = -v * 3;
        if (spot(generator) == 1) v *= 9;
    }
    return plane;
}

std::vector<std::int64_t> as_integers(const std::vector<double>& values) {
    return {values.begin(), values.end()};
}

std::vector<double> as_doubles(const std::vector<std::int64_t>& values) {
    return {values.begin(), values.end()};
}

std::string numpy_plane(const std::vector<double>& plane, const std::string& type) {
    return "import numpy as np\nfrom scipy import ndimage\nimg = np.array(" + python_list(plane) +
           ", dtype=np." + type + ").reshape(" + std::to_string(rows) + ", " + std::to_string(columns) +
           ")\n";
}

struct MedianCase {
    PlaneRegion region;
    int size;
};

TEST(FiltersOracle, MedianFilterOfARegionAgreesWithScipyReflect) {
    const std::vector<MedianCase> cases = {
        {{3, 8, 0, columns}, 3},        // a band of rows, the engine's usual call
        {{3, 8, 0, columns}, 5},        //
        {{0, 2, 0, columns}, 5},        // band thinner than the window: repeated mirroring
        {{2, 10, 4, 13}, 3},            // block inside the plane: its neighbours never enter
        {{1, 9, 0, columns}, 4},        // even size: rank k*k/2, window -2..1
        {{0, rows, 0, columns}, 7},     // whole plane
        {{-4, 3, -2, columns + 5}, 3},  // bounds outside the plane are clipped
    };
    const std::vector<double> original = random_plane(11);
    for (const auto& c : cases) {
        std::vector<std::int64_t> plane = as_integers(original);
        korvane_util::median_filter(plane.data(), rows, columns, c.region, c.size);
        const auto clip = [](std::ptrdiff_t v, std::size_t n) {
            return std::to_string(std::clamp<std::ptrdiff_t>(v, 0, static_cast<std::ptrdiff_t>(n)));
        };
        const std::string band = "img[" + clip(c.region.row_begin, rows) + ":" +
                                 clip(c.region.row_end, rows) + ", " + clip(c.region.column_begin, columns) +
                                 ":" + clip(c.region.column_end, columns) + "]";
        const auto expected =
            python_values(numpy_plane(original, "int64") + band + " = ndimage.median_filter(" + band +
                          ", size=" + std::to_string(c.size) + ", mode='reflect')\nprint(*img.ravel())");
        EXPECT_EQ(as_doubles(plane), expected) << band << " size " << c.size;
    }
}

TEST(FiltersOracle, MedianFilterOfADoublePlaneAgreesWithScipy) {
    std::vector<double> original = random_plane(5);
    for (double& v : original) v += 0.37;
    korvane_util::Image image(rows, columns);
    image.values() = original;
    korvane_util::median_filter(image, {2, 9, 0, columns}, 5);
    const auto expected = python_values(numpy_plane(original, "float64") +
                                        "img[2:9] = ndimage.median_filter(img[2:9], size=5, mode='reflect')\n"
                                        "print(*[repr(float(v)) for v in img.ravel()])");
    EXPECT_EQ(image.values(), expected);
}

struct OptimalCase {
    int size;
    std::ptrdiff_t y1, y2;
};

// Straight numpy reading of the optimal median: every window at once, then the test.
const char* optimal_median_reference = R"(
from numpy.lib.stride_tricks import sliding_window_view
R, C = img.shape
w = sliding_window_view(img, (s, s)).reshape(R - s + 1, C - s + 1, s * s).astype(float)
centre = (s * s) // 2
med = np.median(w, axis=2)
spread = np.median(np.abs(np.delete(w, centre, axis=2) - med[..., None]), axis=2)
replace = np.abs(w[..., centre] - med) > 0.6 * spread
out = img.copy()
pr, pc = divmod(centre, s)
for a in range(R - s + 1):
    for b in range(C - s + 1):
        r, c = a + pr, b + pc
        if y1 <= r < y2 and s // 2 <= c <= C - 1 - s // 2 and replace[a, b]:
            out[r, c] = int(med[a, b])
print(*out.ravel())
)";

TEST(FiltersOracle, OptimalMedianAgreesWithNumpyWindowSet) {
    const std::vector<OptimalCase> cases = {
        {3, 2, 9},    // inner band
        {5, 0, 11},   // band reaching both edges: rows without a whole window stay
        {3, -5, 40},  // band beyond the plane
        {4, 1, 10},   // even size: tested element at row-major position 8, medians with halves
        {3, 6, 6},    // empty band
    };
    const std::vector<double> original = random_plane(23);
    for (const auto& c : cases) {
        std::vector<std::int64_t> plane = as_integers(original);
        korvane_util::opt_median_filtering(plane.data(), rows, columns, c.size, c.y1, c.y2);
        const auto expected = python_values(
            numpy_plane(original, "int64") + "s, y1, y2 = " + std::to_string(c.size) + ", " +
            std::to_string(c.y1) + ", " + std::to_string(c.y2) + "\n" + optimal_median_reference);
        EXPECT_EQ(as_doubles(plane), expected) << "size " << c.size << " rows " << c.y1 << ".." << c.y2;
    }
}

TEST(FiltersOracle, GaussianFilter1dAgreesWithScipy) {
    std::vector<double> profile = random_plane(2);
    profile.resize(40);
    // Weights may differ from numpy's in the last bit (its own exp); sums of about 1000 agree
    // to 1e-9. sigma 12.0: radius 48, longer than the profile.
    for (double sigma : {0.5, 1.0, 2.7, 12.0}) {
        const auto expected = python_values(
            "import numpy as np\nfrom scipy import ndimage\nout = ndimage.gaussian_filter1d(np.array(" +
            python_list(profile) + ", dtype=float), " + std::to_string(sigma) +
            ", mode='reflect', truncate=4.0)\nprint(*[repr(float(v)) for v in out])");
        const auto filtered = korvane_util::gaussian_filter1d(profile, sigma);
        ASSERT_EQ(filtered.size(), expected.size());
        for (std::size_t i = 0; i < filtered.size(); ++i)
            EXPECT_NEAR(filtered[i], expected[i], 1e-9) << "sigma " << sigma << " sample " << i;
    }
    EXPECT_EQ(korvane_util::gaussian_filter1d(profile, 0.0), profile);
    EXPECT_EQ(korvane_util::gaussian_filter1d(profile, -1.0), profile);
}

TEST(FiltersOracle, GaussianFilterOfAnIntegerPlaneTruncatesAfterEachPassAsScipy) {
    const std::vector<double> original = random_plane(8);
    for (double sigma : {0.8, 2.0, 3.5}) {
        std::vector<std::int64_t> plane = as_integers(original);
        korvane_util::gaussian_filter(plane.data(), rows, columns, sigma);
        const auto expected =
            python_values(numpy_plane(original, "int64") + "out = ndimage.gaussian_filter(img, " +
                          std::to_string(sigma) + ", mode='reflect', truncate=4.0)\nprint(*out.ravel())");
        EXPECT_EQ(as_doubles(plane), expected) << "sigma " << sigma;
    }
}

}  // namespace
