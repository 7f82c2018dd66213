// The target seen from the site: its elevation at the time of observation, and the continuous
// extinction of the Earth's atmosphere (Rayleigh scattering, ozone, aerosols) along that line of
// sight. Angles in degrees, wavelengths in angstroms, site altitude in metres.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace korvane_util {

struct HorizontalPosition {
    double elevation = 0.0;  // degrees above the horizon, no refraction
    double azimuth = 0.0;    // degrees, from north through east
};

// ICRS (ra, dec) seen from the WGS84 site (east longitude, latitude, altitude) at the UTC date
// text (FITS DATE-OBS). No Earth-orientation table can be fetched here, so UT1 - UTC and the
// polar motion are taken as 0 (an error of at most about 15 arcseconds in the hour angle).
HorizontalPosition compute_altaz(std::string_view date, double ra, double dec, double longitude,
                                 double latitude, double altitude);

// Air mass of an elevation: 1 / (cos z + 0.025 exp(-11 cos z)), z the zenith angle.
double air_mass(double elevation);

struct AtmosphericTransmission {
    std::vector<double> corrected;  // values / total
    std::vector<double> total;
    std::vector<double> rayleigh;
    std::vector<double> ozone;
    std::vector<double> aerosol;
};

// Transmissions (fractions, 1 = none absorbed) at each wavelength for the elevation, the aerosol
// optical depth at 0.55 um and the site altitude, and the values divided by the total.
AtmosphericTransmission atmo_transmission(std::span<const double> values, std::span<const double> wavelengths,
                                          double elevation, double aod, double altitude);

}  // namespace korvane_util
