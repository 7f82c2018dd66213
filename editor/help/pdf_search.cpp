/*
 * Searches one PDF's text through MuPDF: the constructor makes a context, registers the document
 * handlers and opens the file, and `find` walks every page, turning each found quad into a
 * `PdfHit` rectangle before sorting them. Each MuPDF call goes through an `fz_try`/`fz_catch`
 * helper, so a failed open, page count or page search gives null or zero instead of an error. The
 * context and document live as long as the index, and the destructor drops the document before its
 * context.
 */
#include "editor/help/pdf_search.h"

#include <mupdf/fitz.h>

#include <QFile>
#include <algorithm>
#include <array>

namespace {
// Limit of occurrences read per page: any beyond 512 on one page are not reported, and the buffer
// in `find` is sized from it.
constexpr int hits_per_page = 512;

fz_document* open_document(fz_context* context, const QByteArray& path) {
    fz_document* document = nullptr;
    fz_try(context) { document = fz_open_document(context, path.constData()); }
    fz_catch(context) { document = nullptr; }
    return document;
}

int page_count(fz_context* context, fz_document* document) {
    int count = 0;
    fz_try(context) { count = fz_count_pages(context, document); }
    fz_catch(context) { count = 0; }
    return count;
}

// Occurrences on one page; a page that cannot be read has none.
int search_page(fz_context* context, fz_document* document, int page, const char* needle, fz_quad* quads) {
    int found = 0;
    fz_try(context) {
        found = fz_search_page_number(context, document, page, needle, nullptr, quads, hits_per_page);
    }
    fz_catch(context) { found = 0; }
    return found;
}
}  // namespace

PdfTextIndex::PdfTextIndex(const QString& path) {
    // A missing file leaves both pointers null, so `is_open` is false and `find` returns nothing.
    if (!QFile::exists(path)) return;
    context_ = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (context_ == nullptr) return;
    fz_register_document_handlers(context_);
    document_ = open_document(context_, QFile::encodeName(path));
}

PdfTextIndex::~PdfTextIndex() {
    if (document_ != nullptr) fz_drop_document(context_, document_);
    if (context_ != nullptr) fz_drop_context(context_);
}

std::vector<PdfHit> PdfTextIndex::find(const QString& text) const {
    std::vector<PdfHit> hits;
    if (document_ == nullptr || text.isEmpty()) return hits;
    const QByteArray needle = text.toUtf8();
    // One buffer reused for every page; only its first `found` entries are valid after each
    // search.
    std::array<fz_quad, hits_per_page> quads{};
    const int pages = page_count(context_, document_);
    for (int page = 0; page < pages; ++page) {
        const int found = search_page(context_, document_, page, needle.constData(), quads.data());
        for (int k = 0; k < found; ++k) {
            const fz_rect r = fz_rect_from_quad(quads[k]);
            hits.push_back({page, QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1))});
        }
    }
    // Hits already come page by page; the sort puts a page's hits top to bottom, and being stable
    // it keeps MuPDF's order for hits on the same line.
    std::stable_sort(hits.begin(), hits.end(), [](const PdfHit& a, const PdfHit& b) {
        return a.page != b.page ? a.page < b.page : a.rect.top() < b.rect.top();
    });
    return hits;
}
