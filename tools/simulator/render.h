// The light of one exposure on the detector, in electrons before the flat field: each source is a
// column spectrum spread along the slit in its own way (a star's seeing profile on the trace, a
// uniform sky or lamp filling the slit, or two lateral calibration bands), laid through the
// instrument's geometry pixel by pixel.
#pragma once

#include <vector>

#include "toolkit/image.h"
#include "tools/simulator/column_flux.h"
#include "tools/simulator/instrument.h"

namespace korvane_sim {

enum class SlitFill {
    trace,    // Gaussian seeing profile of `spatial_fwhm` rows at rectified row `centre`; the
              // spectrum is the rate summed over the whole profile
    uniform,  // every row receives the spectrum (rate per row)
    bands,    // rows between `inner` and `outer` from the pivot row on both sides (rate per row),
              // edges softened over about `edge` rows
};

struct Light {
    const ColumnSpectrum* spectrum = nullptr;
    SlitFill fill = SlitFill::uniform;
    double centre = 0.0;  // trace: rectified row of the profile's centre
    double inner = 0.0;   // bands
    double outer = 0.0;
    double edge = 1.5;
    double scale = 1.0;  // seconds of exposure, or any other factor
};

// Electrons received by each pixel from all the lights.
korvane_util::Image render_light(const Instrument& instrument, const std::vector<Light>& lights);

}  // namespace korvane_sim
