// The one-sweep smoothing and corrections give, value for value, what the step-by-step calls give.
#include "toolkit/straightening.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "toolkit/geometry_corrections.h"
#include "toolkit/stack_filters.h"

namespace {

using korvane_util::ImageStack;
using korvane_util::Straightening;

// Three images with a trace, lines and a noise-like pattern, so that every interpolation and
// every truncation shows.
ImageStack picture(std::size_t rows, std::size_t columns) {
    ImageStack stack(rows, columns, 3);
    for (std::size_t k = 0; k < stack.count(); ++k)
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < columns; ++c) {
                // The trace is a Gaussian of peak 9000 centred on row 20+k, so it moves one row
                // per image and a tilt or slant shows.
                const double trace = 9000.0 * std::exp(-std::pow((double(r) - 20.0 - double(k)) / 3.0, 2));
                // Bright columns fall at 5, 18, 31 and every 13th after.
                const double line = c % 13 == 5 ? 4000.0 : 0.0;
                // The residue modulo 997 adds a pattern from 0 to 996 that smooth code cannot
                // hide. The cast truncates each sum toward zero.
                stack(r, c, k) =
                    static_cast<std::int64_t>(trace + line + double((r * 7919 + c * 104729 + k) % 997));
            }
    return stack;
}

// The stack is taken by value, so the caller's original is not changed. Smoothing always runs
// first; each correction runs only when its parameter is nonzero, in the order tilt, slant, smile.
ImageStack step_by_step(ImageStack stack, const Straightening& steps) {
    // capture keeps anything the separate steps print out of the test output.
    korvane_test::capture([&] {
        korvane_util::img_gaussian_filtering(stack, steps.sigma);
        if (steps.tilt != 0.0) korvane_util::correct_tilt(stack, steps.tilt);
        if (steps.slant != 0.0) korvane_util::correct_slant(stack, steps.slant, steps.slant_row);
        if (steps.smile_radius != 0.0)
            korvane_util::correct_smile(stack, steps.smile_row, steps.smile_radius);
    });
    return stack;
}

TEST(Straighten, GivesWhatTheStepsGiveOneAfterTheOther) {
    struct Case {
        std::string what;
        Straightening steps;
    };
    const std::vector<Case> cases = {
        {"smoothing alone", {0.5, 0.0, 0.0, 0.0, 0.0, 0.0}},
        {"wide smoothing", {2.3, 0.0, 0.0, 0.0, 0.0, 0.0}},
        {"tilt alone", {0.0, -0.35, 0.0, 0.0, 0.0, 0.0}},
        {"steep tilt both ways", {0.0, 4.0, 0.0, 0.0, 0.0, 0.0}},
        {"slant and smile", {0.0, 0.0, 0.456, 21.0, 60.0, 21.0}},
        {"all four", {0.5, -0.35, 0.456, 21.0, -80.0, 19.5}},
        {"all four, steep tilt", {1.0, 3.0, -1.5, 10.0, 70.0, 30.0}},
        // rows moved past either end, some wholly: their columns read outside the row
        {"shifts past the row ends", {0.0, 0.0, -20.0, 0.0, 22.5, 0.0}},
        {"shifts past the row starts", {0.0, 0.0, 20.0, 0.0, -22.5, 0.0}},
    };
    // A wide, uneven image, 44 by 97, so that shifts and edges reach many columns.
    const ImageStack original = picture(44, 97);
    for (const Case& c : cases) {
        ImageStack fused = original;
        const korvane_test::Captured run =
            korvane_test::capture([&] { korvane_util::straighten(fused, c.steps); });
        // The one-sweep call must print nothing.
        EXPECT_EQ(run.output, "") << c.what;
        // Values must match exactly, not within a tolerance.
        EXPECT_EQ(fused.values(), step_by_step(original, c.steps).values()) << c.what;
    }
}

TEST(Straighten, NoStepLeavesTheStack) {
    ImageStack stack = picture(12, 9);
    const ImageStack before = stack;
    // An all-zero Straightening, including sigma 0, must leave every value untouched.
    korvane_util::straighten(stack, {});
    EXPECT_EQ(stack.values(), before.values());
}

}  // namespace
