// Reference-star tables for the editor's help page, made from the bright-star catalogue that the
// KStars data package ships (namedstars.dat, unnamedstars.dat and starnames.dat).
//
// Those files are self-describing: a 124-byte text header, an endianness mark, a version, the
// field descriptors (name, size, type, scale), then an index of (trixel, offset, count) blocks
// of fixed-size records. Fields are found by name, so a reordered record still reads right.
#pragma once

#include <string>
#include <vector>

namespace korvane_tools {

struct CatalogueStar {
    int hd = 0;
    double ra_hours = 0.0;     // J2000
    double dec_degrees = 0.0;  // J2000
    double v = 0.0;
    double b_v = 0.0;
    std::string spectral_type;
    std::string name;  // Bayer designation and common name, for the named stars
};

// Every record of a KStars star data file; names from a matching star-name file when given
// (its records follow the data file's records in order). Throws std::runtime_error naming the
// file on a short or foreign file.
std::vector<CatalogueStar> read_kstars_stars(const std::string& data_file,
                                             const std::string& names_file = "");

// The table text: a title line, then one line per star whose spectral type begins with `klass`,
// with an HD number and V <= v_limit, sorted by right ascension. Fields separated by TAB:
// HD identifier, name, RA h m s, Dec d m s, V, colour index, spectral type. `colour_title` is
// the title of the colour column.
std::string star_table(const std::vector<CatalogueStar>& stars, char klass, double v_limit,
                       const std::string& colour_title);

}  // namespace korvane_tools
