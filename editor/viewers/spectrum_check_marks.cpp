// The wavelength checks of the spectrum tab: the measured lines get a tick under the curve and a
// label with their deviation, sized in screen pixels of the active curve's view.
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "editor/viewers/plot_widget.h"
#include "editor/viewers/spectrum_tab.h"
#include "toolkit/profile_operations.h"
#include "toolkit/spectrum_checks.h"

namespace {
namespace checks = korvane_util::spectrum_checks;

// Height of one screen pixel of the curve's value axis, in data units.
double pixel_height(const QCPGraph* curve) {
    // Divides the visible span of the value axis by the height of its axis rect. The max with 1
    // keeps a zero-height rect from dividing by zero. On a 300-pixel axis showing 0 to 1.5, one
    // pixel is 0.005.
    const QCPAxis* axis = curve->valueAxis();
    return axis->range().size() / std::max(1, axis->axisRect()->height());
}

// Distances are pixel counts times the pixel height, so the mark keeps its screen size at any
// zoom. The tick runs from 3 to 33 pixels below the intensity, and the top of the label sits 36
// pixels below, just under the tick. Both items go into the caller's lists so they can be removed
// later.
void draw_check_mark(QCustomPlot* plot, double pixel, double wavelength, double intensity,
                     const QString& text, std::vector<QCPAbstractItem*>& lines,
                     std::vector<QCPAbstractItem*>& labels) {
    auto* tick = new QCPItemLine(plot);
    tick->setPen(QPen(plot_text_color, 2));
    tick->start->setCoords(wavelength, intensity - 3 * pixel);
    tick->end->setCoords(wavelength, intensity - 33 * pixel);
    lines.push_back(tick);
    auto* label = new QCPItemText(plot);
    QFont font;
    font.setPixelSize(9);
    label->setFont(font);
    label->setColor(plot_text_color);
    label->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
    label->setTextAlignment(Qt::AlignHCenter);
    label->position->setCoords(wavelength, intensity - 36 * pixel);
    label->setText(text);
    labels.push_back(label);
}
}  // namespace

// Needs CDELT1 and an active curve. When the telluric check gives no mean deviation, nothing is
// drawn and no shift changes. Otherwise each measured line gets a mark at its catalogue
// wavelength, and the mean deviation is added to the shift stored for the curve named in the
// label.
void SpectrumTab::check_atm_clicked() {
    const std::optional<double> step = curr_header.get_real("CDELT1");
    if (!step || mycurve == nullptr) return;
    const checks::LineCheck check = checks::check_atm(curr_data.lamb, curr_data.pro, *step);
    if (!check.mean_deviation) return;
    const double pixel = pixel_height(mycurve);
    for (const checks::LineMeasure& line : check.lines)
        draw_check_mark(profil_view_, pixel, line.catalogue, line.intensity,
                        QString::number(line.deviation, 'f', 2), g_line, g_label);
    const auto entry = curve_table.find(nom_spc_label_->text());
    if (entry != curve_table.end()) {
        entry->second.shift += *check.mean_deviation;
        spc_shift_text_->setText(QString::number(entry->second.shift, 'f', 4));
    }
    profil_view_->replot(QCustomPlot::rpQueuedReplot);
}

void SpectrumTab::check_balmer_clicked() {
    const std::optional<double> step = curr_header.get_real("CDELT1");
    if (!step || mycurve == nullptr || curr_data.lamb.size() < 2) return;
    const checks::LineCheck check = checks::check_balmer_ecart(curr_data.lamb, curr_data.pro, *step);
    if (!check.mean_deviation) return;
    const double pixel = pixel_height(mycurve);
    const double first = curr_data.lamb.front(), last = curr_data.lamb.back();
    // Only lines at least one step inside the ends of the profile are marked. With samples from
    // 6500 to 6600 and a step of 1, a line at 6562.8 is kept and one at 6500.5 is skipped.
    for (double theo : checks::kBalmerLinesLabelled) {
        if (!(theo > first + *step && theo < last - *step)) continue;
        const std::size_t i = korvane_util::nearest_index(curr_data.lamb, theo);
        QString text = QString::number(theo, 'f', 2);
        const auto measured =
            std::find_if(check.lines.begin(), check.lines.end(),
                         [theo](const checks::LineMeasure& line) { return line.catalogue == theo; });
        // The mark stands on the nearest sample, so it sits on the curve. The deviation is added
        // as a second text line only when this line was measured with a nonzero deviation.
        if (measured != check.lines.end() && measured->deviation != 0.0)
            text += "\n" + QString::number(measured->deviation, 'f', 2);
        draw_check_mark(profil_view_, pixel, curr_data.lamb[i], curr_data.pro[i], text, g_line, g_label);
    }
    profil_view_->replot(QCustomPlot::rpQueuedReplot);
}
