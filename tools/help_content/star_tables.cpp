/*
 * Reads KStars binary star files and turns them into reference-star tables. open_star_file checks
 * the mark after the text header, builds a name-to-Field map from the descriptors (each offset is
 * the sum of the sizes before it) and collects the block index. each_record then visits every
 * record's byte offset, and number and text decode one field of one record. read_kstars_stars
 * fills CatalogueStar values and pairs names from a second file by position. star_table filters
 * and sorts them and formats TAB-separated lines with sexagesimal coordinates.
 */
#include "tools/help_content/star_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace korvane_tools {
namespace {

constexpr std::size_t header_text_size = 124;

// Where a field sits inside a record, its width in bytes, and the divisor that turns the stored
// integer into its value.
struct Field {
    std::size_t offset = 0;
    std::size_t size = 0;
    double scale = 1.0;
};

struct StarFile {
    std::string path;
    std::vector<unsigned char> bytes;
    std::map<std::string, Field> fields;
    std::size_t record_size = 0;
    // Each block's records lie back to back from `offset`, which is used as a byte position in the
    // whole file.
    std::vector<std::pair<std::size_t, std::size_t>> blocks;  // offset, count
};

std::vector<unsigned char> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class T>
T little_endian(const StarFile& file, std::size_t at) {
    // Bounds check first, so a truncated file raises an error naming the file instead of reading
    // past the buffer.
    if (at + sizeof(T) > file.bytes.size()) throw std::runtime_error(file.path + ": file too short");
    T value;
    std::memcpy(&value, file.bytes.data() + at, sizeof(T));  // the catalogue is little-endian
    return value;
}

StarFile open_star_file(const std::string& path) {
    StarFile file{path, read_bytes(path), {}, 0, {}};
    std::size_t at = header_text_size;
    if (file.bytes.size() < at + 5 || file.bytes[at] != 'S' || file.bytes[at + 1] != 'K') {
        throw std::runtime_error(path + ": not a little-endian KStars data file");
    }
    // Skips the two mark bytes and the one version byte.
    at += 3;  // mark and version
    const auto field_count = little_endian<std::uint16_t>(file, at);
    at += 2;
    // Each descriptor is 16 bytes: a name of up to 10 bytes (NUL-padded), the size at byte 10 and
    // a 32-bit scale at byte 12. A scale of zero or below becomes 1. A repeated name overwrites
    // the map entry, but both sizes still count in record_size.
    for (std::uint16_t k = 0; k < field_count; ++k, at += 16) {
        if (at + 16 > file.bytes.size()) throw std::runtime_error(path + ": file too short");
        const char* name = reinterpret_cast<const char*>(file.bytes.data() + at);
        const std::size_t size = file.bytes[at + 10];
        const auto scale = little_endian<std::int32_t>(file, at + 12);
        file.fields[std::string(name, strnlen(name, 10))] = {file.record_size, size, scale > 0 ? scale : 1.0};
        file.record_size += size;
    }
    const auto block_count = little_endian<std::uint32_t>(file, at);
    at += 4;
    // Each index entry is 12 bytes; the first 4 are skipped, and offset and count follow.
    for (std::uint32_t k = 0; k < block_count; ++k, at += 12) {
        file.blocks.emplace_back(little_endian<std::uint32_t>(file, at + 4),
                                 little_endian<std::uint32_t>(file, at + 8));
    }
    return file;
}

const Field& field(const StarFile& file, const std::string& name) {
    const auto found = file.fields.find(name);
    if (found == file.fields.end()) throw std::runtime_error(file.path + ": no field " + name);
    return found->second;
}

// Sizes 1 and 2 read as signed 8- and 16-bit integers; any other size reads as 32-bit. Example: a
// raw 1234 with scale 100 gives 12.34.
double number(const StarFile& file, std::size_t record, const Field& f) {
    const std::size_t at = record + f.offset;
    switch (f.size) {
        case 1:
            return little_endian<std::int8_t>(file, at) / f.scale;
        case 2:
            return little_endian<std::int16_t>(file, at) / f.scale;
        default:
            return little_endian<std::int32_t>(file, at) / f.scale;
    }
}

std::string text(const StarFile& file, std::size_t record, const Field& f) {
    const std::size_t at = record + f.offset;
    if (at + f.size > file.bytes.size()) throw std::runtime_error(file.path + ": file too short");
    const char* start = reinterpret_cast<const char*>(file.bytes.data() + at);
    // Stops at the first NUL within the field, then drops trailing spaces.
    std::string value(start, strnlen(start, f.size));
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
}

template <class Visit>
void each_record(const StarFile& file, Visit visit) {
    for (const auto& [offset, count] : file.blocks) {
        for (std::size_t r = 0; r < count; ++r) visit(offset + r * file.record_size);
    }
}

std::string star_name(const std::string& bayer, const std::string& common) {
    if (bayer.empty()) return common;
    return common.empty() ? bayer : bayer + ", " + common;
}

std::string formatted(const char* format, double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// h m s (or d m s) of a positive value, the seconds rounded to `decimals` and carried upward.
std::vector<std::string> sexagesimal(double value, int decimals, int whole_width) {
    const double unit = std::pow(10.0, decimals);
    const long long ticks = std::llround(value * 3600.0 * unit);
    const long long whole = ticks / (3600LL * static_cast<long long>(unit));
    const long long minutes = ticks / (60LL * static_cast<long long>(unit)) % 60;
    const double seconds = static_cast<double>(ticks % (60LL * static_cast<long long>(unit))) / unit;
    char w[16], m[16], s[16];
    std::snprintf(w, sizeof w, "%0*lld", whole_width, whole);
    std::snprintf(m, sizeof m, "%02lld", minutes);
    std::snprintf(s, sizeof s, "%0*.*f", decimals + 3, decimals, seconds);
    return {w, m, s};
}

}  // namespace

std::vector<CatalogueStar> read_kstars_stars(const std::string& data_file, const std::string& names_file) {
    const StarFile data = open_star_file(data_file);
    const Field &ra = field(data, "RA"), &dec = field(data, "Dec"), &hd = field(data, "HD"),
                &mag = field(data, "mag"), &bv = field(data, "bv_index"), &type = field(data, "spec_type");
    std::vector<CatalogueStar> stars;
    each_record(data, [&](std::size_t record) {
        // number divides by the scale, so multiplying by it again recovers the stored HD integer.
        stars.push_back({static_cast<int>(std::lround(number(data, record, hd) * hd.scale)),
                         number(data, record, ra), number(data, record, dec), number(data, record, mag),
                         number(data, record, bv), text(data, record, type), ""});
    });
    // With no names file, every name stays empty.
    if (names_file.empty()) return stars;
    const StarFile names = open_star_file(names_file);
    const Field &bayer = field(names, "bayerName"), &common = field(names, "longName");
    // The names file is matched by record order. Surplus name records are ignored, and stars
    // beyond the last name record keep an empty name.
    std::size_t k = 0;
    each_record(names, [&](std::size_t record) {
        if (k < stars.size())
            stars[k++].name = star_name(text(names, record, bayer), text(names, record, common));
    });
    return stars;
}

std::string star_table(const std::vector<CatalogueStar>& stars, char klass, double v_limit,
                       const std::string& colour_title) {
    std::vector<CatalogueStar> chosen;
    std::copy_if(stars.begin(), stars.end(), std::back_inserter(chosen), [&](const CatalogueStar& star) {
        // A star without an HD number or a spectral type is left out, whatever its brightness.
        return star.hd > 0 && star.v <= v_limit && !star.spectral_type.empty() &&
               star.spectral_type[0] == klass;
    });
    // Stable, with HD as the tie-breaker, so stars at the same right ascension keep a fixed order
    // between runs.
    std::stable_sort(chosen.begin(), chosen.end(), [](const CatalogueStar& a, const CatalogueStar& b) {
        return a.ra_hours != b.ra_hours ? a.ra_hours < b.ra_hours : a.hd < b.hd;
    });
    std::string table =
        "HD\tName (KStars data, J2000)"
        "\tRA h\tRA m\tRA s\tDec d\tDec m\tDec s\tV\t" +
        colour_title + "\tType\n";
    for (const CatalogueStar& star : chosen) {
        const auto ra = sexagesimal(star.ra_hours, 2, 2);
        // The sign is written apart from the magnitude, so a declination between 0 and -1 degree
        // still shows "-00".
        const auto dec = sexagesimal(std::fabs(star.dec_degrees), 1, 2);
        table += "HD " + std::to_string(star.hd) + "\t" + star.name + "\t" + ra[0] + "\t" + ra[1] + "\t" +
                 ra[2] + "\t" + (star.dec_degrees < 0.0 ? "-" : "+") + dec[0] + "\t" + dec[1] + "\t" +
                 dec[2] + "\t" + formatted("%.2f", star.v) + "\t" + formatted("%.2f", star.b_v) + "\t" +
                 star.spectral_type + "\n";
    }
    return table;
}

}  // namespace korvane_tools
