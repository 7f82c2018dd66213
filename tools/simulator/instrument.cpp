/*
 * Describes the spectrograph's geometry. A polynomial in the rectified column gives the
 * wavelength; its derivative and a Newton inversion give the slope and the column of a wavelength.
 * rectify maps a detector pixel to rectified coordinates by undoing the tilt, the circular smile
 * and the slant.
 */
#include "tools/simulator/instrument.h"

#include <cmath>
#include <numbers>

namespace korvane_sim {

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

double Instrument::wavelength(double column) const {
    double value = 0.0;
    // Horner's rule, with coefficients from the highest power down; for {a, b, c} it gives a x^2 +
    // b x + c.
    for (double c : dispersion) value = value * column + c;
    return value;
}

double Instrument::dispersion_slope(double column) const {
    double value = 0.0;
    const auto degree = static_cast<int>(dispersion.size()) - 1;
    // Derivative by Horner's rule; for {a, b, c} it gives 2a x + b.
    for (int k = 0; k < degree; ++k) value = value * column + dispersion[k] * (degree - k);
    return value;
}

double Instrument::column_of(double target) const {
    // Starts from the linear guess at column 0, then runs Newton steps until a step falls below
    // 1e-10 or 50 iterations have run.
    double column = (target - wavelength(0.0)) / dispersion_slope(0.0);
    for (int iteration = 0; iteration < 50; ++iteration) {
        const double step = (wavelength(column) - target) / dispersion_slope(column);
        column -= step;
        if (std::fabs(step) < 1e-10) break;
    }
    return column;
}

double Instrument::smile_shift(double t) const {
    if (smile_radius == 0.0) return 0.0;
    const double r = -smile_radius;
    // Sag of a circle of radius smile_radius at distance t from the pivot row; zero at t = 0.
    // Example: radius 1000 and t = 100 give about -5.01, so the column moves by +5.01.
    return r - std::copysign(std::sqrt(r * r - t * t), r);
}

Rectified rectify(const Instrument& instrument, double row, double column) {
    // Tilt shifts the row in proportion to the column's distance from the detector centre.
    const double y = row + (column - instrument.columns / 2.0) * std::tan(radians(instrument.tilt));
    const double t = y - instrument.pivot_row;
    const double x = column - instrument.smile_shift(t) + t * std::tan(radians(instrument.slant));
    return {y, x};
}

}  // namespace korvane_sim
