// The binning and sky zones drawn on an image view as three movable bands, in this order: the
// binning band (white), the upper sky band and the lower sky band (cyan). The image tab and the
// binning box draw them, and follow the observer's drags, the same way.
#pragma once

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "editor/viewers/image_geometry.h"

class ImageView;
class QCPAbstractItem;
class QObject;

// The bands of zones drawn on view and appended to overlays. Each time the observer ends
// dragging one of them, moved receives the zones that the three bands then stand for; context
// (the owner of overlays) ends that connection when it goes.
void show_bin_zones(ImageView& view, QList<QCPAbstractItem*>& overlays, const BinZones& zones,
                    QObject* context, const std::function<void(const BinZones&)>& moved);

// Sky offsets as typed, "y2b, y1b, y1h, y2h": four whole numbers, or nothing.
std::optional<std::array<int, 4>> parse_sky(const QString& text);
