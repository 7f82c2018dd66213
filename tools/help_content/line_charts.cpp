/*
 * Builds the help-page charts from the simulator's line lists and source models and draws them
 * into images. A Chart pairs a wavelength range with a spectrum function and the wavelengths to
 * label. emission_chart, solar_chart and the lambdas in start_page_charts and atlas_pictures build
 * charts; draw_chart samples the function, scales its axes from the sample extremes, then paints
 * the curve, ticks and labels. Every model uses model_seed, so repeated runs give the same
 * pictures. Absorption charts put labels under the dips, emission charts above the peaks.
 */
#include "tools/help_content/line_charts.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "toolkit/line_identification.h"
#include "toolkit/profile_operations.h"
#include "tools/simulator/scene_light.h"
#include "tools/telluric_model/telluric_model.h"

namespace korvane_tools {
namespace {

// Margins in pixels around the plot rectangle; the top one holds the title, the bottom one the
// tick labels and axis caption.
constexpr int margin_left = 50;
constexpr int margin_right = 20;
constexpr int margin_top = 40;
constexpr int margin_bottom = 40;
constexpr unsigned long long model_seed = 20240315;  // fixed: the pictures never change

// Picks the smallest listed step that gives at most 12 intervals. For a span of 950 Å, step 50
// gives 19 intervals and step 100 gives 9.5, so the step is 100; spans over 6000 fall back to
// 1000.
double axis_step(double span) {
    for (double step : {5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0}) {
        if (span / step <= 12.0) return step;
    }
    return 1000.0;
}

// Evaluates the spectrum at count evenly spaced wavelengths from first to last inclusive; count
// must be at least 2, since the spacing divides by count - 1.
std::vector<double> samples(const Chart& chart, int count) {
    std::vector<double> values(count);
    for (int i = 0; i < count; ++i) {
        values[i] = chart.spectrum(chart.first + (chart.last - chart.first) * i / (count - 1));
    }
    return values;
}

QString wavelength_text(double wavelength) { return QString::number(wavelength, 'f', 2); }

std::vector<std::pair<double, double>> neon_list() {
    std::vector<std::pair<double, double>> lines;
    for (const auto& line : korvane_sim::neon_lines()) lines.emplace_back(line.wavelength, line.intensity);
    return lines;
}

// With mercury_only, keeps the sky lines below 4400 Å or inside 5400–5500 or 5700–5800 Å;
// otherwise keeps them all.
std::vector<std::pair<double, double>> sky_list(bool mercury_only) {
    std::vector<std::pair<double, double>> lines;
    for (const auto& line : korvane_sim::sky_lines()) {
        const bool mercury = line.wavelength < 4400.0 ||
                             (line.wavelength > 5400.0 && line.wavelength < 5500.0) ||
                             (line.wavelength > 5700.0 && line.wavelength < 5800.0);
        if (!mercury_only || mercury) lines.emplace_back(line.wavelength, line.intensity);
    }
    return lines;
}

// Keeps the wavelengths of lines at or above the weakest intensity, in list order.
std::vector<double> wavelengths_of(const std::vector<std::pair<double, double>>& lines, double weakest) {
    std::vector<double> chosen;
    for (const auto& [wavelength, intensity] : lines) {
        if (intensity >= weakest) chosen.push_back(wavelength);
    }
    return chosen;
}

// The labels are picked before `lines` is moved into the EmissionLines spectrum, which is why
// wavelengths_of runs on its own line first.
Chart emission_chart(QString title, double first, double last, std::vector<std::pair<double, double>> lines,
                     double fwhm, double weakest) {
    std::vector<double> labelled = wavelengths_of(lines, weakest);
    return {std::move(title), first, last, EmissionLines{std::move(lines), fwhm}, std::move(labelled), false};
}

// A smoothed model source, as a spectrograph of the given resolution (FWHM, angstroms) sees it.
std::function<double(double)> smoothed(korvane_sim::SourceModel source, double fwhm) {
    // Convolves by direct sampling: 25 points spaced sigma/4 apart cover ±3 sigma, each weighted
    // by a Gaussian and normalised by the weight sum. For fwhm 1.0, sigma ≈ 0.425 Å and the points
    // fall about 0.106 Å apart.
    return [source = std::move(source), fwhm](double wavelength) {
        const double sigma = fwhm / 2.355;
        double sum = 0.0, weights = 0.0;
        for (int k = -12; k <= 12; ++k) {
            const double d = k * sigma / 4.0;
            const double w = std::exp(-0.5 * (d / sigma) * (d / sigma));
            sum += w * source.value(wavelength + d);
            weights += w;
        }
        return sum / weights;
    };
}

// The strong absorption lines of a model (the weak metal forest left unlabelled).
std::vector<double> strong_lines(const korvane_sim::SourceModel& source, double first, double last) {
    std::vector<double> lines;
    // Keeps lines deeper than 0.46 that lie strictly inside the range, then sorts them by
    // wavelength.
    for (const auto& line : source.absorption) {
        if (line.depth > 0.46 && line.wavelength > first && line.wavelength < last)
            lines.push_back(line.wavelength);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Interpolates linearly in the water-vapour grid, whose sample i sits at kModelStart + i *
// kModelStep. For example, x = 10.25 gives model[10] + 0.25 × (model[11] − model[10]). At or
// beyond either grid end it returns 1, full transmission. The model is computed once, on the first
// call.
double telluric_transmission(double wavelength) {
    static const std::vector<double> model = water_vapour_transmission();
    const double x = (wavelength - kModelStart) / kModelStep;
    if (x <= 0.0 || x >= static_cast<double>(model.size() - 1)) return 1.0;
    const auto i = static_cast<std::size_t>(x);
    return model[i] + (x - static_cast<double>(i)) * (model[i + 1] - model[i]);
}

std::vector<double> telluric_lines() {
    std::vector<double> lines;
    for (const TelluricLine& line : kWaterLines) lines.push_back(line.wavelength);
    return lines;
}

// The solar model is smoothed to 1 Å FWHM, labelled at its strong lines and drawn as absorption.
Chart solar_chart(QString title, double first, double last) {
    const korvane_sim::SourceModel sun = korvane_sim::solar_spectrum(model_seed);
    return {std::move(title), first, last, smoothed(sun, 1.0), strong_lines(sun, first, last), true};
}

}  // namespace

// Sums Gaussians of height intensity and sigma = fwhm / 2.355, the Gaussian FWHM-to-sigma ratio. A
// line more than 8 sigma away is skipped, where it would add under about 1e-14 of its height.
double EmissionLines::operator()(double wavelength) const {
    const double sigma = fwhm / 2.355;
    double value = 0.0;
    for (const auto& [centre, intensity] : lines) {
        const double d = (wavelength - centre) / sigma;
        if (std::fabs(d) < 8.0) value += intensity * std::exp(-0.5 * d * d);
    }
    return value;
}

QImage draw_chart(const Chart& chart, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot(margin_left, margin_top, width - margin_left - margin_right,
                      height - margin_top - margin_bottom);
    // x_of maps first..last linearly onto the plot width; values outside the range land outside
    // the frame.
    const auto x_of = [&](double w) {
        return plot.left() + plot.width() * (w - chart.first) / (chart.last - chart.first);
    };

    // Two samples per plot pixel. A 1000-pixel-wide image leaves a plot 930 px wide, so it gets
    // 1860 samples.
    const std::vector<double> values = samples(chart, static_cast<int>(plot.width()) * 2);
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    // Absorption charts leave 35% of the value span below the lowest point for labels and 5% above
    // the top. Emission charts start at zero, or at the minimum if that is negative, and leave 45%
    // headroom above the highest peak. A flat or all-zero spectrum makes range fall back to 1, so
    // y_of never divides by zero.
    const double bottom = chart.absorption ? *low - 0.35 * (*high - *low) : std::min(0.0, *low);
    const double top = chart.absorption ? *high + 0.05 * (*high - *low) : *high * 1.45;
    const double range = top > bottom ? top - bottom : 1.0;
    const auto y_of = [&](double v) { return plot.bottom() - plot.height() * (v - bottom) / range; };

    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(0, 4, width, margin_top - 8), Qt::AlignCenter, chart.title);

    font.setBold(false);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(plot);
    const double step = axis_step(chart.last - chart.first);
    // Ticks start at the first multiple of step at or above first. For 6515–6600, step 10 gives
    // ticks at 6520, 6530 and so on up to 6600.
    for (double w = std::ceil(chart.first / step) * step; w <= chart.last; w += step) {
        const double x = x_of(w);
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 5));
        painter.drawText(QRectF(x - 40, plot.bottom() + 6, 80, 16), Qt::AlignHCenter | Qt::AlignTop,
                         QString::number(w, 'f', 0));
    }
    painter.drawText(QRectF(0, height - 18, width, 16), Qt::AlignCenter,
                     QString::fromUtf8("Longueur d'onde / wavelength (Å)"));

