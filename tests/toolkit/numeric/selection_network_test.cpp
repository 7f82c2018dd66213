// The pruned networks must order the requested ranks for every small size, ties included.
#include "toolkit/numeric/selection_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

TEST(SelectionNetwork, PlacesRequestedRanksAndMediansForEverySize) {
    std::mt19937 generator(3);
    std::uniform_int_distribution<int> value(0, 9);  // few distinct values: many ties
    constexpr std::size_t width = 64;
    for (std::size_t n = 1; n <= 50; ++n) {
        std::vector<double> original(n * width);
        for (double& v : original) v = value(generator);
        // Rank 2n/3 rounded down, e.g. 33 for n = 50 and 0 for n = 1, so the lowest rank is
        // exercised as well.
        const std::size_t rank = (n * 2) / 3;
        std::vector<double> ranked = original, halved = original, medians(width);
        // Values are stored as n rows of 64 lanes, value j of lane x at j * width + x, and each
        // lane must come out ordered on its own.
        korvane_util::SelectionNetwork(n, std::vector<std::size_t>{rank}).apply(ranked.data(), width, width);
        korvane_util::median_network(n).apply(halved.data(), width, width);
        korvane_util::lane_medians(halved.data(), width, n, width, medians.data());
        for (std::size_t x = 0; x < width; ++x) {
            std::vector<double> sorted(n);
            for (std::size_t j = 0; j < n; ++j) sorted[j] = original[j * width + x];
            std::sort(sorted.begin(), sorted.end());
            // Only the requested position is checked; nothing is asked of the other rows.
            EXPECT_EQ(ranked[rank * width + x], sorted[rank]) << "n=" << n;
            // For even n the expected median is the mean of the two middle values, e.g. 3 and 5
            // give 4.
            const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
            EXPECT_EQ(medians[x], median) << "n=" << n;
        }
    }
}

}  // namespace
