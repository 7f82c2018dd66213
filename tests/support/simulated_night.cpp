/*
 * Builds simulated nights for engine tests. The constructor runs korvane-sim into a temporary
 * directory; tests then edit its configurations, run the engine with output captured, and compare
 * results with truth.json. The truth is read by printing numpy expressions and parsing the
 * numbers, so a failing script yields an empty vector.
 */
#include "tests/support/simulated_night.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/entry.h"
#include "tests/support/python_oracle.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/numeric/fitting.h"

namespace korvane_test {

Night::Night(const std::string& scenario, int rows, int columns, const std::string& options) {
    // The options come after the fixed arguments, so a --seed among them overrides 7. A nonzero
    // status fails the test but does not stop construction.
    const std::string command = std::string(KORVANE_BIN_DIR) + "/korvane-sim " + scenario + " " +
                                dir_.path() + " --seed 7 --rows " + std::to_string(rows) + " --columns " +
                                std::to_string(columns) + " --targets 2 " + options + " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

std::string Night::configuration(const std::string& name) const {
    return dir_.file("_configuration/" + name + ".yaml");
}

std::string Night::configure(const std::string& name, const std::string& key,
                             const std::string& value) const {
    std::ifstream in(configuration(name));
    std::string text, line;
    bool found = false;
    // A key matches only at the start of a line and directly before a colon, so an indented key is
    // left alone and key "a" does not touch "ab: 1". Every matching line is replaced.
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            line = key + ": " + value;
            found = true;
        }
        text += line + "\n";
    }
    if (!found) text += key + ": " + value + "\n";
    std::ofstream(configuration(name)) << text;
    return configuration(name);
}

void Night::write_observations(const std::string& text) const {
    std::ofstream(dir_.file("object.yaml")) << text;
}

std::vector<double> Night::truth(const std::string& expression) const {
    // The expression is spliced into print(*(...)), so it must be iterable; a scalar needs a list
    // around it, as in column_rms.
    return python_values("import json\nimport numpy as np\nt = json.load(open('" + dir_.file("truth.json") +
                         "'))\nprint(*(" + expression + "))\n");
}

Captured Night::run(const std::string& configuration, std::vector<std::string>* results) const {
    return capture([&] {
        std::vector<std::string> list = korvane::main(configuration, dir_.path());
        // `results` is filled only when korvane::main returns normally.
        if (results) *results = list;
    });
}

// Each column's wavelength error is turned into columns by dividing it by the true law's change
// across that column. With a true law of 6500 + 0.1 x and a fit 0.02 A off everywhere, each term
// is 0.2 and the RMS is 0.2.
double Night::column_rms(const std::vector<double>& coefficients, int first, int last) const {
    using korvane_util::polyval;
    const std::vector<double> truth_c = truth("t['dispersion']['coefficients']");
    // Any negative last means the whole detector: the truth's column count minus one.
    if (last < 0) last = static_cast<int>(truth("[t['image']['columns']]").at(0)) - 1;
    double sum = 0.0;
    for (int x = first; x <= last; ++x) {
        const double step = polyval(truth_c, x + 0.5) - polyval(truth_c, x - 0.5);
        const double d = (polyval(coefficients, x) - polyval(truth_c, x)) / step;
        sum += d * d;
    }
    return std::sqrt(sum / (last - first + 1));
}

void write_truth_profile(const std::string& night_directory, const std::string& file, double first,
                         double last, const std::string& expression) {
    // With np.arange, last is excluded: first 6500 and last 6503 give values at 6500, 6501 and
    // 6502.
    const std::vector<double> values = python_values(
        "import json, numpy as np\n"
        "t = json.load(open('" +
        night_directory +
        "truth.json'))\n"
        "first, last = " +
        python_list({first, last}) +
        "\n"
        "w = np.arange(first, last, 1.0)\n"
        "print(' '.join(repr(float(x)) for x in " +
        expression + "))\n");
    // Empty means the script failed or printed nothing; the ASSERT returns before any file is
    // written.
    ASSERT_FALSE(values.empty());
    korvane_util::save_spec_fits(file, values,
                                 korvane_util::minimal_profile_header(values.size(), first, 1.0));
}

void write_flat_fielded_response(const std::string& night_directory, const std::string& file, double first,
                                 double last) {
    const std::string lamp =
        "(w ** -5 / np.expm1(1.4387769e8 / (w * t['frames']['flat_lamp_temperature_k'])))";
    const std::string atmosphere = "np.interp(w, t['response']['wavelengths'], t['response']['atmosphere'])";
    const std::string response = "(" + atmosphere + " / " + lamp + ")";
    // The mean is taken over the same grid w, so the normalisation depends on first and last.
    write_truth_profile(night_directory, file, first, last, response + " / " + response + ".mean()");
}

// The wavelength of 0-based index i is CRVAL1 + (i + 1 - CRPIX1) x CDELT1. With CRVAL1 6500,
// CDELT1 0.5 and CRPIX1 1, index 4 is 6502. Each fitted centre's offset is divided by the law's
// slope at the line's column.
std::vector<double> Night::validation_line_errors(const std::string& profile) const {
    return python_values(
        "import json\nimport numpy as np\nfrom astropy.io import fits\nfrom scipy.optimize import curve_fit\n"
        "t = json.load(open('" +
        dir_.file("truth.json") +
        "'))\n"
        "law = np.array(t['dispersion']['coefficients'])\nfwhm = t['dispersion']['lsf_fwhm_columns']\n"
        "with fits.open('" +
        profile +
        "') as f:\n"
        "    y = f[0].data.astype(float)\n    h = f[0].header\n"
        "x = h['CRVAL1'] + (np.arange(y.size) + 1 - h.get('CRPIX1', 1)) * h['CDELT1']\n"
        "for line in t['target']['validation_lines']:\n"
        "    w0 = line['wavelength']\n    slope = np.polyval(np.polyder(law), line['column'])\n"
        "    near = np.abs(x - w0) < 3 * fwhm * slope\n"
        "    model = lambda x, a, b, depth, mu, s: (a + b * (x - w0)) * (1 - depth * np.exp(-0.5 * ((x - mu) "
        "/ s) ** 2))\n"
        "    p, _ = curve_fit(model, x[near], y[near], p0=[np.median(y[near]), 0, 0.3, w0, fwhm * slope / "
        "2.3548])\n"
        "    print((p[3] - w0) / slope)\n");
}

}  // namespace korvane_test
