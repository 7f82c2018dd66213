// The simulator's truth against its own frames: lamp lines where the dispersion polynomial puts
// them, the trace at its posy and tilt, flux conserved, sign conventions of tilt, slant and smile
// as the trace-geometry measurements read them, and reproducible nights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

#include "tests/support/temp_dir.h"
#include "toolkit/fits_files.h"
#include "tools/simulator/column_flux.h"
#include "tools/simulator/night.h"
#include "tools/simulator/random.h"
#include "tools/simulator/render.h"
#include "tools/simulator/scenarios.h"

namespace {

using korvane_sim::Instrument;
using korvane_util::Image;

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

Instrument small_instrument(double tilt, double slant, double smile) {
    return {.rows = 200,
            .columns = 600,
            .dispersion = {-1e-6, 0.5, 6450.0},
            .lsf_fwhm = 2.6,
            .spatial_fwhm = 4.5,
            .tilt = tilt,
            .slant = slant,
            .smile_radius = smile,
            .pivot_row = 100.0};
}

// First moment of values[a..b] after removing a background, in index units.
double centroid(const std::vector<double>& values, int a, int b, double background) {
    double sum = 0.0, moment = 0.0;
    for (int k = a; k <= b; ++k) {
        sum += values[k] - background;
        moment += k * (values[k] - background);
    }
    return moment / sum;
}

std::vector<double> image_row(const Image& image, int row) {
    return {image.row(row), image.row(row) + image.columns()};
}

std::vector<double> image_column(const Image& image, int column) {
    std::vector<double> out(image.rows());
    for (std::size_t j = 0; j < image.rows(); ++j) out[j] = image(j, column);
    return out;
}

// Column of a lamp line on one row of a noiseless lamp frame.
double line_column(const Image& lamp, int row, double near) {
    const auto values = image_row(lamp, row);
    const int c = static_cast<int>(std::lround(near));
    return centroid(values, c - 6, c + 6, 0.0);
}

korvane_sim::ColumnSpectrum lamp_spectrum(const Instrument& instrument) {
    return {instrument, [](double) { return 0.0; }, korvane_sim::neon_lines()};
}

TEST(SimulatorRandom, SameSeedSameNumbersAndPlausibleMoments) {
    korvane_sim::Random a(42), b(42);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(a.uniform(), b.uniform());
    for (double mean : {0.7, 3.5, 40.0, 2500.0}) {
        korvane_sim::Random random(korvane_sim::stream_seed(7, 1, static_cast<std::uint64_t>(mean)));
        const int n = 40000;
        double sum = 0.0, square = 0.0;
        for (int k = 0; k < n; ++k) {
            const auto value = static_cast<double>(random.poisson(mean));
            sum += value;
            square += value * value;
        }
        const double m = sum / n, variance = square / n - m * m;
        EXPECT_NEAR(m, mean, 5.0 * std::sqrt(mean / n)) << mean;
        EXPECT_NEAR(variance / mean, 1.0, 0.05) << mean;
    }
    korvane_sim::Random random(9);
    double sum = 0.0, square = 0.0;
    for (int k = 0; k < 40000; ++k) {
        const double z = random.normal();
        sum += z;
        square += z * z;
    }
    EXPECT_NEAR(sum / 40000, 0.0, 0.02);
    EXPECT_NEAR(square / 40000, 1.0, 0.03);
}

// Lines on the pivot row lie at the dispersion polynomial's columns, and away from it they move
// as the slant and smile conventions say: the slant measured the way the trace geometry measures
// it (arctan((X1 - X2) / (py2 - py1))) gives back the slant, and a negative smile_radius bends the
// lines towards larger columns on both sides of the pivot row.
struct LineCase {
    double slant;
    double smile;
};

class SimulatorLines : public testing::TestWithParam<LineCase> {};

TEST_P(SimulatorLines, LampLinesFollowDispersionSlantAndSmile) {
    const auto [slant, smile] = GetParam();
    const Instrument instrument = small_instrument(0.0, slant, smile);
    const auto spectrum = lamp_spectrum(instrument);
    const Image lamp = render_light(instrument, {{.spectrum = &spectrum}});
    int checked = 0;
    for (const auto& line : korvane_sim::neon_lines()) {
        if (line.intensity < 0.1) continue;
        const double u = instrument.column_of(line.wavelength);
        if (u < 20 || u > instrument.columns - 20) continue;
        ++checked;
        EXPECT_NEAR(line_column(lamp, 100, u), u, 0.05) << line.wavelength;
        const double below = line_column(lamp, 40, u), above = line_column(lamp, 160, u);
        const double bend = (below + above) / 2.0 - u;
        const double measured_slant = degrees(std::atan((below - above) / (160.0 - 40.0)));
        EXPECT_NEAR(measured_slant, slant, 0.01) << line.wavelength;
        EXPECT_NEAR(bend, smile == 0.0 ? 0.0 : -60.0 * 60.0 / (2.0 * smile), 0.05) << line.wavelength;
    }
    EXPECT_GE(checked, 4);
}

INSTANTIATE_TEST_SUITE_P(Geometry, SimulatorLines,
                         testing::Values(LineCase{0.0, 0.0}, LineCase{0.8, 0.0}, LineCase{-0.5, -1500.0},
                                         LineCase{0.3, 2000.0}));

// The trace crosses the middle column at posy and is tilted as the trace geometry measures a
// tilt: arctan((Y1 - Y2) / (x2 - x1)), positive when the trace lies lower (larger row) on the left.
TEST(SimulatorTrace, TraceAtPosyWithTheGivenTilt) {
    for (double tilt : {-0.6, 0.0, 0.45}) {
        const Instrument instrument = small_instrument(tilt, 0.3, -3000.0);
        const korvane_sim::ColumnSpectrum flat(instrument, [](double) { return 100.0; }, {});
        const double posy = 97.3;
        const Image image = render_light(
            instrument, {{.spectrum = &flat, .fill = korvane_sim::SlitFill::trace, .centre = posy}});
        const auto row_at = [&](int column) {
            return centroid(image_column(image, column), static_cast<int>(posy) - 20,
                            static_cast<int>(posy) + 20, 0.0);
        };
        EXPECT_NEAR(row_at(300), posy, 0.01) << tilt;
        const double y1 = row_at(100), y2 = row_at(500);
        EXPECT_NEAR(degrees(std::atan((y1 - y2) / 400.0)), tilt, 0.002) << tilt;
    }
}

// Whatever the geometry does, the light of the trace that reaches the detector is the integral
// of the spectrum over the detector's wavelength range.
TEST(SimulatorFlux, NoiselessFrameHoldsTheSpectrumIntegral) {
    const Instrument instrument = small_instrument(0.4, -0.6, -2500.0);
    const auto star = korvane_sim::a_type_star(-20.0, 3);
    const korvane_sim::Response response;
    const auto density = [&](double w) { return 1000.0 * star.value(w) * response.value(w); };
    const korvane_sim::ColumnSpectrum spectrum(instrument, density, {});
    const Image image = render_light(
        instrument, {{.spectrum = &spectrum, .fill = korvane_sim::SlitFill::trace, .centre = 100.0}});
    double total = 0.0;
    for (double v : image.values()) total += v;
    const double first = instrument.wavelength(-0.5), last = instrument.wavelength(instrument.columns - 0.5);
    const int steps = 20000;
    double expected = 0.0;
    for (int k = 0; k < steps; ++k)
        expected += density(first + (k + 0.5) * (last - first) / steps) * (last - first) / steps;
    EXPECT_NEAR(total / expected, 1.0, 0.003);
}

korvane_sim::Overrides small_night(std::uint64_t seed) {
    korvane_sim::Overrides o;
    o.seed = seed;
    o.rows = 300;
    o.columns = 700;
    o.targets = 2;
    o.lamps = 1;
    o.offsets = o.darks = o.flats = 2;
    return o;
}

std::string file_text(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Written frames: the lamp lines of neon-1 where the truth's polynomial puts them, the traces of
// the target frames at the truth's posy, and truth profiles that agree with each other.
TEST(SimulatorNight, WrittenFramesMatchTheirTruth) {
    korvane_test::TempDir dir;
    const auto plan = korvane_sim::find_scenario("hr-lamp")->build(small_night(5));
    korvane_sim::write_night(plan, dir.path());
    const Instrument& in = plan.instrument;
    const int pivot = static_cast<int>(std::lround(in.pivot_row));

    auto [lamp, lamp_header] = korvane_util::load_fits_image(dir.file("neon-1"), ".fits");
    std::vector<double> profile(in.columns, 0.0);
    for (int j = pivot - 3; j <= pivot + 3; ++j)
        for (int i = 0; i < in.columns; ++i) profile[i] += lamp(j, i);
    int checked = 0;
    for (const auto& line : korvane_sim::neon_lines()) {
        const double u = in.column_of(line.wavelength);
        if (line.intensity < 0.1 || u < 20 || u > in.columns - 20) continue;
        ++checked;
        const int c = static_cast<int>(std::lround(u));
        const double background = (profile[c - 12] + profile[c + 12]) / 2.0;
        EXPECT_NEAR(centroid(profile, c - 6, c + 6, background), u, 0.05) << line.wavelength;
    }
    EXPECT_GE(checked, 3);

    for (int n = 1; n <= plan.targets; ++n) {
        auto [frame, header] = korvane_util::load_fits_image(dir.file("vega-" + std::to_string(n)), ".fits");
        std::vector<double> rows(in.rows, 0.0);
        for (int j = 0; j < in.rows; ++j)
            for (int i = in.columns / 2 - 20; i < in.columns / 2 + 20; ++i) rows[j] += frame(j, i);
        const double sky = (rows[pivot - 40] + rows[pivot + 40]) / 2.0;
        const double found = centroid(rows, pivot - 15, pivot + 15, sky);
        EXPECT_NE(header.get_text("DATE-OBS").value_or("").find('.'), std::string::npos);
        EXPECT_EQ(header.get_real("EXPTIME").value_or(0.0), plan.target_exposure);
        // posy of image n, read back from truth.json
        const std::string truth = file_text(dir.file("truth.json"));
        const auto at = truth.find("\"posy\": [");
        ASSERT_NE(at, std::string::npos);
        std::size_t pos = at + 9;
        double posy = 0.0;
        for (int k = 1; k <= n; ++k) {
            std::size_t used = 0;
            posy = std::stod(truth.substr(pos), &used);
            pos += used + 2;
        }
        EXPECT_NEAR(found, posy, 0.05) << n;
    }

    auto [rate, rate_header] = korvane_util::load_spec_fits(dir.file("truth_target.fits"));
    auto [raw, raw_header] = korvane_util::load_spec_fits(dir.file("truth_raw.fits"));
    const double step = *rate_header.get_real("CDELT1");
    double integral = 0.0, columns = 0.0;
    for (double v : rate) integral += v * step * plan.target_exposure;
    for (double v : raw) columns += v;
    EXPECT_NEAR(columns / integral, 1.0, 0.003);
    EXPECT_NEAR(columns / in.columns, plan.target_level, 0.3 * plan.target_level);
}

TEST(SimulatorNight, SameSeedWritesIdenticalFilesAnotherSeedDoesNot) {
    korvane_test::TempDir one, two, three;
    const auto* scenario = korvane_sim::find_scenario("hr-lateral");
    const auto files = korvane_sim::write_night(scenario->build(small_night(11)), one.path());
    korvane_sim::write_night(scenario->build(small_night(11)), two.path());
    korvane_sim::write_night(scenario->build(small_night(12)), three.path());
    for (const auto& name : files) {
        if (name.rfind("_configuration/", 0) == 0) continue;  // they name their own directory
        EXPECT_EQ(file_text(one.file(name)), file_text(two.file(name))) << name;
    }
    EXPECT_NE(file_text(one.file("altair-1.fits")), file_text(three.file("altair-1.fits")));
}

// A noise seed of its own draws the frames anew and leaves the night itself (its truth) alone.
TEST(SimulatorNight, ANoiseSeedChangesTheFramesAndNotTheTruth) {
    korvane_test::TempDir one, two;
    const auto* scenario = korvane_sim::find_scenario("hr-lamp");
    korvane_sim::Overrides noisier = small_night(11);
    noisier.noise_seed = 12;
    korvane_sim::write_night(scenario->build(small_night(11)), one.path());
    korvane_sim::write_night(scenario->build(noisier), two.path());
    EXPECT_EQ(file_text(one.file("truth.json")), file_text(two.file("truth.json")));
    EXPECT_EQ(file_text(one.file("truth_raw.fits")), file_text(two.file("truth_raw.fits")));
    for (const char* frame : {"vega-1.fits", "neon-1.fits", "flat-1.fits"})
        EXPECT_NE(file_text(one.file(frame)), file_text(two.file(frame))) << frame;
}

// Column of an absorption line near `column` in a column profile: the centroid of its depth below
// the straight continuum through the ends of a window of 8 columns each side.
double absorption_centroid(const std::vector<double>& raw, double column) {
    const int c = static_cast<int>(std::lround(column));
    const double left = raw[c - 8], right = raw[c + 8];
    std::vector<double> depth(raw.size(), 0.0);
    for (int k = c - 7; k <= c + 7; ++k) depth[k] = left + (right - left) * (k - c + 8) / 16.0 - raw[k];
    return centroid(depth, c - 7, c + 7, 0.0);
}

double observed_column(const korvane_sim::NightPlan& plan, double rest) {
    return plan.instrument.column_of(rest * (1.0 + plan.target.velocity / korvane_sim::speed_of_light));
}

// The validation lines stand in the noiseless column profile where the truth puts them, spread
// over the detector with their sub-pixel phases.
TEST(SimulatorNight, ValidationLinesLieAtTheirTrueColumns) {
    korvane_test::TempDir dir;
    korvane_sim::Overrides o = small_night(5);
    o.columns = 1800;
    o.validation_lines = 12;
    const auto plan = korvane_sim::find_scenario("hr-lamp")->build(o);
    korvane_sim::write_night(plan, dir.path());
    ASSERT_EQ(plan.validation_lines.size(), 12u);
    const std::vector<double> raw = korvane_util::load_spec_fits(dir.file("truth_raw.fits")).first;
    double phases = 0.0;
    for (double rest : plan.validation_lines) {
        const double column = observed_column(plan, rest);
        EXPECT_NEAR(absorption_centroid(raw, column), column, 0.02) << rest;
        phases += column - std::floor(column);
    }
    EXPECT_NEAR(phases / 12.0, 0.5, 0.15);
}

// A wavelength error moves the target's lines by that many angstroms on the detector and leaves
// the lamp frames as they were.
TEST(SimulatorNight, AWavelengthErrorMovesTheTargetAndNotTheLamp) {
    korvane_test::TempDir plain, moved;
    korvane_sim::Overrides o = small_night(5);
    o.columns = 1800;
    o.validation_lines = 6;
    const auto* scenario = korvane_sim::find_scenario("hr-lamp");
    korvane_sim::write_night(scenario->build(o), plain.path());
    o.wavelength_error = 0.3;
    const auto plan = scenario->build(o);
    korvane_sim::write_night(plan, moved.path());
    const std::vector<double> raw = korvane_util::load_spec_fits(moved.file("truth_raw.fits")).first;
    for (double rest : plan.validation_lines) {
        const double column = plan.instrument.column_of(
            rest * (1.0 + plan.target.velocity / korvane_sim::speed_of_light) + 0.3);
        EXPECT_NEAR(absorption_centroid(raw, column), column, 0.02) << rest;
    }
    EXPECT_EQ(file_text(plain.file("neon-1.fits")), file_text(moved.file("neon-1.fits")));
    EXPECT_NE(file_text(plain.file("vega-1.fits")), file_text(moved.file("vega-1.fits")));
    EXPECT_NE(file_text(moved.file("truth.json")).find("\"wavelength_error_angstroms\": 0.3"),
              std::string::npos);
}

// A dark current of its own reaches the dark frames: their median over the offsets' is the current
// times the exposure, in ADU through the gain (each pixel's current drawn within 20 % of it).
TEST(SimulatorNight, ADarkCurrentReachesTheDarkFrames) {
    korvane_test::TempDir dir;
    korvane_sim::Overrides o = small_night(5);
    o.dark_current = 5.0;
    const auto plan = korvane_sim::find_scenario("hr-lamp")->build(o);
    korvane_sim::write_night(plan, dir.path());
    const Image dark = korvane_util::load_fits_image(dir.file("dark-1"), ".fits").first;
    const Image offset = korvane_util::load_fits_image(dir.file("offset-1"), ".fits").first;
    std::vector<double> difference(dark.size());
    for (std::size_t i = 0; i < dark.size(); ++i) difference[i] = dark.data()[i] - offset.data()[i];
    std::nth_element(difference.begin(), difference.begin() + difference.size() / 2, difference.end());
    EXPECT_NEAR(difference[difference.size() / 2], 5.0 * plan.target_exposure / plan.detector.gain,
                0.03 * 5.0 * plan.target_exposure / plan.detector.gain);
}

// A single master offset averages as many frames as its header says: the read noise between
// neighbouring rows (the bias pattern runs along the columns) falls with the square root of them.
TEST(SimulatorNight, SingleMastersSayHowManyFramesTheyAverage) {
    for (const int frames : {1, 20}) {
        korvane_test::TempDir dir;
        korvane_sim::Overrides o = small_night(5);
        o.masters = true;
        o.master_frames = frames;
        const auto plan = korvane_sim::find_scenario("hr-lamp")->build(o);
        korvane_sim::write_night(plan, dir.path());
        const auto [offset, header] = korvane_util::load_fits_image(dir.file("master_offset"), ".fits");
        EXPECT_EQ(header.get_int("NCOMBINE"), frames);
        double sum2 = 0.0;
        for (std::size_t y = 0; y + 1 < offset.rows(); ++y)
            for (std::size_t x = 0; x < offset.columns(); ++x)
                sum2 += std::pow(offset(y + 1, x) - offset(y, x), 2);
        const double noise = std::sqrt(sum2 / ((offset.rows() - 1) * offset.columns()) / 2.0);
        EXPECT_NEAR(noise, plan.detector.read_noise / plan.detector.gain / std::sqrt(frames),
                    0.03 * plan.detector.read_noise / plan.detector.gain)
            << frames;
    }
}

// Every scenario writes its series by the naming rule, its observation file, its configurations
// and its truth.
TEST(SimulatorNight, EveryScenarioWritesACompleteNight) {
    for (const auto& scenario : korvane_sim::scenarios()) {
        korvane_test::TempDir dir;
        auto overrides = small_night(3);
        const auto plan = scenario.build(overrides);
        const auto files = korvane_sim::write_night(plan, dir.path());
        for (const auto& name : files) {
            EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << scenario.name << " " << name;
        }
        EXPECT_TRUE(std::filesystem::exists(dir.file("object.yaml"))) << scenario.name;
        EXPECT_TRUE(std::filesystem::exists(dir.file("truth.json"))) << scenario.name;
        EXPECT_FALSE(plan.configurations.empty()) << scenario.name;
        for (const auto& configuration : plan.configurations) {
            EXPECT_TRUE(std::filesystem::exists(dir.file("_configuration/" + configuration.name + ".yaml")))
                << scenario.name;
        }
        if (!plan.reference.empty()) {
            EXPECT_TRUE(std::filesystem::exists(dir.file("_calib/" + plan.reference + ".fits")))
                << scenario.name;
        }
        int frames = 0;
        for (const auto& name : files)
            if (name.find("-1.fits") != std::string::npos) ++frames;
        EXPECT_GE(frames, 1) << scenario.name;
    }
}

}  // namespace
