// The internal calibration mode of a run and what each mode does, asked by every stage instead of
// comparing mode numbers. The numbers are those of the mode resolution table (processing modes 0
// to 6, calibration-only modes -1 to -7); values outside the table are kept as given so that the
// parameter check can reject them with its message.
#pragma once

#include <string_view>

namespace korvane {

enum class CalibrationMode : int {
    calib_lamp = 0,        // separate lamp images, polynomial fitted to their lines
    calib_poly = 1,        // predefined polynomial, no line measured
    lamp_shift = 2,        // predefined polynomial plus one shift measured on separate lamp images
    lateral_lines = 3,     // lamp lines beside the trace, one polynomial fitted per image
    lateral_shift = 4,     // predefined polynomial plus a shift per image on the lateral lines
    emission_shift = 5,    // predefined polynomial plus a shift per image on the target's emission lines
    absorption_shift = 6,  // the same on the target's absorption lines
    star_to_poly = -1,     // polynomial from marked star lines, printed
    lamp_to_poly = -2,     // the target images are lamp images: polynomial and resolution, printed
    gain_noise = -3,       // detector gain and read-out noise; no calib_mode selects it
    points_to_poly = -4,   // polynomial from the configured points alone, no image read
    raw_profile = -5,      // uncalibrated raw profile of the first target
    star_g_to_poly = -6,   // cool star against a reference spectrum: polynomial and response
    star_a_to_poly = -7,   // hot star's Balmer lines: polynomial and response, results list returned
    none = 100,            // no calib_mode given (or one that no row of the resolution accepts)
};

// What a mode does, one row per known mode; an unknown mode has every trait false.
struct ModeTraits {
    CalibrationMode mode;
    bool known;                 // passes the parameter check
    bool uses_lamp;             // separate calibration-lamp images are read and summed
    bool sums_calibration;      // a 2D calibration sum is built and straightened with the target
    bool lateral;               // calibration lines recorded in lateral bands beside the trace
    bool lines_on_trace;        // calibration profiles taken on the trace itself
    bool predefined_law;        // the polynomial comes from calib_coef
    bool fits_polynomial;       // a polynomial is fitted to the lines measured in the run
    bool measures_shift;        // a wavelength shift is measured on top of calib_coef
    bool ends_at_first_target;  // the run ends inside the batch at its first target
    bool calibration_only;      // computes a calibration instead of calibrated profiles
    bool reference_spectrum;    // compares with a reference spectrum of the _calib directory
};

const ModeTraits& traits(CalibrationMode mode);

// The mode as the number of the resolution table.
constexpr int mode_number(CalibrationMode mode) { return static_cast<int>(mode); }

}  // namespace korvane
