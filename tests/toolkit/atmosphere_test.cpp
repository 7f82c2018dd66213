/*
 * Checks the toolkit's atmospheric and velocity computations against formulas worked by hand: air
 * mass, the Rayleigh, ozone and aerosol transmissions and their product, the rejection of invalid
 * dates, and the topocentric velocity. Printed output is compared as exact text, so any change to
 * a message's wording fails these tests.
 */
#include "toolkit/atmosphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "toolkit/console.h"
#include "toolkit/radial_velocity.h"

namespace {

using korvane_util::atmo_transmission;

TEST(AirMass, ZenithAndThirtyDegrees) {
    // At altitude 90 the expected air mass is 1/(1 + 0.025 e^-11), about 1 - 4.2e-7, not exactly
    // 1.
    EXPECT_DOUBLE_EQ(korvane_util::air_mass(90.0), 1.0 / (1.0 + 0.025 * std::exp(-11.0)));
    EXPECT_NEAR(korvane_util::air_mass(30.0), 1.9996, 1e-4);
}

TEST(AtmoTransmission, AerosolTermAtReferenceWavelength) {
    const std::vector<double> wavelengths = {5500.0, 6563.0};
    const std::vector<double> values = {2.0, 2.0};
    const auto clear = atmo_transmission(values, wavelengths, 90.0, 0.0, 0.0);
    // With tau 0 the aerosol transmission is exactly 1 at both wavelengths.
    EXPECT_EQ(clear.aerosol[0], 1.0);
    EXPECT_EQ(clear.aerosol[1], 1.0);
    const double tau = 0.3;
    const auto hazy = atmo_transmission(values, wavelengths, 90.0, tau, 0.0);
    const double magnitudes = -2.5 * std::log10(hazy.aerosol[0]) / korvane_util::air_mass(90.0);
    // With tau 0.3 the extinction is 2.5 log10(e) x 0.3, about 0.3257 magnitudes per air mass,
    // that is, a transmission of exp(-tau x air mass).
    EXPECT_NEAR(magnitudes, 2.5 * std::log10(std::exp(1.0)) * tau, 1e-12);
    EXPECT_NEAR(magnitudes, 1.0857 * tau, 1e-4);
}

TEST(AtmoTransmission, TotalIsTheProductAndDividesTheValues) {
    const std::vector<double> wavelengths = {3500.0, 4000.0, 5890.0, 7000.0};
    const std::vector<double> values = {1.0, 2.0, 3.0, 4.0};
    const auto t = atmo_transmission(values, wavelengths, 35.0, 0.1, 1200.0);
    for (std::size_t i = 0; i < wavelengths.size(); ++i) {
        EXPECT_NEAR(t.total[i], t.rayleigh[i] * t.ozone[i] * t.aerosol[i], 1e-12);
        EXPECT_NEAR(t.corrected[i] * t.total[i], values[i], 1e-12);
        EXPECT_GT(t.total[i], 0.0);
        EXPECT_LT(t.total[i], 1.0);
    }
    // Rayleigh by hand at 4000 A, altitude 1200 m.
    const double l = 0.4, l2 = 1.0 / (l * l);
    const double n = 0.23465 + 107.6 / (146.0 - l2) + 0.93161 / (41.0 - l2);
    const double a_r = 0.0094977 * l2 * l2 * std::exp(-1.2 / 7.996) * n * n;
    EXPECT_NEAR(t.rayleigh[1], std::pow(10.0, -0.4 * korvane_util::air_mass(35.0) * a_r), 1e-14);
}

// The ultraviolet ozone band is added strictly below 3650 A: just below it the extinction jumps
// by 1.11 x 0.3 x 24700 exp(-(l - 0.175)^2 / 0.002), just above it nothing is added.
TEST(AtmoTransmission, OzoneUltravioletTermBelow3650Only) {
    // The points straddle 3650 by 0.001 A, so only the first lies in the ultraviolet band.
    const std::vector<double> wavelengths = {3649.999, 3650.0, 3650.001};
    const std::vector<double> values(3, 1.0);
    const auto t = atmo_transmission(values, wavelengths, 90.0, 0.0, 0.0);
    const double mass = korvane_util::air_mass(90.0);
    auto magnitudes = [&](double tr) { return -2.5 * std::log10(tr) / mass; };
    const double chappuis =
        -2.5 * std::log10(1.0 - 0.036 * std::exp(-std::pow(0.365 - 0.589, 2) / (0.075 * 0.075)));
    const double uv = 1.11 * 0.3 * 24700.0 * std::exp(-std::pow(0.3649999 - 0.175, 2) / 0.002);
    EXPECT_NEAR(magnitudes(t.ozone[0]), chappuis + uv, 1e-9);
    EXPECT_NEAR(magnitudes(t.ozone[1]), chappuis, 1e-9);
    EXPECT_NEAR(magnitudes(t.ozone[2]), chappuis, 1e-9);
}

TEST(ObservationDate, InvalidTextStops) {
    const korvane_test::Captured run = korvane_test::capture([] {
        // Both month 13 and free text throw Stop, and the test checks the exact text that the two
        // calls print together.
        EXPECT_THROW(korvane_util::compute_altaz("2024-13-01T00:00:00", 0, 0, 0, 0, 0), korvane_util::Stop);
        EXPECT_THROW(korvane_util::compute_altaz("yesterday", 0, 0, 0, 0, 0), korvane_util::Stop);
    });
    EXPECT_EQ(
        run.output,
        "ERROR: Invalid FITS date: 2024-13-01T00:00:00\nEnd.\nERROR: Invalid FITS date: yesterday\nEnd.\n");
}

struct VelocityCase {
    double object_velocity;
    const char* object_line_prefix;
};

class TopocentricVelocity : public testing::TestWithParam<VelocityCase> {};

TEST_P(TopocentricVelocity, ComposesAndPrints) {
    const char* date = "2024-08-01T22:13:05";
    const double vb = korvane_util::barycentric_correction(date, 279.23473, 38.78369, 5.7, 43.9, 650.0);
    korvane_util::VelocityCorrection v;
    const std::string out = korvane_test::capture([&] {
                                v = korvane_util::get_topocentric_velocity(
                                    279.23473, 38.78369, date, 5.7, 43.9, 650.0, GetParam().object_velocity);
                            }).output;
    // The expected value is in m/s: the object velocity in km/s times 1000, scaled by 1 + vb/c,
    // minus vb. With velocity 0 it is just -vb.
    const double expected = 1000.0 * GetParam().object_velocity * (1.0 + vb / 299792458.0) - vb;
    EXPECT_DOUBLE_EQ(v.applied, expected);
    EXPECT_DOUBLE_EQ(v.barycentric, vb / 1000.0);
    char lines[200];
    // The printed barycentric velocity has the opposite sign to v.barycentric.
    std::snprintf(lines, sizeof lines, "Barycentric velocity : %.3f km / s\n%s%.3f km / s\n", -vb / 1000.0,
                  GetParam().object_line_prefix, expected / 1000.0);
    EXPECT_EQ(out, lines);
}

// Vega in August from Provence: vb is about -15 km/s, so velocity 0 gives -vb > 0 (forward).
INSTANTIATE_TEST_SUITE_P(Cases, TopocentricVelocity,
                         testing::Values(VelocityCase{0.0, "Object forward the Earth by : "},
                                         VelocityCase{-60.0, "Object toward the Earth by : "}));

}  // namespace
