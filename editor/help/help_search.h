// What the help page's search works on: the kind of the shown document and, for the PDF and the
// star table, the results of the last text searched and the current one.
#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "editor/help/pdf_search.h"

class QPdfDocument;

enum class HelpKind { none, html, pdf, table };

struct HelpSearch {
    HelpKind kind = HelpKind::none;

    std::shared_ptr<PdfTextIndex> pdf_text;  // the shown PDF's text index
    QPdfDocument* pdf_document = nullptr;    // the shown PDF, owned by help_pdf_container
    std::vector<PdfHit> pdf_results;
    int pdf_current = -1;
    QString pdf_last;

    QList<int> table_matches;  // rows
    int table_current = -1;
    QString table_last;
};
