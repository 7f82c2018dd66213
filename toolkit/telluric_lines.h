// Measurement of the reference telluric lines on a normalised profile, and the end-to-end trend
// removal. Wavelengths in angstroms; sample indices from 0.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace korvane_util {

// The water-vapour lines near H-alpha that the program measures (angstroms, in air): all ten in
// the editor's wavelength check, four of them in check_atm (kTelluricLines). They are the line
// centres of the molecular model shipped in atmo_molecular; the editor's list once gave 6543.912
// and 6548.627, so that its check found 0.005 A on those two lines of a profile matching the
// model exactly.
inline constexpr std::array<double, 10> kWaterVapourLines = {
    6523.85, 6536.726, 6543.907, 6548.622, 6552.632, 6572.072, 6574.847, 6580.794, 6586.559, 6594.375};

struct TelluricCheck {
    std::vector<double> offsets;      // line - fitted centre, for each line measured
    std::vector<double> lines;        // the reference wavelengths measured
    std::vector<double> intensities;  // profile value nearest each fitted centre
    double mean_fwhm = 0.0;           // sums over the measured lines divided by 4
    double mean_oc = 0.0;
    int power_resolution = 0;  // integer part of mean centre / mean FWHM; 0 when no line was measured
};

// Gaussian fits of the four reference lines on a profile normalised to a continuum of 1, with
// `step` the profile's step. Stops with "ERROR: line out of range." when a line is too near an
// end, and with "ERROR: Fail to find a telluric line." and the line's wavelength when its fits
// stay narrower than 0.01 A or its final window holds fewer than three samples.
TelluricCheck check_atm(std::span<const double> wavelengths, std::span<const double> values, double step);

// Values minus the straight line from the first value with slope (last - first) / N.
std::vector<double> soust_conti(std::span<const double> values);

}  // namespace korvane_util
