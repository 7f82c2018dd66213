// The editor prints its console messages the way the engine does, one line at a time through
// the toolkit's door to standard output, so that both reach the console in the order printed.
#pragma once

#include <QString>

void print_text(const QString& text);
