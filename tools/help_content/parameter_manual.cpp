/*
 * Builds the two parameter-manual pages from one table of pipe-separated lines.
 * write_parameter_manuals reads and checks every line into Entry records, then hands the same list
 * to page twice, once with French labels and once with English ones, and write stores each page as
 * UTF-8. Language holds every text that differs between the pages, so page holds only the HTML
 * layout. Entries keep the table's order within each section.
 */
#include "tools/help_content/parameter_manual.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <array>

namespace korvane_tools {
namespace {

// One table line, its seven fields in the table's column order; the _fr and _en pairs let one
// entry serve both pages.
struct Entry {
    QString key, section, mandatory_fr, mandatory_en, example, meaning_fr, meaning_en;
};

struct Language {
    QString page;  // file name, for the links inside the page
    QString title;
    std::array<QString, 3> section_titles;
    QString contents, example, back;
    bool french;
};

// An entry's section field must equal one of these exactly; an entry with any other value appears
// neither in the contents nor in the body.
const std::array<QString, 3> section_ids = {"session", "spectres", "exploitation"};

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

QString page(const QList<Entry>& entries, const Language& language) {
    // The contents list links every key of a section, then the body repeats the sections in the
    // same order. Anchors are the key in capitals, so the link and its target must both use
    // toUpper. Only meanings, obligations and examples are HTML-escaped; keys and titles go in as
    // written.
    QString html = "<html><head><meta charset=\"utf-8\"><title>" + language.title +
                   "</title></head><body style=\"background:white;color:black\">\n<a name=\"top\"></a><h1>" +
                   language.title + "</h1>\n<a name=\"toc\"></a><h2>" + language.contents + "</h2>\n<ul>\n";
    for (std::size_t s = 0; s < section_ids.size(); ++s) {
        html += "<li><a href=\"" + language.page + "#sec-" + section_ids[s] + "\">" +
                language.section_titles[s] + "</a><br>";
        QStringList links;
        for (const Entry& entry : entries) {
            if (entry.section == section_ids[s]) {
                links << "<a href=\"" + language.page + "#" + entry.key.toUpper() + "\">" + entry.key +
                             "</a>";
            }
        }
        html += links.join(", ") + "</li>\n";
    }
    html += "</ul>\n";
    for (std::size_t s = 0; s < section_ids.size(); ++s) {
        html += "<a name=\"sec-" + section_ids[s] + "\"></a><h2>" + language.section_titles[s] + "</h2>\n";
        for (const Entry& entry : entries) {
            if (entry.section != section_ids[s]) continue;
            html += "<a name=\"" + entry.key.toUpper() + "\"></a><h3>" + entry.key + "</h3>\n<p>" +
                    escaped(language.french ? entry.meaning_fr : entry.meaning_en) + "</p>\n<p><b>" +
                    escaped(language.french ? entry.mandatory_fr : entry.mandatory_en) + "</b></p>\n<p>" +
                    language.example + " <code>" + escaped(entry.example) + "</code></p>\n<p><a href=\"" +
                    language.page + "#toc\">" + language.back + "</a></p>\n";
        }
    }
    return html + "</body></html>\n";
}

bool write(const QString& path, const QString& text) {
    QFile out(path);
    // Truncate so that a shorter page leaves no tail of an earlier one; false when the file cannot
    // be opened or the write reports an error.
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text.toUtf8()) >= 0;
}

}  // namespace

QString write_parameter_manuals(const QString& table, const QString& french_page,
                                const QString& english_page) {
    QFile in(table);
    if (!in.open(QIODevice::ReadOnly)) return table + ": " + in.errorString();
    QList<Entry> entries;
    // Counts every line, blank and comment lines included, so an error names the line as an editor
    // numbers it.
    int number = 0;
    for (const QString& line : QString::fromUtf8(in.readAll()).split('\n')) {
        ++number;
        if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
        const QStringList f = line.split('|');
        // Exactly seven fields, so no field can hold a pipe; the first bad line ends the run
        // before either page is written.
        if (f.size() != 7) return QString("%1, line %2: 7 fields expected").arg(table).arg(number);
        entries.append({f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
    }
    const Language french{
        "manuel_ref_param.html",
        "Manuel de référence des paramètres",
        {"Paramètres d'une session d'observation", "Paramètres des spectres", "Paramètres d'exploitation"},
        "Sommaire",
        "Exemple :",
        "Retour au sommaire",
        true};
    const Language english{
        "manuel_ref_param_EN.html",
        "Parameter reference manual",
        {"Parameters of an observation run", "Spectrum parameters", "Operational parameters"},
        "Contents",
        "Example:",
        "Back to the contents",
        false};
    // The French page is written first, so a failure on the English page leaves the French one
    // already in place.
    if (!write(french_page, page(entries, french))) return "cannot write " + french_page;
    if (!write(english_page, page(entries, english))) return "cannot write " + english_page;
    return {};
}

}  // namespace korvane_tools
