// korvane-sim: writes a simulated observation night of a slit spectrograph, with its truth.
//
//   korvane-sim --list
//   korvane-sim SCENARIO DIR [--seed N] [--noise-seed N] [--rows N] [--columns N] [--targets N]
//               [--lamps N] [--offsets N] [--darks N] [--flats N] [--exposure S] [--level E]
//               [--masters] [--profile FILE] [--telluric FILE | --no-telluric] [--validation-lines N]
//               [--wavelength-error A] [--dark-current E] [--master-frames N]
//
// --noise-seed draws only the frames' noise anew: the same night otherwise. --level sets the
// target's median electrons per column per exposure: a fainter target is a noisier night.
// --wavelength-error moves the target's light (star and atmosphere, telluric lines included) A
// angstroms redder on the detector than the lamps and the calibration say: a night whose
// wavelength scale is known to be wrong by A. --dark-current sets the camera's dark current in
// electrons per second per pixel (hot pixels apart). --master-frames sets how many frames the single
// masters of --masters average (20 unless said; their headers carry it as NCOMBINE). --validation-lines adds
// N narrow lines of known wavelength to the target (listed in truth.json under target/validation_lines) and,
// unless their own options say otherwise, makes the star six times brighter over forty exposures with sixty
// flats and ten lamp frames, without water-vapour lines.
//
// --telluric FILE applies a molecular transmission profile (the water-vapour model
// atmo_molecular/h2o_synthetic.fits beside the program, for one) to every target observed through
// the air; without it, or after --no-telluric, the nights have no molecular lines.
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "toolkit/console.h"
#include "tools/simulator/night.h"
#include "tools/simulator/scenarios.h"

namespace {

using korvane_sim::Overrides;

constexpr std::string_view usage =
    "usage: korvane-sim --list\n"
    "       korvane-sim SCENARIO DIR [--seed N] [--noise-seed N] [--rows N] [--columns N] [--targets N]\n"
    "                   [--lamps N] [--offsets N] [--darks N] [--flats N] [--exposure S] [--level E]\n"
    "                   [--masters] [--profile FILE] [--telluric FILE | --no-telluric] [--validation-lines "
    "N]\n"
    "                   [--wavelength-error A] [--dark-current E] [--master-frames N]";

int fail(const std::string& message) {
    std::fprintf(stderr, "korvane-sim: %s\n%s\n", message.c_str(), std::string(usage).c_str());
    return 1;
}

template <class T>
bool parse(std::string_view text, T& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Reads the options after SCENARIO DIR; an empty text means success, else the error.
std::string read_options(int argc, char** argv, Overrides& o) {
    for (int k = 3; k < argc; ++k) {
        const std::string_view option = argv[k];
        if (option == "--masters") {
            o.masters = true;
            continue;
        }
        if (option == "--no-telluric") {
            o.telluric.clear();
            continue;
        }
        if (k + 1 >= argc) return "option " + std::string(option) + " needs a value";
        const std::string_view text = argv[++k];
        const auto integer = [&](std::optional<int>& field, int minimum) {
            int value = 0;
            if (!parse(text, value) || value < minimum) return false;
            field = value;
            return true;
        };
        const auto positive = [&](std::optional<double>& field) {
            double value = 0.0;
            if (!parse(text, value) || !(value > 0.0)) return false;
            field = value;
            return true;
        };
        bool ok = true;
        if (option == "--seed") {
            std::uint64_t seed = 0;
            ok = parse(text, seed);
            o.seed = seed;
        } else if (option == "--noise-seed") {
            std::uint64_t seed = 0;
            ok = parse(text, seed);
            o.noise_seed = seed;
        } else if (option == "--rows")
            ok = integer(o.rows, 64);
        else if (option == "--columns")
            ok = integer(o.columns, 64);
        else if (option == "--targets")
            ok = integer(o.targets, 1);
        else if (option == "--lamps")
            ok = integer(o.lamps, 1);
        else if (option == "--offsets")
            ok = integer(o.offsets, 1);
        else if (option == "--darks")
            ok = integer(o.darks, 1);
        else if (option == "--flats")
            ok = integer(o.flats, 1);
        else if (option == "--exposure")
            ok = positive(o.exposure);
        else if (option == "--level")
            ok = positive(o.level);
        else if (option == "--master-frames")
            ok = integer(o.master_frames, 1);
        else if (option == "--dark-current")
            ok = positive(o.dark_current);
        else if (option == "--wavelength-error")
            ok = parse(text, o.wavelength_error);
        else if (option == "--validation-lines") {
            std::optional<int> count;
            ok = integer(count, 1);
            o.validation_lines = count.value_or(0);
        } else if (option == "--profile")
            o.profile = text;
        else if (option == "--telluric")
            o.telluric = text;
        else
            return "unknown option " + std::string(option);
        if (!ok) return "bad value " + std::string(text) + " for " + std::string(option);
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--list") {
        for (const auto& scenario : korvane_sim::scenarios())
            korvane_util::print_line(scenario.name +
                                     std::string(12 - std::min<std::size_t>(scenario.name.size(), 11), ' ') +
                                     scenario.summary);
        return 0;
    }
    if (argc < 3) return fail("a scenario and a directory are needed");
    const auto* scenario = korvane_sim::find_scenario(argv[1]);
    if (scenario == nullptr) return fail("unknown scenario " + std::string(argv[1]) + " (see --list)");
    Overrides overrides;
    if (const auto error = read_options(argc, argv, overrides); !error.empty()) return fail(error);
    try {
        const auto plan = scenario->build(overrides);
        const auto files = korvane_sim::write_night(plan, argv[2]);
        korvane_util::print_line("Scenario " + plan.scenario + " (seed " + std::to_string(plan.seed) +
                                 "): " + std::to_string(files.size()) + " files written into " + argv[2]);
        for (const auto& configuration : plan.configurations)
            korvane_util::print_line("  configuration _configuration/" + configuration.name +
                                     ".yaml: " + configuration.comment);
        if (!plan.reference.empty())
            korvane_util::print_line("  reference spectrum _calib/" + plan.reference +
                                     ".fits: copy it into the _calib directory beside the korvane program");
    } catch (const korvane_util::Stop&) {
        return 1;
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    return 0;
}
