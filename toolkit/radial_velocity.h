// Barycentric radial-velocity correction of an observation and its composition with the
// object's own radial velocity. Velocities in m/s unless said otherwise.
#pragma once

#include <string_view>

namespace korvane_util {

// The correction to add to a velocity measured at the WGS84 site (east longitude, latitude in
// degrees, altitude in metres) at the UTC date text to make it barycentric, for the ICRS
// direction (ra, dec) in degrees: c (z_b - 1) with the barycentric redshift of the observer's
// motion and of the gravitational potential of the Sun, the Earth, the Moon and Jupiter
// (Wright & Eastman 2014, eq. 28, without Shapiro delay or stellar motion). UT1 - UTC and the
// polar motion are taken as 0: no Earth-orientation table can be fetched here.
double barycentric_correction(std::string_view date, double ra, double dec, double longitude, double latitude,
                              double altitude);

struct VelocityCorrection {
    double applied = 0.0;      // m/s: 1000 v (1 + vb / c) - vb
    double barycentric = 0.0;  // vb in km/s
};

// Prints "Barycentric velocity : {-vb:.3f} km / s" and the object's line, "Object toward the
// Earth by : " (negative result) or "Object forward the Earth by : ", with the result in km/s.
// object_velocity in km/s.
VelocityCorrection get_topocentric_velocity(double ra, double dec, std::string_view date, double longitude,
                                            double latitude, double altitude, double object_velocity);

}  // namespace korvane_util
