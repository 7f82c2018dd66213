// The result of a response-calibration run (the engine's mode -7): four texts, "results", the
// dispersion coefficients highest degree first as one list text ("[1.2e-05, 0.5, 6500.25]"),
// the fit's root-mean-square error in angstroms, and the full path of the response profile.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

class BadCalibrationResult : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The numbers of a list text "[a, b, ...]" (blanks around items allowed). Throws
// BadCalibrationResult naming the text when it is not such a list of numbers.
std::vector<double> parse_coefficients(const QString& text);

// Each coefficient as shown: the last two with four decimals in fixed notation, the others with
// four decimals in exponent notation (1.2345e-05), so that one or two are all fixed.
QStringList format_coefficients(const std::vector<double>& coefficients);

struct CalibrationResult {
    QStringList coefficients;  // formatted
    QString rms_line;          // "Root Mean Square Error = 0.0123 A"
    QString response_path;

    // The three lines of the calibration panel's result text.
    QStringList result_lines() const;
};

// True when a result list is a response-calibration result.
bool is_calibration_result(const QStringList& result);

// Reads a response-calibration result list. Throws BadCalibrationResult when it is malformed.
CalibrationResult read_calibration_result(const QStringList& result);
