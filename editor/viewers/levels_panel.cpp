/*
 * A sideways histogram of an image's pixel counts, with intensity running upwards and a draggable
 * band whose edges are the display levels. set_histogram rebins the counts and fits both axes,
 * set_levels moves the band, and every drag of the band is re-emitted as levels_dragged with the
 * band's bounds.
 */
#include "editor/viewers/levels_panel.h"

#include <algorithm>
#include <cmath>

#include "editor/viewers/image_regions.h"

namespace {
constexpr std::size_t kShownBins = 256;
}

LevelsPanel::LevelsPanel(QWidget* parent) : QCustomPlot(parent) {
    setFixedWidth(110);
    // With yAxis as the key axis, intensity runs vertically and the count runs horizontally.
    histogram_ = addGraph(yAxis, xAxis);
    histogram_->setPen(QPen(QColor(90, 90, 90)));
    histogram_->setBrush(QColor(150, 150, 150, 120));
    histogram_->setLineStyle(QCPGraph::lsStepCenter);
    xAxis->setTickLabels(false);
    xAxis->setTicks(false);
    yAxis->setRange(0, 1);
    xAxis->setRange(0, 1);
    xAxis->setRangeReversed(true);
    band_ = new BandRegion(this, 0.0, 1.0, QColor(0, 120, 255, 40), QPen(QColor(0, 120, 255), 2));
    connect(band_, &BandRegion::region_changed, this, [this] { emit levels_dragged(levels()); });
}

void LevelsPanel::set_histogram(const korvane_util::PixelStatistics& statistics) {
    // Bins are summed in groups, so 4096 counts give groups of 16 and 256 points, while 100 counts
    // keep groups of 1.
    const std::size_t group = std::max<std::size_t>(1, statistics.counts.size() / kShownBins);
    const double step =
        (statistics.highest - statistics.lowest) / static_cast<double>(statistics.counts.size());
    QVector<double> keys, values;
    for (std::size_t first = 0; first < statistics.counts.size(); first += group) {
        std::size_t sum = 0;
        for (std::size_t i = first; i < std::min(first + group, statistics.counts.size()); ++i)
            sum += statistics.counts[i];
        keys << statistics.lowest + step * (static_cast<double>(first) + group / 2.0);
        // Counts are shown as log10(1 + sum), so an empty group gives 0 and 999 pixels give 3.
        values << std::log10(1.0 + static_cast<double>(sum));
    }
    histogram_->setData(keys, values, true);
    const double highest_value = values.isEmpty() ? 1.0 : *std::max_element(values.begin(), values.end());
    xAxis->setRange(0, std::max(1.0, highest_value));
    // The floor keeps the axis range non-empty for a flat image.
    const double margin = std::max(1e-9, (statistics.highest - statistics.lowest) * 0.02);
    yAxis->setRange(statistics.lowest - margin, statistics.highest + margin);
    replot(rpQueuedReplot);
}

void LevelsPanel::set_levels(const DisplayLevels& levels) {
    band_->set_region(levels.low, levels.high);
    replot(rpQueuedReplot);
}

DisplayLevels LevelsPanel::levels() const { return {band_->lo(), band_->hi()}; }
