// Water-vapour (telluric) lines near H-alpha: their measurement on a normalised profile, a
// synthetic absorption built from a molecular transmission model, and their removal from
// profile files. Wavelengths in angstroms; sample indices from 0.
#pragma once

#include <span>
#include <vector>

namespace korvane_util {

// Reference telluric lines and the windows where the model's scale is fitted.
inline constexpr double kTelluricLines[] = {6543.907, 6548.622, 6572.072, 6574.847};
inline constexpr double kTelluricWindows[][2] = {
    {6543.0, 6545.0}, {6547.0, 6550.0}, {6571.2, 6573.0}, {6574.0, 6576.0}};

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
