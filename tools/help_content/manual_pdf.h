// The operator's manual: a rich-text page of the repository laid out on A4 pages as a PDF.
#pragma once

#include <QString>

namespace korvane_tools {

// Writes the HTML text of `source` as the PDF `target`. Returns an error text, empty on success.
QString render_manual(const QString& source, const QString& target);

}  // namespace korvane_tools
