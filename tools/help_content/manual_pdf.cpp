/*
 * Converts one UTF-8 HTML page into an A4 portrait PDF with 18 mm margins at 300 dpi. It returns
 * an error message, or an empty string on success.
 */
#include "tools/help_content/manual_pdf.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace korvane_tools {

QString render_manual(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return source + ": " + in.errorString();
    const QString html = QString::fromUtf8(in.readAll());

    QPdfWriter writer(target);
    writer.setTitle("Korvane editor");
    writer.setCreator("korvane-help");
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
    QTextDocument document;
    document.setDefaultFont(QFont("DejaVu Sans", 10));
    document.setHtml(html);
    document.print(&writer);
    // Success is judged only by the target file existing afterwards, since QTextDocument::print
    // returns no status.
    return QFile::exists(target) ? QString() : target + ": not written";
}

}  // namespace korvane_tools
