// A night written by korvane-sim (small detector) in a fresh directory, which is also the
// program directory of the runs made on it (it holds _configuration and _calib with the
// reference spectrum). Its truth.json is read through Python.
#pragma once

#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/temp_dir.h"

namespace korvane_test {

class Night {
public:
    // `options` are more korvane-sim options, such as "--level 1500" (a later --seed wins).
    Night(const std::string& scenario, int rows, int columns, const std::string& options = "");
    Night(const Night&) = delete;
    Night& operator=(const Night&) = delete;

    // The night's directory, ending with '/'.
    std::string path() const { return dir_.path() + "/"; }
    std::string configuration(const std::string& name) const;

    // Sets `key` of a configuration to `value` (the line of the key replaced, or one appended)
    // and returns the configuration's path.
    std::string configure(const std::string& name, const std::string& key, const std::string& value) const;
    // Writes the night's object.yaml.
    void write_observations(const std::string& text) const;

    // Numbers printed by a Python expression over the truth (json loaded as t, numpy as np).
    std::vector<double> truth(const std::string& expression) const;

    // Runs the engine on a configuration of the night; `results` receives the returned list.
    Captured run(const std::string& configuration, std::vector<std::string>* results = nullptr) const;

    // RMS over columns first..last (default: the whole detector) of the difference to the true
    // polynomial, in columns.
    double column_rms(const std::vector<double>& coefficients, int first = 0, int last = -1) const;

    // Where the night's validation lines (korvane-sim --validation-lines) lie in a final profile
    // against their true wavelengths, in columns of the true law, in the truth's order: each
    // measured by a Gaussian on a linear continuum (scipy) over three line-spread widths.
    std::vector<double> validation_line_errors(const std::string& profile) const;

private:
    TempDir dir_;
};

// Writes a profile `file` on a 1 A grid w from `first` to `last` (excluded), its values given by a
// Python expression of w (numpy array) and t (the night's truth.json), numpy as np.
// `night_directory` ends with '/'.
void write_truth_profile(const std::string& night_directory, const std::string& file, double first,
                         double last, const std::string& expression);

// Writes the response of a simulated night's flat-fielded instrument as a profile `file` on a 1 A
// grid from `first` to `last` (excluded), normalised to a mean of 1: the flat (the lamp's black
// body seen through the same optics) takes the optics' throughput out, leaving the atmosphere
// over the lamp's colour. `night_directory` ends with '/'.
void write_flat_fielded_response(const std::string& night_directory, const std::string& file, double first,
                                 double last);

}  // namespace korvane_test
