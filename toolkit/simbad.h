// Target coordinates and spectral types from the SIMBAD astronomical database, through its TAP
// service (a synchronous ADQL query over HTTPS, libcurl, 10 s limits). The service address is
// the environment variable KORVANE_SIMBAD_URL when set, else SIMBAD's public TAP service. The
// object name enters the query only as an ADQL string literal (quotes doubled) and the whole
// query is URL-encoded, so no name can change the query.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace korvane_util {

// Right ascension and declination, ICRS, degrees.
struct EquatorialPosition {
    double ra = 0.0;
    double dec = 0.0;
};

struct SimbadObject {
    EquatorialPosition position;  // NaN when SIMBAD holds no coordinates for the object
    std::string spectral_type;    // empty when SIMBAD holds none
};

// A transport failure or an error answer of the service; what() is a readable reason.
class SimbadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The TAP service's base address (the query goes to base + "/sync").
std::string simbad_service_url();

// Whether the service answers HTTP at all (whatever the status): the connectivity probe.
bool simbad_reachable(const std::string& service_url);

// The ADQL query of one identifier: first row of coordinates and spectral type.
std::string simbad_identifier_query(const std::string& name);

// The object of that identifier, or nullopt when SIMBAD knows no such identifier; throws
// SimbadError on any failure of the exchange.
std::optional<SimbadObject> query_simbad_object(const std::string& name, const std::string& service_url);

// Coordinates embedded in a designation such as "2MASS J05551028+0724255" or
// "SDSS J123456.78+123456.7": J, hhmmss[.s], sign, ddmmss[.s] (digits beyond the sixth are
// decimals when no point is written), at the end of the name after a blank or at its start.
std::optional<EquatorialPosition> coordinates_from_designation(const std::string& name);

// The engine's look-up: probe the service ("ERROR : SIMBAD access fail.", "ERROR: Not
// connected to Internet.", status 1); decode a J designation; otherwise ask SIMBAD. An
// unresolved name stops with "ERROR: SIMBAD query error.", "ERROR: Invalid object name: {name}",
// status 1, since no coordinates exist to go on with.
EquatorialPosition get_radec_from_simbad(const std::string& name);

}  // namespace korvane_util
