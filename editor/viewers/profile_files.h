// Profiles as the viewers hold them: wavelengths and intensities with their FITS header, read
// from a FITS profile (SpectrumTab::read_fits_spectre) or a two-column text file.
#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

#include "toolkit/fits_header.h"

// Wavelengths (angstroms) and intensities of the same length.
struct ProfileData {
    std::vector<double> lamb;
    std::vector<double> pro;
};

struct ProfileFile {
    std::vector<double> lamb;
    std::vector<double> pro;
    korvane_util::FitsHeader header;
};

// A profile file that cannot be read; what() names the file and says why.
class ProfileReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text file of two whitespace-separated numeric columns, wavelength then intensity, one sample
// per line (blank lines skipped). Its header holds NAXIS1 = samples, CRVAL1 = first wavelength,
// CDELT1 = second minus first wavelength. Throws ProfileReadError for a missing file, a line that
// is not two numbers, or fewer than two samples.
ProfileFile read_dat_file(const QString& file_name);