    QPainterPath curve;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Sample i is placed at fraction i/(n-1) across the plot, the same spacing samples() used
        // for its wavelengths.
        const QPointF point(plot.left() + plot.width() * i / (values.size() - 1), y_of(values[i]));
        if (i == 0)
            curve.moveTo(point);
        else
            curve.lineTo(point);
    }
    painter.setPen(QPen(QColor(20, 40, 160), 1.4));
    painter.drawPath(curve);

    font.setPixelSize(10);
    painter.setFont(font);
    for (double w : chart.labelled) {
        // Labels at or beyond the range ends are skipped, so none is drawn on the frame or outside
        // it.
        if (w <= chart.first || w >= chart.last) continue;
        const double x = x_of(w);
        // The tick starts from the spectrum's value at the exact line wavelength, not from the
        // nearest sampled point.
        const double v = chart.spectrum(w);
        const double y = y_of(v);
        painter.setPen(QPen(QColor(200, 30, 30), 1));
        // save/restore undo the translate and rotate, so each label starts from the unrotated
        // frame.
        painter.save();
        // The text reads bottom to top. For absorption it sits under the tick and is
        // right-aligned, so its end is nearest the tick; for emission it sits above the tick and
        // starts at it.
        if (chart.absorption) {
            painter.drawLine(QPointF(x, y + 4), QPointF(x, y + 14));
            painter.translate(x + 4, y + 16);
        } else {
            painter.drawLine(QPointF(x, y - 4), QPointF(x, y - 14));
            painter.translate(x + 4, y - 16);
        }
        painter.rotate(-90);
        painter.setPen(Qt::black);
        const QRectF box = chart.absorption ? QRectF(-70, -12, 70, 12) : QRectF(0, -12, 70, 12);
        painter.drawText(box, (chart.absorption ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                         wavelength_text(w));
        painter.restore();
    }
    return image;
}

