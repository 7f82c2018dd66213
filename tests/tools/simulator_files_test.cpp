// astropy reads every file of a simulated night, and reads the same values as the project's
// reader; Python's json and yaml read the truth, the observation file and the configurations.
// The continuum extinction a night's target is seen through is the one astropy's elevation and a
// numpy reading of the extinction law give.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/python_oracle.h"
#include "tests/support/temp_dir.h"
#include "toolkit/fits_files.h"
#include "tools/simulator/night.h"
#include "tools/simulator/scenarios.h"

namespace {

double total(const std::vector<double>& values) {
    double sum = 0.0;
    for (double v : values) sum += v;
    return sum;
}

TEST(SimulatorFiles, AstropyReadsEveryFileAsWritten) {
    for (const std::string name : {"lr-star-g", "hr-lamp"}) {
        korvane_test::TempDir dir;
        korvane_sim::Overrides o;
        o.rows = 300;
        o.columns = 600;
        o.targets = 2;
        o.offsets = o.darks = o.flats = 2;
        o.masters = name == "lr-star-g";
        const auto plan = korvane_sim::find_scenario(name)->build(o);
        const auto files = korvane_sim::write_night(plan, dir.path());

        std::vector<std::string> fits;
        for (const auto& file : files)
            if (file.ends_with(".fits")) fits.push_back(file);
        std::string list = "[";
        for (const auto& file : fits) list += "'" + file + "',";
        list += "]";
        const auto values = korvane_test::python_values(
            "import json, yaml, numpy as np\n"
            "from astropy.io import fits\n"
            "d = '" +
            dir.path() +
            "/'\n"
            "for f in " +
            list +
            ":\n"
            "    with fits.open(d + f) as h:\n"
            "        h.verify('exception')\n"
            "        p = h[0]\n"
            "        camera = p.header['BITPIX'] == 16\n"
            "        if camera: assert p.header['BZERO'] == 32768 and 'DATE-OBS' in p.header\n"
            "        print(p.header['NAXIS'], 1 if camera else 0, float(np.sum(p.data.astype(np.float64))))\n"
            "truth = json.load(open(d + 'truth.json'))\n"
            "entries = yaml.safe_load(open(d + 'object.yaml'))\n"
            "for c in truth['configurations']:\n"
            "    assert yaml.safe_load(open(d + '_configuration/' + c + '.yaml'))['working_path'] == d\n"
            "print(len(truth['geometry']['posy']), len(list(entries.values())[0]))\n");
        ASSERT_EQ(values.size(), 3 * fits.size() + 2) << name;
        for (std::size_t k = 0; k < fits.size(); ++k) {
            const std::string path = dir.file(fits[k]);
            const double axes = values[3 * k];
            double sum = 0.0;
            if (axes == 2) {
                sum = total(
                    korvane_util::load_fits_image(path.substr(0, path.size() - 5), ".fits").first.values());
            } else {
                sum = total(korvane_util::load_spec_fits(path).first);
            }
            EXPECT_NEAR(values[3 * k + 2], sum, 1e-6 * std::abs(sum)) << fits[k];
            if (fits[k].find('-') != std::string::npos) {
                EXPECT_EQ(values[3 * k + 1], 1.0) << fits[k];
            }
        }
        EXPECT_EQ(values[3 * fits.size()], plan.targets);
        EXPECT_EQ(values[3 * fits.size() + 1], 12.0);
    }
}

// Over a low-resolution night (3800 to 7300 A), where Rayleigh scattering and the ozone band
// shape the continuum, the transmission of the truth follows the extinction law at every
// wavelength: an elevation of astropy's for the first target frame's date, and the air mass,
// Rayleigh, ozone and aerosol terms written out with numpy.
TEST(SimulatorFiles, TargetSeenThroughTheExtinctionAtItsElevation) {
    korvane_test::TempDir dir;
    korvane_sim::Overrides o;
    o.rows = 200;
    o.columns = 500;
    o.targets = 1;
    o.offsets = o.darks = o.flats = 1;
    korvane_sim::write_night(korvane_sim::find_scenario("lr-star-a")->build(o), dir.path());
    const auto values = korvane_test::python_values(
        "import json, warnings\nimport numpy as np\nfrom astropy.io import fits\n"
        "from astropy.utils import iers\nimport astropy.units as u\n"
        "from astropy.coordinates import SkyCoord, EarthLocation, AltAz\nfrom astropy.time import Time\n"
        "iers.conf.auto_download = False\nwarnings.simplefilter('ignore')\n"
        "d = '" +
        dir.path() +
        "/'\nt = json.load(open(d + 'truth.json'))\ns, g = t['site'], t['target']\n"
        "where = EarthLocation.from_geodetic(s['longitude'] * u.deg, s['latitude'] * u.deg, s['altitude'] * "
        "u.m)\n"
        "date = Time(fits.getheader(d + 'vega-1.fits')['DATE-OBS'], scale='utc')\n"
        "e = SkyCoord(g['ra'] * u.deg, g['dec'] * u.deg).transform_to(AltAz(obstime=date, "
        "location=where)).alt.deg\n"
        "l = np.array(t['response']['wavelengths']) / 1e4\nc = np.cos(np.radians(90 - e))\n"
        "X = 1 / (c + 0.025 * np.exp(-11 * c))\nn = 0.23465 + 107.6 / (146 - l**-2) + 0.93161 / (41 - "
        "l**-2)\n"
        "rayleigh = 0.0094977 * l**-4 * np.exp(-s['altitude'] / 1000 / 7.996) * n**2\n"
        "ozone = -2.5 * np.log10(1 - 0.036 * np.exp(-((l - 0.589) / 0.075)**2))\n"
        "aerosol = 2.5 * np.log10(np.exp(g['aod'] * (l / 0.55)**-1.3))\n"
        "T = 10**(-0.4 * X * (rayleigh + ozone + aerosol))\n"
        "print(e, g['elevation_degrees'], np.max(np.abs(np.array(t['response']['atmosphere']) / T - 1)), "
        "T.min(), T.max(), l.min())\n");
    ASSERT_EQ(values.size(), 6u);
    EXPECT_NEAR(values[1], values[0], 0.01);  // the simulator's elevation, degrees
    EXPECT_LT(values[2], 1e-4);               // largest relative difference of the transmissions
    // The night is one where the law matters: the blue end loses a good part more than the red.
    EXPECT_LT(values[3], values[4] - 0.1);
    EXPECT_GT(values[5], 0.365);  // above the ozone's ultraviolet term, which the numpy law leaves out
}

}  // namespace
