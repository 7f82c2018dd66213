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
    Night(const std::string& scenario, int rows, int columns);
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

private:
    TempDir dir_;
};

}  // namespace korvane_test
