/*
 * Resolves an object name to equatorial coordinates in degrees. get_radec_from_simbad first probes
 * the service, whose address comes from the environment or a public default. It then tries to read
 * coordinates embedded in a J designation, and only if that fails sends an ADQL query over HTTP
 * and parses the CSV answer. Failures inside the query path throw SimbadError, which
 * get_radec_from_simbad turns into a stop with status 1, as it does for an unreachable service.
 */
#include "toolkit/simbad.h"

#include <curl/curl.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
#include <vector>

#include "toolkit/console.h"

namespace korvane_util {

namespace {

constexpr const char* kPublicService = "https://simbad.cds.unistra.fr/simbad/sim-tap";
constexpr long kTimeLimitSeconds = 10;

using Curl = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// Each request gets its own handle, freed by curl_easy_cleanup when the returned pointer goes out
// of scope.
Curl new_handle(const std::string& url) {
    Curl curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) throw SimbadError("cannot start an HTTP session");
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // Ten seconds bound both the connection and the whole transfer.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kTimeLimitSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kTimeLimitSeconds);
    // Stops libcurl from using signals for its timeouts, which matters when other threads run.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    // Redirects are followed, up to five.
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
    return curl;
}

// Returning the full byte count tells libcurl the data was taken; any other count would abort the
// transfer.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// Quotes are doubled inside the literal, so a'b becomes 'a''b' and the name cannot end the literal
// early.
std::string adql_string_literal(const std::string& text) {
    std::string literal = "'";
    for (char c : text) {
        literal += c;
        if (c == '\'') literal += '\'';
    }
    return literal + "'";
}

// curl_easy_escape percent-encodes every character that is not unreserved, so the query survives
// as one form value.
std::string url_encoded(CURL* curl, const std::string& text) {
    std::unique_ptr<char, decltype(&curl_free)> encoded(
        curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size())), &curl_free);
    if (!encoded) throw SimbadError("cannot encode the query");
    return encoded.get();
}

// One CSV record (RFC 4180 quoting) starting at `pos`; pos moves past its line end.
std::vector<std::string> csv_record(const std::string& text, std::size_t& pos) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (quoted) {
            if (c != '"') {
                fields.back() += c;
            } else if (pos + 1 < text.size() && text[pos + 1] == '"') {
                fields.back() += '"';
                ++pos;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            ++pos;
            break;
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

double coordinate(const std::string& field) {
    // An empty field becomes NaN, which get_radec_from_simbad treats as an unknown object.
    if (field.empty()) return std::nan("");
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    // Any trailing text after the number is rejected rather than ignored.
    if (*end != '\0') throw SimbadError("unreadable coordinate in the answer: " + field);
    return value;
}

std::optional<SimbadObject> parse_answer(const std::string& body) {
    std::size_t pos = 0;
    const std::vector<std::string> header = csv_record(body, pos);
    // The header must be exactly ra, dec, sp_type in that order.
    if (header.size() != 3 || header[0] != "ra" || header[1] != "dec" || header[2] != "sp_type")
        throw SimbadError("unexpected answer of the service");
    // A header with no following data line means the name matched nothing.
    if (pos >= body.size()) return std::nullopt;
    const std::vector<std::string> row = csv_record(body, pos);
    if (row.size() != 3) throw SimbadError("unexpected answer of the service");
    return SimbadObject{{coordinate(row[0]), coordinate(row[1])}, row[2]};
}

double sexagesimal_seconds(const std::string& digits) {
    // Without a decimal point, digits after the first two are fractional: "5678" becomes 56.78,
    // while "56" and "56.7" are read as written.
    if (digits.find('.') != std::string::npos || digits.size() <= 2) return std::stod(digits);
    return std::stod(digits.substr(0, 2) + "." + digits.substr(2));
}

}  // namespace

std::string simbad_service_url() {
    const char* setting = std::getenv("KORVANE_SIMBAD_URL");
    // A set, non-empty KORVANE_SIMBAD_URL overrides the public service.
    return setting && *setting ? setting : kPublicService;
}

bool simbad_reachable(const std::string& service_url) {
    Curl curl = new_handle(service_url);
    // Sends a HEAD request. Any completed transfer counts as reachable, whatever its HTTP status.
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    return curl_easy_perform(curl.get()) == CURLE_OK;
}

std::string simbad_identifier_query(const std::string& name) {
    // TOP 1 limits the answer to at most one row for the identifier.
    return "SELECT TOP 1 basic.ra, basic.dec, basic.sp_type FROM basic JOIN ident ON ident.oidref = "
           "basic.oid "
           "WHERE ident.id = " +
           adql_string_literal(name);
}

std::optional<SimbadObject> query_simbad_object(const std::string& name, const std::string& service_url) {
    // The query is posted to the TAP synchronous endpoint and asks for CSV.
    Curl curl = new_handle(service_url + "/sync");
    const std::string form = "REQUEST=doQuery&LANG=ADQL&FORMAT=csv&QUERY=" +
                             url_encoded(curl.get(), simbad_identifier_query(name));
    std::string body;
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(curl.get());
    // Transport failures and any status other than 200 both throw, so parse_answer only sees a
    // successful answer.
    if (code != CURLE_OK) throw SimbadError(curl_easy_strerror(code));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) throw SimbadError("HTTP status " + std::to_string(status));
    return parse_answer(body);
}