// The neon chart keeps only simulator neon lines whose wavelength exactly equals an entry of
// korvane_util::kNeonLines.
std::vector<std::pair<QString, Chart>> start_page_charts() {
    const auto& neon = korvane_util::kNeonLines;
    std::vector<std::pair<double, double>> neon_known;
    for (const auto& line : neon_list()) {
        if (std::find(neon.begin(), neon.end(), line.first) != neon.end()) neon_known.push_back(line);
    }
    const korvane_sim::SourceModel a_star = korvane_sim::a_type_star(0.0, model_seed);
    const std::vector<double> balmer(korvane_util::kBalmerIdentificationLines.begin(),
                                     korvane_util::kBalmerIdentificationLines.end());
    std::vector<double> h2o = telluric_lines();
    h2o.push_back(6562.80);
    return {
        {"neon_lr.png", emission_chart("Neon 5800 - 6750 A", 5800, 6750, neon_known, 1.5, 0.0)},
        {"h2o.png",
         {"H2O autour de / around H-alpha", 6515, 6600,
          [star = smoothed(a_star, 0.3)](double w) { return telluric_transmission(w) * star(w); }, h2o,
          true}},
        {"balmer.png", {"Balmer (étoile A / A star)", 3700, 6700, smoothed(a_star, 4.0), balmer, true}},
        {"neon_vis.png",
         emission_chart("Néon basse résolution / low resolution", 5300, 7600, neon_list(), 6.0, 0.2)},
        {"neon_ir.png", emission_chart("Neon IR 6800 - 7600 A", 6800, 7600, neon_list(), 1.5, 0.003)},
    };
}

