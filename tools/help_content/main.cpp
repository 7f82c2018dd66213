// korvane-help: makes the generated content of the editor's help at build time.
//   korvane-help charts DIR              the five charts of the start page (PNG)
//   korvane-help atlas DIR               the atlas pictures, DIR/Atlas_fichiers and DIR/Atlas_En_fichiers
//   korvane-help stars KSTARS_DIR DIR    liste_G_stars.txt and liste_A_stars.txt
//   korvane-help manual PAGE.html OUT.pdf
//   korvane-help parameters TABLE FR.html EN.html   the parameter manual, French and English
// Every input is fixed (line lists, models with a fixed seed, the packaged catalogue), so two
// builds make the same pictures and tables.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tools/help_content/line_charts.h"
#include "tools/help_content/manual_pdf.h"
#include "tools/help_content/parameter_manual.h"
#include "tools/help_content/star_tables.h"

namespace {

// Every chart and atlas picture is drawn at 1000 by 330 pixels.
constexpr int chart_width = 1000;
constexpr int chart_height = 330;

// Prints the message to standard error after the program name and returns 1, the exit status of
// every failing command.
int fail(const QString& message) {
    std::fprintf(stderr, "korvane-help: %s\n", qPrintable(message));
    return 1;
}

// Creates the target's parent directories first, because QImage::save does not. The format follows
// the file suffix, PNG or JPEG here, and 88 is the quality passed to the writer.
bool save(const QImage& image, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, nullptr, 88);
}

// Stops at the first picture that cannot be written; pictures already saved are kept.
int write_charts(const QString& directory) {
    for (const auto& [name, chart] : korvane_tools::start_page_charts()) {
        if (!save(korvane_tools::draw_chart(chart, chart_width, chart_height), directory + "/" + name)) {
            return fail("cannot write " + directory + "/" + name);
        }
    }
    return 0;
}

// Each atlas chart is drawn twice, under its French title and then its English one. French files
// are numbered k+1 and English files 2(k+1), padded to three digits, so the third picture gives
// image003.jpg and image006.jpg.
int write_atlas(const QString& directory) {
    const auto pictures = korvane_tools::atlas_pictures();
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        korvane_tools::Chart chart = pictures[k].chart;
        const QString french =
            QString("%1/Atlas_fichiers/image%2.jpg").arg(directory).arg(k + 1, 3, 10, QChar('0'));
        chart.title = pictures[k].chart.title;
        if (!save(korvane_tools::draw_chart(chart, chart_width, chart_height), french))
            return fail("cannot write " + french);
        chart.title = pictures[k].english_title;
        const QString english =
            QString("%1/Atlas_En_fichiers/image%2.jpg").arg(directory).arg(2 * (k + 1), 3, 10, QChar('0'));
        if (!save(korvane_tools::draw_chart(chart, chart_width, chart_height), english))
            return fail("cannot write " + english);
    }
    return 0;
}

// Returns true only if the file opened and every write succeeded; a failed open leaves the stream
// false as well.
bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Named stars are read together with their names and the unnamed ones are appended after them.
// Both tables come from this one combined list, with different arguments to star_table. Any
// exception from reading or building them becomes a failure message instead of ending the program.
int write_star_tables(const QString& kstars, const QString& directory) {
    try {
        auto stars = korvane_tools::read_kstars_stars((kstars + "/namedstars.dat").toStdString(),
                                                      (kstars + "/starnames.dat").toStdString());
        const auto unnamed = korvane_tools::read_kstars_stars((kstars + "/unnamedstars.dat").toStdString());
        stars.insert(stars.end(), unnamed.begin(), unnamed.end());
        QDir().mkpath(directory);
        const std::string out = directory.toStdString();
        if (!write_text(out + "/liste_G_stars.txt", korvane_tools::star_table(stars, 'G', 5.5, "B-V obs")) ||
            !write_text(out + "/liste_A_stars.txt", korvane_tools::star_table(stars, 'A', 5.0, "B-V"))) {
            return fail("cannot write the star tables in " + directory);
        }
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Defaults to the offscreen platform so the tool runs without a display, while an explicit
    // QT_QPA_PLATFORM is still honoured. The variable must be set before the QGuiApplication is
    // constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // value(1) gives an empty string when no command is given, which falls through to the usage
    // message.
    const QString command = arguments.value(1);
    // Each command needs its exact argument count; any other count also ends in the usage message.
    if (command == "charts" && arguments.size() == 3) return write_charts(arguments[2]);
    if (command == "atlas" && arguments.size() == 3) return write_atlas(arguments[2]);
    if (command == "stars" && arguments.size() == 4) return write_star_tables(arguments[2], arguments[3]);
    if (command == "manual" && arguments.size() == 4) {
        // Here an empty message means success and any other message is printed as the failure.
        const QString error = korvane_tools::render_manual(arguments[2], arguments[3]);
        return error.isEmpty() ? 0 : fail(error);
    }
    if (command == "parameters" && arguments.size() == 5) {
        const QString error =
            korvane_tools::write_parameter_manuals(arguments[2], arguments[3], arguments[4]);
        return error.isEmpty() ? 0 : fail(error);
    }
    return fail(
        "usage: korvane-help charts DIR | atlas DIR | stars KSTARS_DIR DIR | manual PAGE.html OUT.pdf | "
        "parameters TABLE FR.html EN.html");
}
