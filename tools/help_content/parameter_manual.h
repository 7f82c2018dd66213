// The parameter manual of the help page, French and English, from one table of the repository
// (resources/manual/parameters.txt): an entry per configuration key under its anchor in
// capitals, in three sections, with a table of contents.
#pragma once

#include <QString>

namespace korvane_tools {

// Writes the two pages; returns an error text, empty on success.
QString write_parameter_manuals(const QString& table, const QString& french_page,
                                const QString& english_page);

}  // namespace korvane_tools
