/*
 * Matches a leading temperature class and an optional luminosity class, folding Ia and Ib into I:
 * K0Iab gives K0I, and B9.5IV-V gives B9.5IV.
 */
#include "editor/panels/spectral_type.h"

#include <QRegularExpression>

std::optional<QString> simplified_spectral_type(const QString& type) {
    static const QRegularExpression pattern(R"(^([OBAFGKMLTY][0-9.]*)\s*(Ia|Ib|III|II|IV|V|I)?)");
    const QRegularExpressionMatch match = pattern.match(type);
    if (!match.hasMatch()) return std::nullopt;
    QString luminosity = match.captured(2);
    if (luminosity == "Ia" || luminosity == "Ib") luminosity = "I";
    return match.captured(1) + luminosity;
}
