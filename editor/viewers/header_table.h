// The FITS header as the image and spectrum tabs show it: a two-column table, keyword and value.
#pragma once

#include <QString>

#include "toolkit/fits_header.h"

class QTableWidget;

// The value of a card as text: texts without their quotes, logical values as True and False,
// integers in decimal, reals in the shortest digits that read back as the same number (".0" on
// whole numbers, exponent form below 1e-4 and from 1e16 up); a card without a value (COMMENT,
// HISTORY) gives its text.
QString card_value_text(const korvane_util::FitsCard& card);

// One row per card but the last (n - 1 rows for n cards): keyword in column 0, card_value_text in
// column 1. Earlier rows go.
void fill_header_table(QTableWidget* table, const korvane_util::FitsHeader& header);
