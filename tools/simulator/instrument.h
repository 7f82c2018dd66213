// The spectrograph as the detector sees it: dispersion, line spread, and the geometry that maps a
// detector pixel onto the rectified frame in which lines are vertical and the trace horizontal.
//
// Conventions (0-based rows and columns, angles in degrees), chosen so that the engine's own
// corrections undo them:
// - tilt: the trace lies at row c - (column - columns/2) * tan(tilt); a positive tilt puts the
//   trace at a larger row index on the left. The trace row `posy` of an image is c, the trace's
//   row at the middle column.
// - slant: a line crosses row pivot + t at column u - t * tan(slant); a positive slant puts the
//   line at a smaller column on rows of larger index.
// - smile: `smile_radius` is the value an observer writes as `smile_radius` to correct it; the
//   line then bends along the circle x = u + R' - sign(R') sqrt(R'^2 - t^2), R' = -smile_radius
//   (about u - t^2 / (2 smile_radius)); 0 means straight lines.
// The dispersion polynomial gives the wavelength of each rectified column, which is the detector
// column on the pivot row.
#pragma once

#include <vector>

namespace korvane_sim {

struct Instrument {
    int rows = 0;
    int columns = 0;
    std::vector<double> dispersion;  // angstroms of 0-based column, highest degree first
    double lsf_fwhm = 3.0;           // line spread, columns
    double spatial_fwhm = 5.0;       // seeing profile along the slit, rows
    double tilt = 0.0;               // degrees
    double slant = 0.0;              // degrees
    double smile_radius = 0.0;       // pixels, sign of the configuration key; 0 = none
    double pivot_row = 0.0;          // row about which slant and smile turn (the nominal trace row)

    double wavelength(double column) const;
    double dispersion_slope(double column) const;  // angstroms per column
    // Rectified column of a wavelength (Newton iterations on the polynomial).
    double column_of(double wavelength) const;
    // Column shift of the smile at t rows from the pivot row.
    double smile_shift(double t) const;
};

// Position of a detector point in the rectified frame.
struct Rectified {
    double row;
    double column;
};

// Rectified position of the detector point (row, column), both continuous pixel coordinates.
Rectified rectify(const Instrument& instrument, double row, double column);

}  // namespace korvane_sim
