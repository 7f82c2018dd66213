/*
 * Parses the engine's response-calibration result list into display texts. read_calibration_result
 * checks the four-element shape, then passes the coefficient text through parse_coefficients and
 * format_coefficients, formats the error with rms_line, and keeps the path unchanged.
 */
#include "editor/runner/calibration_result.h"

#include <QObject>
#include <cmath>

#include "engine/formats.h"

std::vector<double> parse_coefficients(const QString& text) {
    const QString trimmed = text.trimmed();
    const auto bad = [&text] {
        return BadCalibrationResult("not a list of coefficients: \"" + text.toStdString() + "\"");
    };
    if (!trimmed.startsWith('[') || !trimmed.endsWith(']')) throw bad();
    const QString inside = trimmed.mid(1, trimmed.size() - 2).trimmed();
    std::vector<double> values;
    // "[]" and "[ ]" both give no coefficients.
    if (inside.isEmpty()) return values;
    for (const QString& item : inside.split(',')) {
        bool ok = false;
        const double value = item.trimmed().toDouble(&ok);
        // An empty item as in "[1, , 2]", and infinity or NaN, reject the whole text.
        if (!ok || !std::isfinite(value)) throw bad();
        values.push_back(value);
    }
    return values;
}

QStringList format_coefficients(const std::vector<double>& coefficients) {
    QStringList texts;
    const std::size_t n = coefficients.size();
    for (std::size_t i = 0; i < n; ++i) {
        // For three coefficients, i = 0 gives 2 < 3 and uses exponent notation, while i = 1 and i
        // = 2 use fixed notation. For example, [1.2e-05, 0.5, 6500.25] shows 0.5 as "0.5000".
        texts << QString::fromStdString(i + 2 >= n ? korvane::fixed(coefficients[i], 4)
                                                   : korvane::exponent4(coefficients[i]));
    }
    return texts;
}

QStringList CalibrationResult::result_lines() const {
    return {QObject::tr("Coefficients loi dispersion :"), "[" + coefficients.join(", ") + "]", rms_line};
}

bool is_calibration_result(const QStringList& result) {
    return !result.isEmpty() && result.first() == "results";
}

CalibrationResult read_calibration_result(const QStringList& result) {
    if (result.size() != 4 || result.first() != "results") {
        throw BadCalibrationResult("a calibration result has four elements beginning with \"results\"");
    }
    bool ok = false;
    const double rms = result[2].toDouble(&ok);
    if (!ok) throw BadCalibrationResult("not a root-mean-square error: \"" + result[2].toStdString() + "\"");
    // The response path, result[3], is kept as given.
    return {format_coefficients(parse_coefficients(result[1])),
            QString::fromStdString(korvane::rms_line(rms)), result[3]};
}
