/*
 * Builds the light sources of the simulated scene as functions of wavelength in angstroms. Star
 * models start from star_model, take fixed absorption or emission line lists, and the cooler ones
 * also get a seeded forest of weak lines. rest_value sums the optical depths of the absorption
 * lines, multiplies the continuum by the resulting transmission, then adds Gaussian emission
 * lines, unless a tabulated spectrum replaces all of that. Fixed lists give the neon lamp and the
 * sky lines, and Response gives a smooth instrument curve.
 */
#include "tools/simulator/scene_light.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "tools/simulator/random.h"

namespace korvane_sim {

namespace {

double line_shape(const AbsorptionLine& line, double wavelength) {
    const double d = wavelength - line.wavelength;
    const double gauss = std::exp(-0.5 * d * d / (line.sigma * line.sigma));
    const double lorentz = 1.0 / (1.0 + d * d / (line.gamma * line.gamma));
    return (1.0 - line.eta) * gauss + line.eta * lorentz;
}

// Past this distance a line changes the continuum by less than 1e-4 of its depth.
double line_reach(const AbsorptionLine& line) {
    // Lorentzian wings fall slowly, so any line with eta above zero reaches 100 gamma: a Balmer
    // line with sigma 3 and gamma 8 reaches max(18, 800) = 800 angstroms, while a pure Gaussian
    // line stops at 6 sigma.
    return std::max(6.0 * line.sigma, line.eta > 0 ? 100.0 * line.gamma : 0.0);
}

// Weak lines of metals and molecules, more crowded towards the blue, as in cool stars.
void add_forest(SourceModel& star, int count, double strongest, unsigned long long seed) {
    // The fixed constant is mixed with the seed, so the same seed always draws the same forest.
    Random random(stream_seed(seed, 0x466f72657374ULL));
    for (int k = 0; k < count; ++k) {
        // Inverse-wavelength sampling below: u = 0 gives 3600, u = 1 gives 7500, and u = 0.5 gives
        // about 4865 angstroms.
        const double u = random.uniform();
        // density of lines proportional to 1/lambda^2 between 3600 and 7500 angstroms
        const double wavelength = 1.0 / (1.0 / 3600.0 - u * (1.0 / 3600.0 - 1.0 / 7500.0));
        // Raising u to the power 2.5 makes most lines weak: depths run from 0.01 to strongest +
        // 0.01, and u = 0.5 gives 0.177 of strongest plus 0.01.
        const double depth = strongest * std::pow(random.uniform(), 2.5) + 0.01;
        // Each forest line gets a Gaussian sigma of 0.3 to 0.5 angstroms, a Lorentz gamma of 0.25
        // and a 15 percent wing weight.
        star.absorption.push_back({wavelength, depth, 0.3 + 0.2 * random.uniform(), 0.25, 0.15});
    }
}

// Shared starting point of every model; the continuum uses the black body only when the
// temperature is above zero.
SourceModel star_model(std::string label, double temperature, double velocity) {
    SourceModel star;
    star.label = std::move(label);
    star.temperature = temperature;
    star.velocity = velocity;
    return star;
}

}  // namespace

double black_body(double wavelength, double temperature) {
    const auto planck = [temperature](double angstroms) {
        const double microns = angstroms / 10000.0;
        // Planck's law with the wavelength in microns; the constant factors cancel in the ratio
        // below, so only the shape of the curve remains.
        return 1.0 / (std::pow(microns, 5) * (std::exp(14387.69 / (microns * temperature)) - 1.0));
    };
    // Dividing by the value at 5500 angstroms makes every temperature equal 1 there, so the
    // continua of different stars share one scale.
    return planck(wavelength) / planck(5500.0);
}

double SourceModel::rest_value(double wavelength) const {
    if (!table_wavelengths.empty()) {
        // lower_bound finds the first tabulated wavelength not below the request. Outside the
        // table the end values are held; inside it, the two neighbours are interpolated linearly,
        // and an exact match at k gives f = 1 and returns table_values[k].
        const auto it = std::lower_bound(table_wavelengths.begin(), table_wavelengths.end(), wavelength);
        if (it == table_wavelengths.begin()) return table_values.front();
        if (it == table_wavelengths.end()) return table_values.back();
        const auto k = static_cast<std::size_t>(it - table_wavelengths.begin());
        const double f =
            (wavelength - table_wavelengths[k - 1]) / (table_wavelengths[k] - table_wavelengths[k - 1]);
        return table_values[k - 1] + f * (table_values[k] - table_values[k - 1]);
    }
    double continuum = continuum_scale * (temperature > 0.0 ? black_body(wavelength, temperature) : 1.0);
    double optical_depth = 0.0;
    for (const auto& line : absorption) {
        if (std::fabs(wavelength - line.wavelength) > line_reach(line)) continue;
        // Depth is capped at 0.98 so the logarithm stays finite. Summing -log(1 - depth x shape)
        // turns overlapping lines into a product of their transmissions, and a lone line keeps its
        // stated central depth.
        optical_depth += -std::log(1.0 - std::min(line.depth, 0.98) * line_shape(line, wavelength));
    }
    double value = continuum * std::exp(-optical_depth);
    for (const auto& line : emission) {
        const double d = wavelength - line.wavelength;
        if (std::fabs(d) > 8.0 * line.sigma) continue;
        // Dividing by sigma sqrt(2 pi) makes the Gaussian integrate to flux. Emission is added
        // after the transmission is applied, so absorption lines never dim it.
        value += line.flux * std::exp(-0.5 * d * d / (line.sigma * line.sigma)) /
                 (line.sigma * std::sqrt(2.0 * M_PI));
    }
    return value;
}

SourceModel a_type_star(double velocity, unsigned long long seed) {
    SourceModel star = star_model("A1 V star", 9500.0, velocity);
    // Balmer series: broad Stark wings on a Gaussian core
    star.absorption = {
        {6562.80, 0.55, 3.0, 8.0, 0.6}, {4861.33, 0.62, 3.0, 9.0, 0.6}, {4340.47, 0.62, 3.0, 9.0, 0.6},
        {4101.74, 0.62, 3.0, 9.0, 0.6}, {3970.07, 0.60, 3.0, 8.0, 0.6}, {3889.05, 0.58, 2.5, 7.0, 0.6},
        {3835.38, 0.55, 2.5, 6.0, 0.6}, {3797.90, 0.50, 2.0, 5.0, 0.6}, {3770.63, 0.45, 2.0, 4.0, 0.6},
        {3750.15, 0.40, 2.0, 3.5, 0.6}, {3933.66, 0.25, 0.6, 0.5, 0.2}, {4481.23, 0.20, 0.6, 0.5, 0.2},
    };
    // 60 weak lines, at most 0.09 deep, on top of the Balmer series.
    add_forest(star, 60, 0.08, seed);
    return star;
}

SourceModel g_type_star(double velocity, unsigned long long seed) {
    SourceModel star = star_model("G2 V star", 5800.0, velocity);
    star.absorption = {
        {3933.66, 0.90, 1.0, 6.0, 0.6}, {3968.47, 0.88, 1.0, 5.0, 0.6}, {4045.81, 0.50, 0.3, 0.5, 0.2},
        {4101.74, 0.50, 0.6, 1.5, 0.3}, {4226.73, 0.70, 0.4, 0.8, 0.3}, {4271.76, 0.50, 0.3, 0.5, 0.2},
        {4305.00, 0.30, 6.0, 1.0, 0.0}, {4325.76, 0.50, 0.3, 0.5, 0.2}, {4340.47, 0.55, 0.6, 1.5, 0.3},
        {4383.55, 0.60, 0.3, 0.5, 0.2}, {4861.33, 0.60, 0.6, 2.0, 0.3}, {5167.32, 0.55, 0.4, 0.8, 0.3},
        {5172.68, 0.58, 0.4, 0.8, 0.3}, {5183.60, 0.60, 0.4, 0.8, 0.3}, {5269.54, 0.55, 0.3, 0.5, 0.2},
        {5328.04, 0.50, 0.3, 0.5, 0.2}, {5889.95, 0.75, 0.3, 0.6, 0.3}, {5895.92, 0.72, 0.3, 0.6, 0.3},
        {6122.22, 0.40, 0.3, 0.5, 0.2}, {6162.17, 0.42, 0.3, 0.5, 0.2}, {6494.98, 0.40, 0.3, 0.4, 0.2},
        {6562.80, 0.75, 0.6, 1.8, 0.3},
    };
    // 420 forest lines, up to 0.46 deep, crowd the cooler star.
    add_forest(star, 420, 0.45, seed);
    return star;
}

SourceModel solar_spectrum(unsigned long long seed) {
    // The same seed as g_type_star gives the identical line forest, here at zero velocity.
    SourceModel sun = g_type_star(0.0, seed);
    sun.label = "sunlight";
    return sun;
}

SourceModel be_star(double velocity) {
    SourceModel star = star_model("Be star", 20000.0, velocity);
    star.absorption = {{4861.33, 0.25, 3.0, 6.0, 0.5}, {6562.80, 0.15, 3.0, 6.0, 0.5}};
    star.emission = {{6562.80, 25.0, 2.2}, {6678.15, 1.6, 1.4}, {6516.08, 0.4, 0.9},
                     {5875.62, 2.0, 1.4},  {4861.33, 4.0, 1.8}, {7065.19, 0.8, 1.4}};
    return star;
}

SourceModel b_type_star(double velocity) {
    SourceModel star = star_model("B8 V star", 12500.0, velocity);
    star.absorption = {{6562.80, 0.50, 2.5, 6.0, 0.5}, {6678.15, 0.18, 0.8, 0.8, 0.2},
                       {6347.11, 0.10, 0.5, 0.5, 0.2}, {6371.37, 0.08, 0.5, 0.5, 0.2},
                       {5875.62, 0.22, 0.8, 0.8, 0.2}, {4861.33, 0.55, 2.5, 7.0, 0.5}};
    return star;
}

SourceModel tabulated_source(const std::string& file, double velocity) {
    auto [values, header] = korvane_util::load_spec_fits(file);
    // Temperature 0 does not matter here, because a non-empty table takes precedence in
    // rest_value; the file name becomes the label.
    SourceModel source = star_model(file, 0.0, velocity);
    // The axis is built from the header for as many samples as were read, so both tables have the
    // same length for the interpolation.
    source.table_wavelengths = korvane_util::wavelength_axis(header, values.size());
    source.table_values = std::move(values);
    return source;
}

std::vector<NarrowLine> neon_lines() {
    return {
        {5852.488, 0.55},
        {5881.895, 0.35},
        {5944.834, 0.45},
        {5975.534, 0.25},
        {6029.997, 0.30},
        {6074.338, 0.45},
        {6096.163, 0.55},
        {6143.063, 0.75},
        {6163.594, 0.45},
        {6217.281, 0.40},
        {6266.495, 0.55},
        {6304.789, 0.35},
        {6334.428, 0.70},
        {6382.992, 0.65},
        {6402.246, 1.00},
        {6506.528, 0.80},
        {6532.882, 0.45},
        {6598.953, 0.45},
        {6678.276, 0.40},
        {6717.043, 0.30},
        {6929.467, 0.55},
        {7032.410, 0.65},
        {7245.167, 0.45},
        {7438.891, 0.35},
        {7488.871, 0.40},
        // weaker lines
        {5400.562, 0.006},
        {5764.419, 0.004},
        {5820.156, 0.004},
        {5872.828, 0.003},
        {5902.462, 0.003},
        {5913.633, 0.003},
        {5965.471, 0.004},
        {6000.927, 0.004},
        {6064.536, 0.004},
        {6118.018, 0.003},
        {6128.450, 0.004},
        {6189.059, 0.003},
        {6246.729, 0.003},
        {6293.745, 0.004},
        {6313.692, 0.003},
        {6328.165, 0.004},
        {6351.862, 0.003},
        {6421.711, 0.003},
        {6444.712, 0.004},
        {6466.553, 0.004},
        {6483.082, 0.003},
        {6652.093, 0.004},
        {6666.359, 0.003},
        {6871.290, 0.004},
        {7173.938, 0.004},
        {7304.848, 0.003},
        {7535.774, 0.004},
        {7544.044, 0.003},
    };
}

std::vector<NarrowLine> sky_lines() {
    return {{4046.56, 0.3}, {4358.34, 0.6}, {5460.75, 1.0}, {5577.34, 0.5}, {5769.60, 0.3},
            {5790.66, 0.3}, {5889.95, 0.5}, {5895.92, 0.4}, {6300.30, 0.3}, {6363.78, 0.1},
            {6863.96, 0.1}, {7316.28, 0.1}, {7340.89, 0.1}};
}

double Response::value(double wavelength) const {
    const double d = (wavelength - peak) / width;
    // Gaussian about the peak times a linear tilt: at 8200 angstroms d = 1, exp(-1) = 0.368, the
    // tilt factor is 1 + 0.15 x 2600 / 6500 = 1.06, and the value is 0.39.
    return std::exp(-d * d) * (1.0 + tilt * (wavelength - peak) / 6500.0);
}

}  // namespace korvane_sim
