// Headers of a target's output profiles: the stacked profile's final header and the headers of
// the individual files of a sequence.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "toolkit/fits_header.h"

namespace korvane {

struct RunParameters;
struct PreparedTarget;
struct CalibratedTarget;

// Resolving power written into BSS_ITRP and SPE_RPOW: power_res when given, else the measured
// one, else 0, truncated.
std::int64_t written_resolving_power(const RunParameters& parameters, const CalibratedTarget& calibrated);

// Header of an individual profile of the sequence as first written: the grid's axis, OBJNAME and
// OBJECT, the image's own DATE-OBS and exposure, BSS_ITRP and SPE_RPOW.
korvane_util::FitsHeader sequence_header(std::span<const double> grid, const std::string& catalogue_name,
                                         const korvane_util::FitsHeader& image_header,
                                         std::int64_t resolving_power);

// The final keys behind the working header, in their order, EXPTIME set in place; `velocity` is
// the applied radial velocity (km/s) when the correction ran; `julian_date` the JD-OBS text.
void add_final_keys(korvane_util::FitsHeader& header, const RunParameters& parameters,
                    const PreparedTarget& target, std::int64_t resolving_power,
                    std::optional<double> velocity, const std::string& julian_date);

// The keys that complete an individual file: BSS_VHEL and the site and format keys up to
// VERSION, then JD-OBS when its own DATE-OBS gives one.
void complete_sequence_header(korvane_util::FitsHeader& header, const RunParameters& parameters,
                              std::optional<double> velocity, const std::optional<std::string>& julian_date);

}  // namespace korvane
