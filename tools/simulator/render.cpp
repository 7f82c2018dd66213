/*
 * Renders each pixel by mapping it to rectified slit row and column, then summing over all lights
 * the light's share along the slit times its spectrum integrated over a one-column window. Rows
 * are independent, so OpenMP splits the row loop among threads.
 */
#include "tools/simulator/render.h"

#include <cmath>
#include <numbers>

namespace korvane_sim {

namespace {

double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::numbers::sqrt2); }

// Fraction of the light of `light` that falls between rectified rows y - 1/2 and y + 1/2.
double slit_share(const Light& light, double y, double sigma, double pivot) {
    switch (light.fill) {
        case SlitFill::trace: {
            const double d = y - light.centre;
            // Beyond eight sigma plus one row the share is taken as zero, letting render_light
            // skip the integral.
            if (std::fabs(d) > 8.0 * sigma + 1.0) return 0.0;
            // Gaussian mass over a unit-wide row: sigma 2 with the row centred on the light gives
            // about 0.197.
            return normal_cdf((d + 0.5) / sigma) - normal_cdf((d - 0.5) / sigma);
        }
        case SlitFill::uniform:
            return 1.0;
        case SlitFill::bands: {
            // Distance from the pivot is taken both ways, giving one band per side; with inner 60,
            // outer 110 and edge 1.5 the share is about 0.5 at 60 rows.
            const double t = std::fabs(y - pivot);
            return normal_cdf((t - light.inner) / light.edge) - normal_cdf((t - light.outer) / light.edge);
        }
    }
    return 0.0;
}

}  // namespace

korvane_util::Image render_light(const Instrument& instrument, const std::vector<Light>& lights) {
    const int rows = instrument.rows;
    const int columns = instrument.columns;
    // FWHM to Gaussian sigma: 4.5 rows gives about 1.91.
    const double sigma = instrument.spatial_fwhm / (2.0 * std::sqrt(2.0 * std::log(2.0)));
    korvane_util::Image image(rows, columns);
#pragma omp parallel for schedule(static)
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const Rectified at = rectify(instrument, j, i);
            double total = 0.0;
            for (const auto& light : lights) {
                const double share = slit_share(light, at.row, sigma, instrument.pivot_row);
                if (share == 0.0) continue;
                total += light.scale * share * light.spectrum->integral(at.column - 0.5, at.column + 0.5);
            }
            image(j, i) = total;
        }
    }
    return image;
}

}  // namespace korvane_sim
