/*
 * Hands editor text to the toolkit's line printer as a UTF-8 standard string.
 */
#include "editor/common/print_text.h"

#include "toolkit/console.h"

void print_text(const QString& text) { korvane_util::print_line(text.toStdString()); }
