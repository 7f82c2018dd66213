// The binning and sky zones drawn on an image view as three movable bands, in this order: the
// binning band (white), the upper sky band and the lower sky band (cyan). The image tab and the
// binning box draw them and read them back the same way.
#pragma once

#include <QList>
#include <array>
#include <optional>

#include "editor/viewers/image_geometry.h"

class BandRegion;
class ImageView;
class QCPAbstractItem;

std::array<BandRegion*, 3> draw_bin_zones(ImageView& view, const std::array<int, 4>& sky, int bin_size,
                                          int posy);

// The zones that the first three overlays stand for, when they are the three bands.
std::optional<BinZones> drawn_bin_zones(const QList<QCPAbstractItem*>& overlays);
