// Linear and B-spline interpolation checked against numpy.interp and scipy.ndimage (shift and
// rotate with mode "constant", cval 0, prefilter on).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/python_oracle.h"
#include "toolkit/numeric/interpolation.h"

namespace {

using korvane_test::python_list;
using korvane_test::python_values;
using namespace korvane_util;

// Draws values uniformly from -50 to 400 with a fixed seed, so every run gets the same data.
std::vector<double> random_values(std::size_t n, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> value(-50.0, 400.0);
    std::vector<double> v(n);
    for (double& x : v) x = value(generator);
    return v;
}

Image random_image(std::size_t rows, std::size_t columns, unsigned seed) {
    Image image(rows, columns);
    image.values() = random_values(rows * columns, seed);
    return image;
}

// Builds a row-major numpy literal, so that ravel() on the Python side matches the order of
// values().
std::string numpy_image(const Image& image) {
    return "np.array(" + python_list(image.values()) + ").reshape(" + std::to_string(image.rows()) + ", " +
           std::to_string(image.columns()) + ")";
}

// The size check is an ASSERT, so the loop never reads past either vector.
void expect_all_near(const std::vector<double>& got, const std::vector<double>& expected, double tolerance,
                     const std::string& what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], tolerance) << what << " at " << i;
}

// The points include exact knots, points between knots, and points just outside both ends (-0.5,
// 9.0001, 12.0). Outside the range, both sides must give 0.
TEST(InterpLinearOracle, MatchesNumpyInterpWithZeroOutside) {
    const std::vector<double> x{0.0, 1.5, 2.0, 4.0, 7.25, 9.0};
    const std::vector<double> y{3.0, -1.0, 8.0, 8.0, 0.5, 2.0};
    const std::vector<double> at{-0.5, 0.0, 0.7, 1.5, 1.99, 3.0, 5.0, 8.9999, 9.0, 9.0001, 12.0};
    const std::vector<double> expected =
        python_values("import numpy as np\nprint(*[repr(v) for v in np.interp(" + python_list(at) + ", " +
                      python_list(x) + ", " + python_list(y) + ", left=0, right=0)])\n");
    expect_all_near(interp_linear(at, x, y), expected, 1e-14, "interp");
    // The unit-grid form reads the same values where x = 0, 1, ...
    const std::vector<double> unit{4.0, -2.0, 7.0};
    // 1.25 lies a quarter of the way from -2 to 7: -2 + 9 * 0.25 = 0.25.
    EXPECT_DOUBLE_EQ(interp_linear_at(unit.data(), 3, 1, 1.25), -2.0 + 9.0 * 0.25);
    EXPECT_DOUBLE_EQ(interp_linear_at(unit.data(), 3, 1, 2.0), 7.0);
    // Even 1e-12 outside the range 0..2 gives 0, not the edge value.
    EXPECT_EQ(interp_linear_at(unit.data(), 3, 1, -1e-12), 0.0);
    EXPECT_EQ(interp_linear_at(unit.data(), 3, 1, 2.0 + 1e-12), 0.0);
}

// A line of 23 values is shifted by amounts that include ±1e-9 and the whole number 3.0. It is
// also shifted by 22.5 and 30, which move everything off the line, at every order from 0 to 3.
TEST(SplineShiftOracle, MatchesNdimageShiftForEveryOrderAndEdgeShift) {
    const std::vector<double> data = random_values(23, 11);
    const std::vector<double> shifts{0.0, 0.5, -0.5, 1e-9, -1e-9, 0.25, -1.3, 2.75, 3.0, -7.6, 22.5, 30.0};
    const std::vector<double> expected = python_values(
        "import numpy as np\nfrom scipy import ndimage\nd = np.array(" + python_list(data) +
        ")\nfor o in range(4):\n    for s in " + python_list(shifts) +
        ":\n        print(*[repr(v) for v in ndimage.shift(d, s, order=o, mode='constant', cval=0.0)])\n");
    // 4 orders times 12 shifts times 23 samples gives 1104 values.
    ASSERT_EQ(expected.size(), 4 * shifts.size() * data.size());
    std::size_t at = 0;
    for (int order = 0; order < 4; ++order) {
        for (double shift : shifts) {
            const std::vector<double> want(expected.begin() + at, expected.begin() + at + data.size());
            at += data.size();
            expect_all_near(spline_shift(data, shift, order), want, 1e-10,
                            "order " + std::to_string(order) + " shift " + std::to_string(shift));
        }
    }
}

