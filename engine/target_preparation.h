// First stage of a target: image checks, preprocessing, exposure, the automatic band and sky
// zones, the target's elevation and the tilt and trace row.
#pragma once

#include <optional>
#include <string>

#include "engine/target.h"

namespace korvane {

struct RunContext;
struct RunParameters;

// Runs the first stage for one validated entry. The automatic bin height and sky zones of
// `state` are settled by the first target that needs them.
PreparedTarget prepare_target(const RunContext& context, const RunParameters& parameters, BatchState& state,
                              const ObservationEntry& entry);

// Right ascension and declination (degrees) of the target: header CRVAL1/CRVAL2, else RA/DEC,
// else SIMBAD when allowed. `purpose` names the correction in the failure message ("corr_atmo"
// or "corr_topo"). Returns nullopt when none applies (the caller prints its own message).
struct TargetCoordinates {
    double alpha = 0.0;
    double delta = 0.0;
    bool from_simbad = false;
};
// `near_star_label` starts the line naming the near star ("Near star: " + name by default).
std::optional<TargetCoordinates> target_coordinates(const RunParameters& parameters,
                                                    const korvane_util::FitsHeader& header,
                                                    const std::string& catalogue_name,
                                                    const std::string& near_star_label = "Near star: ");

// What an elevation or a radial velocity needs: the first image's DATE-OBS, the site's longitude
// and latitude and the target's coordinates (target_coordinates). A missing one stops with its
// message naming `purpose`, the parameter that asked for it ("corr_atmo" or "corr_topo").
struct ObservingConditions {
    std::string date;
    double longitude = 0.0, latitude = 0.0;  // degrees
    TargetCoordinates coordinates;
};
ObservingConditions observing_conditions(const RunParameters& parameters,
                                         const korvane_util::FitsHeader& header,
                                         const std::string& catalogue_name, const std::string& purpose,
                                         const std::string& near_star_label = "Near star: ");

}  // namespace korvane
