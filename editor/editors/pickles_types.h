// The spectral types of the Pickles stellar flux library that a calib_file name "p_" + type may
// name, and the search of the library type nearest to any spectral type.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

// The 106 library types, lower case, in the library's order (the nearest-type search keeps the
// first of equally near types).
QStringList pickles_sptype_list();

// A type that does not read as letter, optional number and luminosity class; what() is
// "Type spectral invalide: " followed by the type.
class InvalidSpectralType : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The type of `types` nearest to target: score = weight_temp * |temperature index difference| +
// weight_lum * |luminosity index difference|, the temperature index being the rank of the letter in
// OBAFGKM plus the number (at most 9) / 10, the luminosity index I 1 to V 5. The first type of
// lowest score wins. Throws InvalidSpectralType for a target (or a listed type) that does not read.
QString pickles_closest_sptype(const QString& target, const QStringList& types, double weight_temp = 1.0,
                               double weight_lum = 0.2);
