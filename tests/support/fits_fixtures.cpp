/*
 * Writes the FITS files that the editor tests open. Good images go through the toolkit's image and
 * header types and its FITS writer, while spoiled files are built here as raw bytes. A spoiled
 * header is a run of 80-character cards closed by an END card and padded with spaces to a whole
 * 2880-byte block. Zero bytes of data follow, padded the same way except in the truncated file.
 * Each file is written in binary mode and its name returned.
 */
#include "tests/support/fits_fixtures.h"

#include <algorithm>
#include <fstream>
#include <utility>
#include <vector>

#include "toolkit/fits_files.h"

namespace korvane_test {

namespace {

// An unquoted value is right-aligned to end at column 30, so "16" follows 18 spaces; a quoted
// value starts right after "= ", and a value longer than 20 characters gets no padding.
std::string card(const std::string& key, const std::string& value) {
    std::string text = key;
    text.resize(8, ' ');
    const bool quoted = !value.empty() && value.front() == '\'';
    text += "= " + (quoted ? std::string() : std::string(20 - std::min<std::size_t>(20, value.size()), ' ')) +
            value;
    text.resize(80, ' ');
    return text;
}

std::string block(std::string text) {
    // Rounds up to the next multiple of 2880: 81 bytes become 2880, and 2880 stays 2880.
    text.resize((text.size() + 2879) / 2880 * 2880, ' ');
    return text;
}

std::string header(const std::string& first, const std::vector<std::pair<std::string, std::string>>& cards) {
    std::string text = first;
    for (const auto& [key, value] : cards) text += card(key, value);
    std::string end = "END";
    end.resize(80, ' ');
    return block(text + end);
}

}  // namespace

QString write_test_image(const QString& file, std::size_t rows, std::size_t columns,
                         const std::function<double(std::size_t, std::size_t)>& pixel, int extra_cards) {
    korvane_util::Image image(rows, columns);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) image(r, c) = pixel(r, c);
    korvane_util::FitsHeader header;
    // The cards are TEST100, TEST101 and so on, holding 0, 1 and so on: with extra_cards 3,
    // TEST102 = 2 is the last.
    for (int k = 0; k < extra_cards; ++k)
        header.set("TEST" + std::to_string(100 + k), static_cast<std::int64_t>(k));
    korvane_util::save_fits_image(file.toStdString(), image, header, "");
    return file;
}

QString write_spoiled_fits(const QString& file, SpoiledFits kind) {
    std::string bytes;
    switch (kind) {
        case SpoiledFits::cube:
            bytes =
                header(
                    card("SIMPLE", "T"),
                    {{"BITPIX", "16"}, {"NAXIS", "3"}, {"NAXIS1", "20"}, {"NAXIS2", "10"}, {"NAXIS3", "3"}}) +
                block(std::string(20 * 10 * 3 * 2, '\0'));
            break;
        // The header declares 200 x 100 16-bit pixels (40000 bytes), but only 16000 bytes follow,
        // forty rows' worth, with no padding.
        case SpoiledFits::truncated:
            bytes = header(card("SIMPLE", "T"),
                           {{"BITPIX", "16"}, {"NAXIS", "2"}, {"NAXIS1", "200"}, {"NAXIS2", "100"}}) +
                    std::string(200 * 40 * 2, '\0');
            break;
        case SpoiledFits::table:
            // A primary HDU without data, then a binary table of 4 rows of one 8-byte double: 32
            // zero bytes.
            bytes = header(card("SIMPLE", "T"), {{"BITPIX", "8"}, {"NAXIS", "0"}, {"EXTEND", "T"}}) +
                    header(card("XTENSION", "'BINTABLE'"), {{"BITPIX", "8"},
                                                            {"NAXIS", "2"},
                                                            {"NAXIS1", "8"},
                                                            {"NAXIS2", "4"},
                                                            {"PCOUNT", "0"},
                                                            {"GCOUNT", "1"},
                                                            {"TFIELDS", "1"},
                                                            {"TFORM1", "'1D      '"},
                                                            {"TTYPE1", "'FLUX    '"}}) +
                    block(std::string(32, '\0'));
            break;
        case SpoiledFits::text:
            bytes = "wavelength flux\n6562.8 1.0\n";
            break;
    }
    std::ofstream(file.toStdString(), std::ios::binary) << bytes;
    return file;
}

}  // namespace korvane_test
