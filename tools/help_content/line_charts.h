// Pictures of the help pages: spectra drawn over a wavelength axis, with every labelled line
// marked by a tick and its wavelength. The spectra come from the observation simulator's source
// models and line lists and from the telluric water-vapour model, so the pictures show exactly
// the lines the program works with.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QImage;

namespace korvane_tools {

struct Chart {
    QString title;
    double first = 0.0;  // angstroms
    double last = 0.0;
    std::function<double(double)> spectrum;  // intensity at a wavelength
    std::vector<double> labelled;            // wavelengths written on the chart
    bool absorption = false;                 // labels under the curve's dips
};

// The chart as a picture, `width` by `height` pixels.
QImage draw_chart(const Chart& chart, int width, int height);

// A spectrum of narrow emission lines, each a Gaussian of the given FWHM over a flat zero.
struct EmissionLines {
    std::vector<std::pair<double, double>> lines;  // wavelength, relative intensity
    double fwhm = 1.0;
    double operator()(double wavelength) const;
};

// The five charts of the start page, by file name.
std::vector<std::pair<QString, Chart>> start_page_charts();

// The fifteen pictures of the atlas, in page order, with French and English titles.
struct AtlasPicture {
    Chart chart;
    QString english_title;
};
std::vector<AtlasPicture> atlas_pictures();

}  // namespace korvane_tools
