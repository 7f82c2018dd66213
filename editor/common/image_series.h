// Counting the images of a series, or a single file, in a directory.
//
// An image of a series is named base name, image number from 1, extension; the base name ends
// with the image postfix (Vega-1.fits, Vega-2.fits: base name Vega- with postfix "-"). Any other
// name is a single file, a master image typically (offset.fits has the name offset).
#pragma once

#include <QString>

// Series: the entries of the directory whose name begins with name, letter case ignored (any
// extension). Single file: the entries whose name up to its first "." is name, letter case
// ignored. -1 when nothing is found.
int get_nb_image2(const QString& name, const QString& directory, const QString& image_postfix);