// Fifteen charts in page order, each with its own French title and an English title beside it, so
// write_atlas can draw every chart twice. The last chart multiplies the solar model, smoothed to
// 0.3 Å, by the water-vapour transmission.
std::vector<AtlasPicture> atlas_pictures() {
    // The smoothed model is built once and captured, not rebuilt for each wavelength.
    const auto sun_telluric = [sun = smoothed(korvane_sim::solar_spectrum(model_seed), 0.3)](double w) {
        return sun(w) * telluric_transmission(w);
    };
    std::vector<double> halpha_lines = telluric_lines();
    halpha_lines.push_back(6562.80);
    return {
        {emission_chart("Lampe au néon 5800 - 6100 A", 5800, 6100, neon_list(), 0.8, 0.003),
         "Neon lamp 5800 - 6100 A"},
        {emission_chart("Lampe au néon 6100 - 6450 A", 6100, 6450, neon_list(), 0.8, 0.003),
         "Neon lamp 6100 - 6450 A"},
        {emission_chart("Lampe au néon 6450 - 6750 A", 6450, 6750, neon_list(), 0.8, 0.003),
         "Neon lamp 6450 - 6750 A"},
        {emission_chart("Lampe au néon 6800 - 7600 A", 6800, 7600, neon_list(), 0.8, 0.003),
         "Neon lamp 6800 - 7600 A"},
        {emission_chart("Lampe au néon, basse résolution", 5300, 7600, neon_list(), 6.0, 0.2),
         "Neon lamp, low resolution"},
        {emission_chart("Lampe fluorescente (mercure)", 3900, 6000, sky_list(true), 4.0, 0.0),
         "Fluorescent lamp (mercury)"},
        {emission_chart("Lampe fluorescente 5400 - 5850 A", 5400, 5850, sky_list(true), 1.0, 0.0),
         "Fluorescent lamp 5400 - 5850 A"},
        {emission_chart("Ciel nocturne", 3900, 7400, sky_list(false), 5.0, 0.0), "Night sky"},
        {emission_chart("Ciel nocturne 5500 - 6400 A", 5500, 6400, sky_list(false), 1.5, 0.0),
         "Night sky 5500 - 6400 A"},
        {solar_chart("Spectre solaire 3900 - 4400 A", 3900, 4400), "Solar spectrum 3900 - 4400 A"},
        {solar_chart("Spectre solaire 4400 - 5000 A", 4400, 5000), "Solar spectrum 4400 - 5000 A"},
        {solar_chart("Spectre solaire 5000 - 5600 A", 5000, 5600), "Solar spectrum 5000 - 5600 A"},
        {solar_chart("Spectre solaire 5600 - 6200 A", 5600, 6200), "Solar spectrum 5600 - 6200 A"},
        {solar_chart("Spectre solaire 6200 - 6700 A", 6200, 6700), "Solar spectrum 6200 - 6700 A"},
        {{"Spectre solaire et vapeur d'eau autour de H-alpha", 6515, 6600, sun_telluric, halpha_lines, true},
         "Solar spectrum and water vapour around H-alpha"},
    };
}

}  // namespace korvane_tools
