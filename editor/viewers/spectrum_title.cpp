/*
 * Builds the spectrum plot's title from a profile header. spc_title_text collects OBJNAME,
 * BSS_INST, DATE-OBS and an exposure, and turns the ISO date into a fractional day through
 * spc_title_date_format. A missing card or an unreadable date gives an empty title.
 */
#include "editor/viewers/spectrum_title.h"

#include <QRegularExpression>
#include <cmath>

#include "editor/viewers/header_table.h"

QString spc_title_date_format(const QString& date) {
    // The pattern is anchored and requires one to six fractional digits, so a date without them is
    // rejected.
    static const QRegularExpression iso(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d{1,6})$)");
    const QRegularExpressionMatch match = iso.match(date.trimmed());
    if (!match.hasMatch()) return {};
    const int day = match.captured(3).toInt();
    const int hours = match.captured(4).toInt(), minutes = match.captured(5).toInt();
    const int seconds = match.captured(6).toInt();
    // The fraction is padded on the right to microseconds: ".5" becomes 500000.
    const int microseconds = match.captured(7).leftJustified(6, '0').toInt();
    const int month = match.captured(2).toInt();
    // The day is checked only against 1 to 31, not against the month's length.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hours > 23 || minutes > 59 || seconds > 59)
        return {};
    // 21:36:00 gives 21.6 / 24 = 0.9, so day 15 prints as 15.900. The day is not padded, so day 5
    // prints as 5.900.
    const double fraction = (hours + minutes / 60.0 + seconds / 3600.0 + microseconds / 3600000000.0) / 24.0;
    return QString::number(day + fraction, 'f', 3) + "/" + match.captured(2) + "/" + match.captured(1);
}

QString spc_title_text(const korvane_util::FitsHeader& header) {
    const korvane_util::FitsCard* object = header.find("OBJNAME");
    const korvane_util::FitsCard* instrument = header.find("BSS_INST");
    const std::optional<std::string> date_obs = header.get_text("DATE-OBS");
    if (object == nullptr || instrument == nullptr || !date_obs) return {};
    const QString date = spc_title_date_format(QString::fromStdString(*date_obs));
    if (date.isEmpty()) return {};
    QString exposure;
    // EXPTIME2 takes precedence even when EXPTIME is also present.
    if (const korvane_util::FitsCard* exptime2 = header.find("EXPTIME2")) {
        exposure = card_value_text(*exptime2);
    } else if (const std::optional<double> exptime = header.get_real("EXPTIME")) {
        // Whole seconds are truncated, not rounded: 299.7 gives "299s".
        exposure = QString::number(static_cast<long long>(std::trunc(*exptime))) + "s";
    } else {
        return {};
    }
    return card_value_text(*object) + " - " + date + " - " + card_value_text(*instrument) + " - " + exposure;
}
