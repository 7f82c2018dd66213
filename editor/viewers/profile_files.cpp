/*
 * Reads a two-column text profile into a ProfileFile and gives it a minimal linear FITS header.
 * Every failure is thrown as a ProfileReadError that names the file.
 */
#include "editor/viewers/profile_files.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdint>

ProfileFile read_dat_file(const QString& file_name) {
    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw ProfileReadError(("Cannot open " + file_name + ": " + file.errorString()).toStdString());
    ProfileFile profile;
    QTextStream stream(&file);
    static const QRegularExpression blanks("\\s+");
    // number counts every line, blank ones included, so error messages give the line's real place
    // in the file.
    for (int number = 1; !stream.atEnd(); ++number) {
        const QString line = stream.readLine().trimmed();
        if (line.isEmpty()) continue;
        const QStringList columns = line.split(blanks);
        bool wavelength_ok = false, intensity_ok = false;
        const double wavelength = columns.value(0).toDouble(&wavelength_ok);
        const double intensity = columns.value(1).toDouble(&intensity_ok);
        if (columns.size() != 2 || !wavelength_ok || !intensity_ok)
            throw ProfileReadError(QString("%1, line %2: two numbers expected, found \"%3\"")
                                       .arg(file_name)
                                       .arg(number)
                                       .arg(line)
                                       .toStdString());
        profile.lamb.push_back(wavelength);
        profile.pro.push_back(intensity);
    }
    if (profile.lamb.size() < 2)
        throw ProfileReadError((file_name + ": fewer than two samples").toStdString());
    // The header assumes even spacing based on the first step: wavelengths 4000, 4002 and 4004
    // give NAXIS1 3, CRVAL1 4000 and CDELT1 2.
    profile.header.set("NAXIS1", static_cast<std::int64_t>(profile.lamb.size()));
    profile.header.set("CRVAL1", profile.lamb[0]);
    profile.header.set("CDELT1", profile.lamb[1] - profile.lamb[0]);
    return profile;
}
