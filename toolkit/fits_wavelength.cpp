// The three readings of a profile's linear wavelength axis and the minimal profile header.
#include "toolkit/fits_wavelength.h"

#include <cstdint>
#include <optional>

#include "toolkit/console.h"

namespace korvane_util {

namespace {

// get_real accepts both integer and real cards. A missing or non-numeric key stops the engine with
// status 1 and names the key, so the return runs only with a value.
double required_key(const FitsHeader& header, const char* key) {
    std::optional<double> value = header.get_real(key);
    if (!value) stop(1, std::string("ERROR: Profile header has no numeric ") + key + " key.");
    return *value;
}

// Wavelength of sample i = crval1 + cdelt1 * (i + 1 - crpix1).
std::vector<double> linear_axis(double crval1, double cdelt1, double crpix1, std::size_t n) {
    std::vector<double> axis(n);
    // Worked example: crval1 5000, cdelt1 2 and crpix1 1 give 5000, 5002, 5004 and so on; with
    // crpix1 0 the first sample is 5002 instead.
    for (std::size_t i = 0; i < n; ++i) axis[i] = crval1 + cdelt1 * (static_cast<double>(i) + 1.0 - crpix1);
    return axis;
}

std::vector<double> world_axis(const FitsHeader& header, std::size_t n, double absent_crpix1) {
    return linear_axis(header.get_real("CRVAL1").value_or(0.0), header.get_real("CDELT1").value_or(1.0),
                       header.get_real("CRPIX1").value_or(absent_crpix1), n);
}

}  // namespace

std::vector<double> get_wavelength(const FitsHeader& header) {
    const double samples = required_key(header, "NAXIS1");
    const double crval1 = required_key(header, "CRVAL1");
    const double cdelt1 = required_key(header, "CDELT1");
    // The reference pixel is fixed at 1, so sample i is CRVAL1 + CDELT1 * i. A NAXIS1 of zero or
    // below gives an empty axis, and a fractional NAXIS1 is truncated by the cast.
    return linear_axis(crval1, cdelt1, 1.0, samples > 0 ? static_cast<std::size_t>(samples) : 0);
}

std::vector<double> wavelength_axis(const FitsHeader& header, std::size_t n) {
    // Only the default for an absent CRPIX1 differs from resampling_wavelength_axis; when CRPIX1
    // is present, both functions give the same axis.
    return world_axis(header, n, 0.0);
}

std::vector<double> resampling_wavelength_axis(const FitsHeader& header, std::size_t n) {
    return world_axis(header, n, 1.0);
}

FitsHeader minimal_profile_header(std::size_t samples, double crval1, double cdelt1) {
    FitsHeader header;
    header.set("SIMPLE", true);
    header.set("BITPIX", std::int64_t{-32});
    header.set("NAXIS1", static_cast<std::int64_t>(samples));
    header.set("CRVAL1", crval1);
    header.set("CDELT1", cdelt1);
    header.set("BZERO", std::int64_t{0});
    header.set("BSCALE", std::int64_t{1});
    header.set("EXPTIME", std::int64_t{0});
    return header;
}

}  // namespace korvane_util
