/*
 * Draws the binning and sky zones as three BandRegion overlays and reports the zones again when a
 * drag ends; parse_sky reads typed sky offsets. The zones become bands through bin_zone_bands, and
 * the bands become zones again through zones_from_bands. Each drag reads the bands back from the
 * first three entries of overlays, so the reported zones belong to these bands only when overlays
 * was empty before show_bin_zones.
 */
#include "editor/viewers/bin_zone_bands.h"

#include "editor/common/value_text.h"
#include "editor/viewers/image_regions.h"
#include "editor/viewers/image_view.h"

namespace {
const QColor kBinningFill(255, 255, 255, 50), kSkyFill(0, 200, 255, 50), kSkyEdge(0, 255, 255);

// The zones that the first three overlays stand for, when they are the three bands.
std::optional<BinZones> drawn_bin_zones(const QList<QCPAbstractItem*>& overlays) {
    // Fewer than three overlays, or any of the first three not a BandRegion, gives nothing, and
    // moved is then not called.
    std::array<RowBand, 3> bands;
    for (int i = 0; i < 3; ++i) {
        auto* band = i < overlays.size() ? qobject_cast<BandRegion*>(overlays[i]) : nullptr;
        if (band == nullptr) return std::nullopt;
        bands[static_cast<std::size_t>(i)] = {band->lo(), band->hi()};
    }
    return zones_from_bands(bands);
}
}  // namespace

void show_bin_zones(ImageView& view, QList<QCPAbstractItem*>& overlays, const BinZones& zones,
                    QObject* context, const std::function<void(const BinZones&)>& moved) {
    // This order (binning, upper sky, lower sky) is the order drawn_bin_zones expects when it
    // reads the bands back.
    const std::array<RowBand, 3> bands = bin_zone_bands(zones.sky, zones.bin_size, zones.posy);
    for (BandRegion* band : {view.add_band(bands[0].lo, bands[0].hi, kBinningFill),
                             view.add_band(bands[1].lo, bands[1].hi, kSkyFill, kSkyEdge),
                             view.add_band(bands[2].lo, bands[2].hi, kSkyFill, kSkyEdge)}) {
        overlays.append(band);
        // overlays is captured by reference, so the list must outlive the connection; context, its
        // owner, ends the connection when it goes.
        QObject::connect(band, &BandRegion::region_change_finished, context, [&overlays, moved] {
            if (const std::optional<BinZones> now = drawn_bin_zones(overlays)) moved(*now);
        });
    }
}

std::optional<std::array<int, 4>> parse_sky(const QString& text) {
    // "1,2,3,4" gives four pieces. "1,2,3" or "1,2,3,4,5" gives nothing, and so does any piece
    // that whole_number rejects.
    const QStringList pieces = text.split(',');
    if (pieces.size() != 4) return std::nullopt;
    std::array<int, 4> sky{};
    for (std::size_t i = 0; i < sky.size(); ++i) {
        const std::optional<int> value = whole_number(pieces[static_cast<qsizetype>(i)]);
        if (!value) return std::nullopt;
        sky[i] = *value;
    }
    return sky;
}
