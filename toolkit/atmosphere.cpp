/*
 * Computes a target's observed elevation and azimuth for a FITS date at a site through ERFA, and
 * the atmosphere's continuum transmission at that elevation. compute_altaz feeds the elevation to
 * atmo_transmission. That function takes one air mass from air_mass and, at each wavelength, sums
 * Rayleigh, ozone and aerosol extinction in magnitudes per air mass. It returns each term's
 * transmission, the total, and the input values divided by the total.
 */
#include "toolkit/atmosphere.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

#include "toolkit/observation_time.h"

namespace korvane_util {

namespace {

constexpr double kDegree = ERFA_DD2R;

// Extinctions in magnitudes per air mass at l micrometres.
double rayleigh_extinction(double l, double altitude) {
    const double l2 = 1.0 / (l * l);
    const double n = 0.23465 + 107.6 / (146.0 - l2) + 0.93161 / (41.0 - l2);
    // l2 * l2 is l^-4. The exponential scales the term down with site altitude in kilometres, so
    // at sea level it is 1.
    return 0.0094977 * l2 * l2 * std::exp(-(altitude / 1000.0) / 7.996) * n * n;
}

double ozone_extinction(double l) {
    // Gaussian dip of 3.6 % peak at 0.589 um: at the centre t = 0.964, about 0.040 magnitudes.
    const double t = 1.0 - 0.036 * std::exp(-std::pow(l - 0.589, 2) / (0.075 * 0.075));
    double extinction = -2.5 * std::log10(t);
    // Only below 0.365 um is an ultraviolet ozone term centred at 0.175 um added.
    if (l < 0.365) extinction += 1.11 * 0.3 * 24700.0 * std::exp(-std::pow(l - 0.175, 2) / 0.002);
    return extinction;
}

double aerosol_extinction(double l, double aod) {
    // 2.5 log10(e^x) is about 1.0857 x, so at 0.55 um this gives 1.0857 * aod.
    return 2.5 * std::log10(std::exp(aod * std::pow(l / 0.55, -1.3)));
}

// With mass 2 and 0.1 magnitudes: 10^-0.08, about 0.832.
double transmission(double mass, double extinction) { return std::pow(10.0, -0.4 * mass * extinction); }

}  // namespace

HorizontalPosition compute_altaz(std::string_view date, double ra, double dec, double longitude,
                                 double latitude, double altitude) {
    const JulianDate utc = utc_from_fits_date(date);
    // No proper motion, parallax or radial velocity; pressure 0 switches refraction off.
    double azimuth = 0, zenith = 0, hour_angle = 0, obs_dec = 0, obs_ra = 0, eo = 0;
    eraAtco13(ra * kDegree, dec * kDegree, 0.0, 0.0, 0.0, 0.0, utc.jd1, utc.jd2, 0.0, longitude * kDegree,
              latitude * kDegree, altitude, 0.0, 0.0, 0.0, 0.0, 0.0, 0.55, &azimuth, &zenith, &hour_angle,
              &obs_dec, &obs_ra, &eo);
    // eraAnp wraps the azimuth into [0, 2pi) before the conversion to degrees.
    return {90.0 - zenith / kDegree, eraAnp(azimuth) / kDegree};
}

double air_mass(double elevation) {
    const double cos_z = std::cos((90.0 - elevation) * kDegree);
    // At the zenith the result is almost exactly 1. At elevation 30 it is about 1.9996. At the
    // horizon the exponential keeps it finite at 40.
    return 1.0 / (cos_z + 0.025 * std::exp(-11.0 * cos_z));
}

AtmosphericTransmission atmo_transmission(std::span<const double> values, std::span<const double> wavelengths,
                                          double elevation, double aod, double altitude) {
    const double mass = air_mass(elevation);
    const std::size_t n = wavelengths.size();
    AtmosphericTransmission out{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n),
                                std::vector<double>(n), std::vector<double>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        // Wavelengths arrive in angstroms and the laws take micrometres. values must hold at least
        // n entries.
        const double l = wavelengths[i] / 10000.0;
        const double a_r = rayleigh_extinction(l, altitude);
        const double a_o = ozone_extinction(l);
        const double a_a = aerosol_extinction(l, aod);
        out.rayleigh[i] = transmission(mass, a_r);
        out.ozone[i] = transmission(mass, a_o);
        out.aerosol[i] = transmission(mass, a_a);
        // Summing the magnitudes equals multiplying the three separate transmissions.
        out.total[i] = transmission(mass, a_r + a_o + a_a);
        out.corrected[i] = values[i] / out.total[i];
    }
    return out;
}

}  // namespace korvane_util
