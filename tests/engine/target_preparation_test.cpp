// Choices of the first stage that whole nights do not tell apart: which header cards give the
// target's coordinates, and the rows of the trace search around a negative posy.
#include "engine/target_preparation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/parameters.h"
#include "tests/support/capture.h"
#include "toolkit/fits_header.h"

namespace korvane {
namespace {

struct Card {
    const char* key;
    double value;
};

struct CoordinatesCase {
    const char* name;
    std::vector<Card> cards;
    std::optional<std::pair<double, double>> expected;  // alpha, delta in degrees
};

class TargetCoordinatesFromHeader : public ::testing::TestWithParam<CoordinatesCase> {};

// SIMBAD is not allowed: the header decides alone, and nothing is printed.
TEST_P(TargetCoordinatesFromHeader, TakesTheFirstWholePair) {
    korvane_util::FitsHeader header;
    for (const Card& card : GetParam().cards) header.set(card.key, card.value);
    std::optional<TargetCoordinates> found;
    const korvane_test::Captured run =
        korvane_test::capture([&] { found = target_coordinates(RunParameters{}, header, "vega"); });
    EXPECT_EQ(run.output, "");
    ASSERT_EQ(found.has_value(), GetParam().expected.has_value());
    if (!found) return;
    EXPECT_EQ(found->alpha, GetParam().expected->first);
    EXPECT_EQ(found->delta, GetParam().expected->second);
    EXPECT_FALSE(found->from_simbad);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, TargetCoordinatesFromHeader,
    ::testing::Values(CoordinatesCase{"CrvalBeforeRaDec",
                                      {{"RA", 10.0}, {"DEC", 20.0}, {"CRVAL1", 279.2}, {"CRVAL2", 38.8}},
                                      std::pair{279.2, 38.8}},
                      CoordinatesCase{"RaDecAlone", {{"RA", 10.0}, {"DEC", -20.0}}, std::pair{10.0, -20.0}},
                      CoordinatesCase{"HalfACrvalPairGivesWayToRaDec",
                                      {{"CRVAL1", 279.2}, {"RA", 10.0}, {"DEC", 20.0}},
                                      std::pair{10.0, 20.0}},
                      CoordinatesCase{"NoWholePair", {{"CRVAL1", 279.2}, {"DEC", 20.0}}, std::nullopt}),
    [](const ::testing::TestParamInfo<CoordinatesCase>& info) { return std::string(info.param.name); });

// Half the bin height and one row more on each side of the centre, each bound cut toward zero.
TEST(TraceSearchBand, BoundsAroundTheCentre) {
    struct Case {
        std::int64_t centre;
        int bin_height;
        double first, last;
    };
    for (const Case& c : {Case{100, 16, 91.0, 109.0}, Case{100, 15, 91.0, 108.0}, Case{0, 3, -2.0, 2.0},
                          Case{1, 10, -5.0, 7.0}}) {
        const RowBand band = trace_search_band(c.centre, c.bin_height);
        EXPECT_EQ(band.first, c.first) << c.centre << " " << c.bin_height;
        EXPECT_EQ(band.last, c.last) << c.centre << " " << c.bin_height;
    }
}

}  // namespace
}  // namespace korvane