std::optional<EquatorialPosition> coordinates_from_designation(const std::string& name) {
    static const std::regex kDesignation(
        R"((?:^|\s)J(\d{2})(\d{2})(\d{2,}(?:\.\d*)?)([+-])(\d{2})(\d{2})(\d{2,}(?:\.\d*)?)\s*$)");
    std::smatch m;
    if (!std::regex_search(name, m, kDesignation)) return std::nullopt;
    const double hours = std::stod(m[1]), ra_minutes = std::stod(m[2]);
    const double ra_seconds = sexagesimal_seconds(m[3]);
    const double degrees = std::stod(m[5]), dec_minutes = std::stod(m[6]);
    const double dec_seconds = sexagesimal_seconds(m[7]);
    // Out-of-range fields reject the designation rather than wrapping; a declination of exactly 90
    // degrees is allowed.
    if (hours >= 24 || ra_minutes >= 60 || ra_seconds >= 60 || degrees > 90 || dec_minutes >= 60 ||
        dec_seconds >= 60)
        return std::nullopt;
    const double sign = m[4] == "-" ? -1.0 : 1.0;
    // J123456.7+012345 gives 15 x (12 + 34/60 + 56.7/3600) = 188.73625 degrees and +(1 + 23/60 +
    // 45/3600) = 1.395833 degrees.
    return EquatorialPosition{15.0 * (hours + ra_minutes / 60.0 + ra_seconds / 3600.0),
                              sign * (degrees + dec_minutes / 60.0 + dec_seconds / 3600.0)};
}

EquatorialPosition get_radec_from_simbad(const std::string& name) {
    const std::string service = simbad_service_url();
    // The reachability probe comes first, so it must succeed even for names whose coordinates are
    // embedded.
    if (!simbad_reachable(service))
        stop(1, {"ERROR : SIMBAD access fail.", "ERROR: Not connected to Internet."});
    if (const auto embedded = coordinates_from_designation(name)) return *embedded;
    std::optional<SimbadObject> object;
    try {
        object = query_simbad_object(name, service);
    } catch (const SimbadError&) {
        // Any SimbadError is folded into the same invalid-name stop as a missing or NaN result.
        object.reset();
    }
    if (!object || std::isnan(object->position.ra) || std::isnan(object->position.dec))
        stop(1, {"ERROR: SIMBAD query error.", "ERROR: Invalid object name: " + name});
    return object->position;
}

}  // namespace korvane_util
