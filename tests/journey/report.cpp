/*
 * Turns the session's record into its report page. Each Step's destructor appends one
 * tab-separated line to steps.tsv with six fields: id, title, PASS or FAIL, comma-separated
 * picture names, the checks, and the failures. write_index reads those lines in order and writes
 * one heading per step into index.html, with a link to the step's console file, its failures and
 * its screenshots. It ends the page with the totals and returns them, so that the driver can set
 * its exit status.
 */
#include "tests/journey/report.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace journey {

Summary write_index(const QString& output_directory) {
    const QDir directory(output_directory);
    QFile record(directory.filePath("steps.tsv"));
    QStringList steps;
    if (record.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // A missing or unreadable steps.tsv leaves no steps, so the page holds only its heading
        // and "0 passed, 0 failed".
        steps = QString::fromUtf8(record.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    Summary summary;
    QString page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Korvane: a first night</title>\n"
        "<style>body{font-family:sans-serif;margin:2em} .FAIL{color:#b00} .PASS{color:#070}"
        " img{max-width:48%;border:1px solid #ccc;margin:4px}</style></head><body>\n"
        "<h1>A first night with the editor</h1>\n";
    for (const QString& line : steps) {
        const QStringList fields = line.split('\t');
        // A line with fewer than six fields is skipped and counted neither way.
        if (fields.size() < 6) continue;
        const bool passed = fields[2] == "PASS";
        // Any status other than exactly "PASS" counts as a failure.
        ++(passed ? summary.passed : summary.failed);
        // The status goes in unescaped as the span's class, so that the page's .PASS and .FAIL
        // styles colour it.
        page += "<h2>" + fields[0].toHtmlEscaped() + ": " + fields[1].toHtmlEscaped() + " <span class=\"" +
                fields[2] + "\">" + fields[2] + "</span></h2>\n<p>Checked: " + fields[4].toHtmlEscaped() +
                "</p>\n<p><a href=\"" + fields[0] + "_console.txt\">console lines of the step</a></p>\n";
        if (!passed) page += "<p class=\"FAIL\">Failed: " + fields[5].toHtmlEscaped() + "</p>\n";
        for (const QString& picture : fields[3].split(',', Qt::SkipEmptyParts)) {
            page += "<a href=\"" + picture + "\"><img src=\"" + picture + "\" alt=\"" + picture + "\"></a>\n";
        }
    }
    page += QString("<p>%1 passed, %2 failed</p>\n</body></html>\n").arg(summary.passed).arg(summary.failed);
    QFile index(directory.filePath("index.html"));
    if (index.open(QIODevice::WriteOnly | QIODevice::Truncate)) index.write(page.toUtf8());
    return summary;
}

}  // namespace journey
