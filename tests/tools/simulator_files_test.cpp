// astropy reads every file of a simulated night, and reads the same values as the project's
// reader; Python's json and yaml read the truth, the observation file and the configurations.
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

}  // namespace
