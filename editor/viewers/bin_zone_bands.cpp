#include "editor/viewers/bin_zone_bands.h"

#include "editor/viewers/image_regions.h"
#include "editor/viewers/image_view.h"

namespace {
const QColor kBinningFill(255, 255, 255, 50), kSkyFill(0, 200, 255, 50), kSkyEdge(0, 255, 255);
}

std::array<BandRegion*, 3> draw_bin_zones(ImageView& view, const std::array<int, 4>& sky, int bin_size,
                                          int posy) {
    const std::array<RowBand, 3> bands = bin_zone_bands(sky, bin_size, posy);
    return {view.add_band(bands[0].lo, bands[0].hi, kBinningFill),
            view.add_band(bands[1].lo, bands[1].hi, kSkyFill, kSkyEdge),
            view.add_band(bands[2].lo, bands[2].hi, kSkyFill, kSkyEdge)};
}

std::optional<BinZones> drawn_bin_zones(const QList<QCPAbstractItem*>& overlays) {
    std::array<RowBand, 3> bands;
    for (int i = 0; i < 3; ++i) {
        auto* band = i < overlays.size() ? qobject_cast<BandRegion*>(overlays[i]) : nullptr;
        if (band == nullptr) return std::nullopt;
        bands[static_cast<std::size_t>(i)] = {band->lo(), band->hi()};
    }
    return zones_from_bands(bands);
}
