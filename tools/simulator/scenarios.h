// The named observation nights. Each scenario builds a complete plan from a seed and the
// overrides of the command line; the same seed and overrides always give the same night.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/simulator/night.h"

namespace korvane_sim {

// Command-line overrides; an empty field keeps the scenario's own value.
struct Overrides {
    std::optional<std::uint64_t> seed;
    std::optional<std::uint64_t> noise_seed;  // the frames' noise alone (see NightPlan)
    std::optional<int> rows, columns;
    std::optional<int> targets, lamps, offsets, darks, flats;
    std::optional<double> exposure;
    std::optional<double> level;  // electrons per column per exposure of the target (noise rises as it falls)
    std::optional<double> dark_current;  // electrons per second per pixel of the camera
    double wavelength_error = 0.0;       // angstroms, see NightPlan
    bool masters = false;
    std::optional<int> master_frames;  // frames averaged into each single master
    std::string profile;               // a profile file that replaces the target's spectrum
    std::string telluric;              // molecular transmission profile applied to the target, empty for none
    // Narrow lines of known wavelength added to the target; the target then defaults to a
    // brighter, longer series seen through no molecular absorption (see validation_lines.h).
    int validation_lines = 0;
};

struct Scenario {
    std::string name;
    std::string summary;
    std::function<NightPlan(const Overrides&)> build;
};

const std::vector<Scenario>& scenarios();
const Scenario* find_scenario(const std::string& name);

}  // namespace korvane_sim
