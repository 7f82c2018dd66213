// An image as 8-bit grey through display levels: the low level is black (0), the high level white
// (255), values in between scaled linearly and truncated; NaN is black. Levels with no span
// (high <= low) make a value white when it reaches the high level and black otherwise. The rows
// are stored top row first, so that row 0 of the image is drawn at the bottom.
#pragma once

#include <QImage>

#include "editor/viewers/image_levels.h"
#include "toolkit/image.h"

// Fills `grey` (Format_Grayscale8, made anew only when its size differs from the image's).
void fill_grey(QImage& grey, const korvane_util::Image& image, const DisplayLevels& levels);
