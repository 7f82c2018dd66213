// Text search in a PDF file: every occurrence of a text, with its page and rectangle, through
// MuPDF. One index per file, opened once and searched as often as asked.
#pragma once

#include <QRectF>
#include <QString>
#include <vector>

struct fz_context;
struct fz_document;

struct PdfHit {
    int page = 0;  // from 0
    QRectF rect;   // points, origin at the page's top-left corner
};

class PdfTextIndex {
public:
    // A file that cannot be opened gives an index that finds nothing.
    explicit PdfTextIndex(const QString& path);
    ~PdfTextIndex();
    PdfTextIndex(const PdfTextIndex&) = delete;
    PdfTextIndex& operator=(const PdfTextIndex&) = delete;

    bool is_open() const { return document_ != nullptr; }

    // Every occurrence of `text` (case ignored, as MuPDF searches), sorted by page, then by the
    // rectangle's top.
    std::vector<PdfHit> find(const QString& text) const;

private:
    fz_context* context_ = nullptr;
    fz_document* document_ = nullptr;
};
