// Elevation, azimuth and barycentric correction against astropy, offline: no IERS download,
// UT1 - UTC passed as 0 as the toolkit takes it.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/python_oracle.h"
#include "toolkit/atmosphere.h"
#include "toolkit/radial_velocity.h"

namespace {

// UTC date in ISO form, right ascension and declination in degrees, geodetic longitude and
// latitude in degrees, altitude in metres.
struct Case {
    const char* date;
    double ra, dec, longitude, latitude, altitude;
};

// The sites lie in both hemispheres and at altitudes from 0 to 4205 m; two dates carry fractional
// seconds.
const std::vector<Case> kCases = {
    {"2000-03-21T00:00:00", 279.23473, 38.78369, 2.3522, 48.8566, 35.0},
    {"2008-12-31T23:59:59.5", 83.82208, -5.39111, -70.7313, -29.2563, 2400.0},
    {"2016-07-04T03:17:42.25", 201.29825, -11.16132, 155.4681, 19.8207, 4205.0},
    {"2024-08-01T22:13:05.123", 310.35798, 45.28034, 5.7133, 43.9317, 650.0},
    {"2030-01-15T18:00:00", 101.28716, -16.71612, 116.0, -31.95, 0.0},
};

std::string astropy_script() {
    std::ostringstream code;
    // Twelve significant digits keep the coordinates written into the script close to the doubles
    // the C++ side uses.
    code.precision(12);
    code << "import warnings\nwarnings.simplefilter('ignore')\n"
            "from astropy.utils import iers\n"
            "iers.conf.auto_download = False\niers.conf.auto_max_age = None\n"
            "iers.conf.iers_degraded_accuracy = 'ignore'\n"
            "import astropy.units as u\n"
            "from astropy.time import Time\n"
            "from astropy.coordinates import SkyCoord, EarthLocation, AltAz\n"
            "cases = [";
    for (const Case& c : kCases)
        code << "('" << c.date << "'," << c.ra << ',' << c.dec << ',' << c.longitude << ',' << c.latitude
             << ',' << c.altitude << "),";
    // Pressure 0 turns astropy's refraction off, so elevation is geometric. One line per case
    // gives elevation, azimuth and the barycentric correction in m/s.
    code << "]\n"
            "for d, ra, dec, lon, lat, h in cases:\n"
            "    t = Time(d, scale='utc')\n"
            "    t.delta_ut1_utc = 0.0\n"
            "    site = EarthLocation.from_geodetic(lon * u.deg, lat * u.deg, h * u.m)\n"
            "    star = SkyCoord(ra * u.deg, dec * u.deg, frame='icrs')\n"
            "    aa = star.transform_to(AltAz(obstime=t, location=site, pressure=0 * u.hPa))\n"
            "    vb = star.radial_velocity_correction(kind='barycentric', obstime=t, location=site)\n"
            "    print(repr(aa.alt.deg), repr(aa.az.deg), repr(vb.to(u.m / u.s).value))\n";
    return code.str();
}

TEST(SiteMotionOracle, AltazAndBarycentricCorrectionMatchAstropy) {
    const std::vector<double> expected = korvane_test::python_values(astropy_script());
    // Three values per case, in the order printed by the script.
    ASSERT_EQ(expected.size(), 3 * kCases.size());
    for (std::size_t k = 0; k < kCases.size(); ++k) {
        const Case& c = kCases[k];
        SCOPED_TRACE(c.date);
        const auto position =
            korvane_util::compute_altaz(c.date, c.ra, c.dec, c.longitude, c.latitude, c.altitude);
        // The tolerance is one arcsecond.
        EXPECT_NEAR(position.elevation, expected[3 * k], 1.0 / 3600.0);
        // std::remainder wraps the difference into [−180, 180], so 359.9999° against 0.0001° gives
        // −0.0002° rather than 359.9998°. Scaling by cos(elevation) turns it into an on-sky angle
        // that shrinks toward the zenith.
        const double azimuth_error = std::remainder(position.azimuth - expected[3 * k + 1], 360.0);
        EXPECT_NEAR(azimuth_error * std::cos(position.elevation * M_PI / 180.0), 0.0, 1.0 / 3600.0);
        const double vb =
            korvane_util::barycentric_correction(c.date, c.ra, c.dec, c.longitude, c.latitude, c.altitude);
        // The barycentric correction must agree within 0.5 m/s.
        EXPECT_NEAR(vb, expected[3 * k + 2], 0.5);
    }
}

}  // namespace
