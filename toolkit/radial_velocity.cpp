#include "toolkit/radial_velocity.h"

#include <erfa.h>
#include <erfam.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "toolkit/console.h"
#include "toolkit/observation_time.h"

namespace korvane_util {

namespace {

using Vector = std::array<double, 3>;

constexpr double kLight = 299792458.0;                                            // m/s
constexpr double kAu = ERFA_DAU;                                                  // m
constexpr double kEarthRotation = 1.00273781191135448 * ERFA_D2PI / ERFA_DAYSEC;  // rad/s
// Gravitational parameters (m^3/s^2): IAU 2015 nominal Sun, Jupiter and Earth; the Moon's mass
// 7.34767309e22 kg with G = 6.6743e-11.
constexpr double kGmSun = 1.3271244e20;
constexpr double kGmJupiter = 1.2668653e17;
constexpr double kGmMoon = 6.6743e-11 * 7.34767309e22;
constexpr double kGmEarth = 3.986004e14;

double dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Vector& a) { return std::sqrt(dot(a, a)); }
Vector difference(const Vector& a, const Vector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vector scaled(const double* a, double factor) { return {a[0] * factor, a[1] * factor, a[2] * factor}; }

struct SiteMotion {
    Vector velocity;                   // GCRS, m/s
    double geocentric_distance = 0.0;  // m
};

// The site's rotation velocity in GCRS: ITRS -> CIRS by the Earth rotation angle (UT1 = UTC, no
// polar motion), CIRS -> GCRS by the transposed IAU 2006/2000A celestial-to-intermediate matrix;
// the velocity is the Earth's spin about the intermediate pole crossed with the position.
SiteMotion site_motion(const JulianDate& utc, const JulianDate& tt, double longitude, double latitude,
                       double altitude) {
    double itrs[3];
    eraGd2gc(ERFA_WGS84, longitude * ERFA_DD2R, latitude * ERFA_DD2R, altitude, itrs);
    double spin[3][3];
    eraIr(spin);
    eraRz(-eraEra00(utc.jd1, utc.jd2), spin);
    double cirs[3];
    eraRxp(spin, itrs, cirs);
    double c2i[3][3];
    eraC2i06a(tt.jd1, tt.jd2, c2i);
    double gcrs[3];
    eraTrxp(c2i, cirs, gcrs);
    double velocity[3];
    eraPxp(c2i[2], gcrs, velocity);
    return {scaled(velocity, kEarthRotation), eraPm(itrs)};
}

struct EarthState {
    Vector velocity;         // barycentric, m/s
    double potential = 0.0;  // sum of -GM / (c r) over the bodies at the site, m/s
};

// Earth's barycentric velocity and the gravitational redshift at the site, from ERFA's analytic
// ephemerides (epv00 for the Earth and the Sun, plan94 for Jupiter, moon98 for the Moon).
EarthState earth_state(const JulianDate& tt, double geocentric_distance) {
    double heliocentric[2][3], barycentric[2][3];
    eraEpv00(tt.jd1, tt.jd2, heliocentric, barycentric);
    double jupiter[2][3];
    eraPlan94(tt.jd1, tt.jd2, 5, jupiter);
    double moon[2][3];
    eraMoon98(tt.jd1, tt.jd2, moon);
    const Vector earth_from_sun = scaled(heliocentric[0], kAu);
    const Vector jupiter_from_earth = difference(scaled(jupiter[0], kAu), earth_from_sun);
    const double potential = -(kGmSun / norm(earth_from_sun) + kGmJupiter / norm(jupiter_from_earth) +
                               kGmMoon / (eraPm(moon[0]) * kAu) + kGmEarth / geocentric_distance) /
                             kLight;
    return {scaled(barycentric[1], kAu / ERFA_DAYSEC), potential};
}

std::string velocity_text(double metres_per_second) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f km / s", metres_per_second / 1000.0);
    return text;
}

}  // namespace

double barycentric_correction(std::string_view date, double ra, double dec, double longitude, double latitude,
                              double altitude) {
    const JulianDate utc = utc_from_fits_date(date);
    const JulianDate tt = tt_from_utc(utc);
    const SiteMotion site = site_motion(utc, tt, longitude, latitude, altitude);
    const EarthState earth = earth_state(tt, site.geocentric_distance);
    double direction[3];
    eraS2c(ra * ERFA_DD2R, dec * ERFA_DD2R, direction);
    Vector beta;
    for (int k = 0; k < 3; ++k) beta[k] = (earth.velocity[k] + site.velocity[k]) / kLight;
    const double gamma = 1.0 / std::sqrt(1.0 - dot(beta, beta));
    const double zb = gamma * (1.0 + dot(beta, {direction[0], direction[1], direction[2]})) /
                      (1.0 + earth.potential / kLight);
    return kLight * (zb - 1.0);
}

VelocityCorrection get_topocentric_velocity(double ra, double dec, std::string_view date, double longitude,
                                            double latitude, double altitude, double object_velocity) {
    const double vb = barycentric_correction(date, ra, dec, longitude, latitude, altitude);
    print_line("Barycentric velocity : " + velocity_text(-vb));
    const double applied = 1000.0 * object_velocity * (1.0 + vb / kLight) - vb;
    print_line((applied < 0.0 ? "Object toward the Earth by : " : "Object forward the Earth by : ") +
               velocity_text(applied));
    return {applied, vb / 1000.0};
}

}  // namespace korvane_util
