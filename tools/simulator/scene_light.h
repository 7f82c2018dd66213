// Spectra of the light that enters the slit, as functions of wavelength (angstroms): stellar
// models (black body with absorption lines of Gaussian core and Lorentzian wings, emission lines,
// a radial velocity), tabulated spectra read from profile files, the night sky, the neon lamp,
// the flat-field lamp and the instrument's smooth response.
#pragma once

#include <string>
#include <vector>

namespace korvane_sim {

inline constexpr double speed_of_light = 299792.458;  // km/s

// A line profile of central depth `depth` (0..1 of the continuum): (1 - eta) Gaussian core of
// `sigma` plus eta Lorentzian wings of half-width `gamma`.
struct AbsorptionLine {
    double wavelength = 0.0;
    double depth = 0.0;
    double sigma = 1.0;
    double gamma = 1.0;
    double eta = 0.0;
};

// Gaussian line of integrated `flux` (continuum units x angstroms) and width `sigma`.
struct EmissionLine {
    double wavelength = 0.0;
    double flux = 0.0;
    double sigma = 0.5;
};

// Rest-frame model of a source; `value` gives the observed spectrum at a wavelength after the
// Doppler shift of `velocity`. A tabulated spectrum, when present, replaces the black body and
// the lines.
struct SourceModel {
    std::string label;
    double temperature = 0.0;  // kelvin; 0 = flat continuum
    std::vector<AbsorptionLine> absorption;
    std::vector<EmissionLine> emission;
    double continuum_scale = 1.0;  // emission-only sources: continuum weight
    double velocity = 0.0;         // km/s, positive away from the observer
    std::vector<double> table_wavelengths;
    std::vector<double> table_values;

    double rest_value(double wavelength) const;
    double value(double wavelength) const {
        return rest_value(wavelength / (1.0 + velocity / speed_of_light));
    }
};

// Planck curve at `wavelength` for `temperature`, normalised to 1 at 5500 angstroms.
double black_body(double wavelength, double temperature);

// Built-in stars. `seed` draws the weak metal-line forest of the cooler stars.
SourceModel a_type_star(double velocity, unsigned long long seed);
SourceModel g_type_star(double velocity, unsigned long long seed);
SourceModel be_star(double velocity);                 // emission lines on a hot continuum
SourceModel b_type_star(double velocity);             // Halpha and He I in absorption
SourceModel solar_spectrum(unsigned long long seed);  // sunlight reflected by an extended body

// A tabulated spectrum (wavelengths increasing) read from a profile file.
SourceModel tabulated_source(const std::string& file, double velocity);

// A narrow line of a lamp or of the sky: wavelength and relative intensity.
struct NarrowLine {
    double wavelength = 0.0;
    double intensity = 0.0;
};

// The 25 neon lines that calibrations identify, with relative intensities of a typical lamp,
// followed by weaker neon lines (below 1 % of the brightest).
std::vector<NarrowLine> neon_lines();
// Night-sky lines of a suburban site (mercury and sodium street lights, airglow).
std::vector<NarrowLine> sky_lines();

// Smooth instrument response (0..1): optics, grating blaze and detector efficiency.
struct Response {
    double peak = 5600.0;   // angstroms
    double width = 2600.0;  // angstroms, 1/e half-width
    double tilt = 0.15;     // linear change over 6500 angstroms
    double value(double wavelength) const;
};

}  // namespace korvane_sim
