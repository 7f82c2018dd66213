// A small MELCHIORS-like library file written with cfitsio: a primary header (EXTEND present,
// absent or false; OBJECT "HD 87901", BJD, BVCOR) and a binary table of 101 wavelengths from
// 6500 A by 0.1 A with the fluxes "flux_irc" (1 rising by 0.01) and "flux_tac" (2 falling by 0.01).
#pragma once

#include <fitsio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane_test {

enum class Extend { present, absent, false_value };

inline void write_melchiors(const std::string& file, Extend extend) {
    int status = 0;
    fitsfile* f = nullptr;
    fits_create_file(&f, ("!" + file).c_str(), &status);
    fits_create_img(f, 8, 0, nullptr, &status);
    if (extend == Extend::absent) fits_delete_key(f, "EXTEND", &status);
    if (extend == Extend::false_value) {
        int no = 0;
        fits_update_key(f, TLOGICAL, "EXTEND", &no, nullptr, &status);
    }
    char object[] = "HD 87901";
    double bjd = 2456789.1234567, bvcor = -12.3456789;
    fits_update_key(f, TSTRING, "OBJECT", object, nullptr, &status);
    fits_update_key(f, TDOUBLE, "BJD", &bjd, nullptr, &status);
    fits_update_key(f, TDOUBLE, "BVCOR", &bvcor, nullptr, &status);
    char* names[] = {const_cast<char*>("wave"), const_cast<char*>("flux_irc"), const_cast<char*>("flux_tac")};
    char* forms[] = {const_cast<char*>("1D"), const_cast<char*>("1D"), const_cast<char*>("1D")};
    fits_create_tbl(f, BINARY_TBL, 0, 3, names, forms, nullptr, "SPECTRUM", &status);
    std::vector<double> wave, irc, tac;
    for (int i = 0; i <= 100; ++i) {
        wave.push_back(6500.0 + 0.1 * i);
        irc.push_back(1.0 + 0.01 * i);
        tac.push_back(2.0 - 0.01 * i);
    }
    fits_write_col(f, TDOUBLE, 1, 1, 1, 101, wave.data(), &status);
    fits_write_col(f, TDOUBLE, 2, 1, 1, 101, irc.data(), &status);
    fits_write_col(f, TDOUBLE, 3, 1, 1, 101, tac.data(), &status);
    fits_close_file(f, &status);
    ASSERT_EQ(status, 0);
}

}  // namespace korvane_test
