/*
 * Builds the FITS headers of a target's output profiles. A sequence file's header starts with
 * sequence_header and is finished by complete_sequence_header, while the stacked profile's header
 * gets add_final_keys. Both paths share add_velocity and add_site_keys, so BSS_VHEL and the site
 * and format keys are written the same way.
 */
#include "engine/output_header.h"

#include <cmath>

#include "engine/check_files.h"
#include "engine/output_names.h"
#include "engine/parameters.h"
#include "engine/target.h"
#include "engine/version.h"

namespace korvane {

using korvane_util::FitsHeader;

namespace {

void add_velocity(FitsHeader& header, std::optional<double> velocity) {
    // Without a velocity, BSS_VHEL is still written, as integer 0, so the key is always present.
    if (velocity)
        header.set("BSS_VHEL", *velocity);
    else
        header.set("BSS_VHEL", std::int64_t{0});
}

// GEO_LONG to VERSION: the site keys that are given, then the fixed format keys.
void add_site_keys(FitsHeader& header, const RunParameters& parameters) {
    // Coordinates are rounded to 5 decimals and altitude to 1. Missing site values leave their
    // keys out, while the keys from BSS_COSM to VERSION are always set.
    if (parameters.longitude) header.set("GEO_LONG", rounded_decimal(*parameters.longitude, 5));
    if (parameters.latitude) header.set("GEO_LAT", rounded_decimal(*parameters.latitude, 5));
    if (parameters.altitude) header.set("GEO_ELEV", rounded_decimal(*parameters.altitude, 1));
    if (parameters.site) header.set("BSS_SITE", *parameters.site);
    if (parameters.inst) header.set("BSS_INST", *parameters.inst);
    if (parameters.observer) header.set("OBSERVER", *parameters.observer);
    header.set("BSS_COSM", std::string("Removed"));
    header.set("BSS_TELL", std::string("None"));
    header.set("BSS_NORM", std::string("None"));
    header.set("CRPIX1", std::int64_t{1});
    header.set("CTYPE1", std::string("Wavelength"));
    header.set("CUNIT1", std::string("Angstrom"));
    header.set("VERSION", std::string(kCurrentVersion));
}

}  // namespace

std::int64_t written_resolving_power(const RunParameters& parameters, const CalibratedTarget& calibrated) {
    // Example: power_res unset and a measured 1234.9 gives 1234. power_res wins over a measured
    // value, and with neither the result is 0.
    const double power = parameters.power_res.value_or(calibrated.resolving_power.value_or(0.0));
    return static_cast<std::int64_t>(std::trunc(power));
}

FitsHeader sequence_header(std::span<const double> grid, const std::string& catalogue_name,
                           const FitsHeader& image_header, std::int64_t resolving_power) {
    FitsHeader header = grid_profile_header(grid);
    // The grid header's EXPTIME is removed first, so it is absent when the image has neither
    // EXPOSURE nor EXPTIME. EXPOSURE wins when both exist.
    header.remove("EXPTIME");
    header.set("OBJNAME", catalogue_name);
    header.set("OBJECT", catalogue_name);
    if (const auto* date = image_header.find("DATE-OBS")) header.set("DATE-OBS", date->value);
    const auto* exposure = image_header.find("EXPOSURE");
    if (!exposure) exposure = image_header.find("EXPTIME");
    if (exposure) header.set("EXPTIME", exposure->value);
    header.set("BSS_ITRP", resolving_power);
    header.set("SPE_RPOW", resolving_power);
    return header;
}

void add_final_keys(FitsHeader& header, const RunParameters& parameters, const PreparedTarget& target,
                    std::int64_t resolving_power, std::optional<double> velocity,
                    const std::string& julian_date) {
    const std::string& name = target.entry.catalogue_name;
    header.set("OBJNAME", name);
    header.set("OBJECT", name);
    header.set("EXPTIME", target.total_exposure);
    header.set("EXPTIME2", target.exposure_text);
    header.set("BSS_ITRP", resolving_power);
    header.set("SPE_RPOW", resolving_power);
    add_velocity(header, velocity);
    // DATE-OBS comes from the stack's first image and is left out when that image has none.
    if (const auto* date = target.stack.header(0).find("DATE-OBS")) header.set("DATE-OBS", date->value);
    add_site_keys(header, parameters);
    // JD-OBS is always set here, after the site keys, whereas a sequence file gets it only when a
    // date was available.
    header.set("JD-OBS", julian_date);
}

void complete_sequence_header(FitsHeader& header, const RunParameters& parameters,
                              std::optional<double> velocity, const std::optional<std::string>& julian_date) {
    add_velocity(header, velocity);
    add_site_keys(header, parameters);
    if (julian_date) header.set("JD-OBS", *julian_date);
}

}  // namespace korvane
