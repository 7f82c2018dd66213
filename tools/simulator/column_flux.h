// A spectrum as the detector's columns receive it: rate per rectified column, blurred by the line
// spread, held as its running integral on a fine grid so that the light falling on any column
// interval is one difference (flux is conserved whatever the geometry does to the pixel).
#pragma once

#include <functional>
#include <vector>

#include "tools/simulator/instrument.h"
#include "tools/simulator/scene_light.h"

namespace korvane_sim {

class ColumnSpectrum {
public:
    ColumnSpectrum() = default;
    // `density`: rate per angstrom at a wavelength; `lines`: unresolved lines (rate per line)
    // added after the blur with the line spread alone. The grid reaches `margin` columns beyond
    // both detector edges, `oversampling` nodes per column.
    ColumnSpectrum(const Instrument& instrument, const std::function<double(double)>& density,
                   const std::vector<NarrowLine>& lines, int oversampling = 10, double margin = 20.0);

    // Light received between rectified columns a < b (rate units x 1).
    double integral(double a, double b) const { return running(b) - running(a); }
    // Rate of each detector column on the pivot row (the column sums of a flat slit).
    std::vector<double> per_column(int columns) const;
    bool empty() const { return cumulative_.empty(); }

private:
    double running(double x) const;

    double start_ = 0.0;
    double step_ = 0.1;
    std::vector<double> cumulative_;
};

}  // namespace korvane_sim
