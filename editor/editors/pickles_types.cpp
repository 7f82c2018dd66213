/*
 * Finds, in a list of spectral types, the one nearest a given type. type_index reads a type into a
 * temperature index and a luminosity index. pickles_closest_sptype scores each listed type against
 * the target with a weighted sum of both differences.
 */
#include "editor/editors/pickles_types.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

struct TypeIndex {
    double temperature;
    int luminosity;
};

TypeIndex type_index(const QString& spectral_type) {
    static const QRegularExpression pattern(R"(^([OBAFGKM])(\d+(?:\.\d+)?)?([IV]+)$)");
    static const QString letters = "OBAFGKM";
    static const QStringList classes = {"I", "II", "III", "IV", "V"};
    const QRegularExpressionMatch match = pattern.match(spectral_type.toUpper());
    // Runs such as "VI" or "IIII" match the pattern but are not in classes, so indexOf gives -1,
    // the luminosity becomes 0 and the type is rejected.
    const int luminosity = match.hasMatch() ? classes.indexOf(match.captured(3)) + 1 : 0;
    if (luminosity == 0)
        throw InvalidSpectralType(("Type spectral invalide: " + spectral_type).toStdString());
    // Numbers above 9 are capped: "b57v" and "b12iii" both read as B plus 0.9, that is 1.9.
    const double number = match.captured(2).isEmpty() ? 0.0 : std::min(match.captured(2).toDouble(), 9.0);
    // Example: "g2v" gives temperature 4.2 and luminosity 5; "m2.5v" gives 6.25 and 5.
    return {letters.indexOf(match.captured(1)) + number / 10.0, luminosity};
}

}  // namespace

QStringList pickles_sptype_list() {
    return {"a0i",  "a0iii", "a0iv",  "a0v",    "a2i",   "a2v",   "a3iii", "a3v",   "a5iii", "a5v",   "a7iii",
            "a7v",  "b0i",   "b0v",   "b12iii", "b1i",   "b1v",   "b2ii",  "b2iv",  "b3i",   "b3iii", "b3v",
            "b57v", "b5i",   "b5ii",  "b5iii",  "b6iv",  "b8i",   "b8v",   "b9iii", "b9v",   "f02iv", "f0i",
            "f0ii", "f0iii", "f0v",   "f2ii",   "f2iii", "f2v",   "f5i",   "f5iii", "f5iv",  "f5v",   "f6v",
            "f8i",  "f8iv",  "f8v",   "g0i",    "g0iii", "g0iv",  "g0v",   "g2i",   "g2iv",  "g2v",   "g5i",
            "g5ii", "g5iii", "g5iv",  "g5v",    "g8i",   "g8iii", "g8iv",  "g8v",   "k01ii", "k0iii", "k0iv",
            "k0v",  "k1iii", "k1iv",  "k2i",    "k2iii", "k2v",   "k34ii", "k3i",   "k3iii", "k3iv",  "k3v",
            "k4i",  "k4iii", "k4v",   "k5iii",  "k5v",   "k7v",   "m0iii", "m0v",   "m1iii", "m1v",   "m2.5v",
            "m2i",  "m2iii", "m2v",   "m3ii",   "m3iii", "m3v",   "m4iii", "m4v",   "m5iii", "m5v",   "m6iii",
            "m6v",  "m7iii", "m8iii", "m9iii",  "o5v",   "o8iii", "o9v"};
}

QString pickles_closest_sptype(const QString& target, const QStringList& types, double weight_temp,
                               double weight_lum) {
    const TypeIndex wanted = type_index(target);
    QString best;
    double best_score = std::numeric_limits<double>::infinity();
    for (const QString& type : types) {
        const TypeIndex index = type_index(type);
        const double score = weight_temp * std::abs(index.temperature - wanted.temperature) +
                             weight_lum * std::abs(index.luminosity - wanted.luminosity);
        // The strict comparison keeps the first of equal scores, and an empty list returns an
        // empty string. Example: for target "g3v", "g2v" scores 0.1 and beats "g5v" at 0.2.
        if (score < best_score) {
            best_score = score;
            best = type;
        }
    }
    return best;
}