// Lines of length 1 to 3, shifted by 0.4 with ndimage's default constant mode.
TEST(SplineShiftOracle, ShortLinesMatchNdimage) {
    for (const std::vector<double>& data :
         {std::vector<double>{5.0}, std::vector<double>{2.0, -4.0}, std::vector<double>{1.0, 9.0, 4.0}}) {
        const std::vector<double> expected = python_values(
            "import numpy as np\nfrom scipy import ndimage\nfor o in range(4):\n    print(*[repr(v) "
            "for v in ndimage.shift(np.array(dtype=float, object=" +
            python_list(data) + "), 0.4, order=o)])\n");
        for (int order = 0; order < 4; ++order) {
            const std::vector<double> want(expected.begin() + order * data.size(),
                                           expected.begin() + (order + 1) * data.size());
            expect_all_near(spline_shift(data, 0.4, order), want, 1e-12,
                            "length " + std::to_string(data.size()) + " order " + std::to_string(order));
        }
    }
}

// The shift (2.35, 0) moves only along the row axis of a 17 by 9 image. Orders 1 and 3 are
// compared with the whole raveled result.
TEST(SplineShiftOracle, RowShiftOfAnImageMatchesNdimageShiftAlongRows) {
    const Image image = random_image(17, 9, 5);
    for (int order : {1, 3}) {
        const std::vector<double> expected = python_values(
            "import numpy as np\nfrom scipy import ndimage\nprint(*[repr(v) for v in ndimage.shift(" +
            numpy_image(image) + ", (2.35, 0), order=" + std::to_string(order) + ").ravel()])\n");
        expect_all_near(spline_shift_rows(image, 2.35, order).values(), expected, 1e-9,
                        "order " + std::to_string(order));
    }
}

// A region reaching past two edges of the image and starting between pixels: the bilinear
// samples of map_coordinates with zeros beyond the edges, last region row first.
TEST(SampleRegionOracle, MatchesMapCoordinatesOrderOneWithZerosOutside) {
    // The first field is the start column 8.25 and the second the start row -1.5, as the
    // map_coordinates call shows. 7.9 and 12.2 become 7 columns and 12 rows.
    const Image image = random_image(9, 13, 21);
    const ImageRegion region{8.25, -1.5, 7.9, 12.2};  // 7 columns by 12 rows
    // mode='grid-constant' treats pixels beyond the edges as zeros and interpolates with them.
    const std::vector<double> expected = python_values(
        "import numpy as np\nfrom scipy import ndimage\nj, i = np.mgrid[0:12, 0:7]\n"
        "s = ndimage.map_coordinates(" +
        numpy_image(image) +
        ", [-1.5 + j, 8.25 + i], order=1, mode='grid-constant', cval=0.0)\n"
        "print(*[repr(v) for v in s[::-1].ravel()])\n");
    const Image sampled = sample_region(image, region);
    ASSERT_EQ(sampled.rows(), 12u);
    ASSERT_EQ(sampled.columns(), 7u);
    expect_all_near(sampled.values(), expected, 1e-12, "sample_region");
}

// The parameter is the rotation angle in degrees, as passed to ndimage.rotate.
class RotateOracle : public ::testing::TestWithParam<double> {};

TEST_P(RotateOracle, MatchesNdimageRotateCubicReshaped) {
    const double angle = GetParam();
    const Image image = random_image(12, 31, 9);
    // The first two values are the shape, since reshape=True sizes the output to hold the whole
    // rotated image. The pixels follow in row-major order.
    const std::vector<double> expected = python_values(
        "import numpy as np\nfrom scipy import ndimage\nr = ndimage.rotate(" + numpy_image(image) + ", " +
        std::to_string(angle) + ", order=3, reshape=True, mode='constant', cval=0.0)\nprint(*r.shape)\n" +
        "print(*[repr(v) for v in r.ravel()])\n");
    ASSERT_GE(expected.size(), 2u);
    const Image rotated = rotate_image(image, angle);
    // The size must match too: 90 degrees turns the 12 by 31 image into 31 by 12.
    ASSERT_EQ(rotated.rows(), static_cast<std::size_t>(expected[0]));
    ASSERT_EQ(rotated.columns(), static_cast<std::size_t>(expected[1]));
    expect_all_near(rotated.values(), std::vector<double>(expected.begin() + 2, expected.end()), 1e-8,
                    "rotate");
}

// Angles include 0, small and negative ones, and 90 and -135, which also change the output shape.
INSTANTIATE_TEST_SUITE_P(Angles, RotateOracle, ::testing::Values(0.0, 0.286, -1.7, 30.0, 90.0, -135.0));

}  // namespace
