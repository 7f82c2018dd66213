// The help page: links of the built-in pages, the documents of the combo, the star tables, the
// PDF search and the external viewer's launch; and the generated content the build makes.
#include "editor/help/help_page.h"

#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QtTest>
#include <memory>

#include "editor/boxes/form_loader.h"
#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"
#include "editor/common/paths.h"
#include "editor/help/external_viewer.h"
#include "editor/help/pdf_search.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/screenshot.h"

namespace {

// Star tables and manuals go in the help folder beside the test program, where the page looks for
// them. The folder is created if it is missing.
QString help_folder() {
    const QString folder = korvane_test::program_directory() + "/help";
    QDir().mkpath(folder);
    return folder;
}

// Truncates first, so rewriting a table leaves no rows of an earlier one. A failed open fails the
// test.
void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A PDF whose pages hold the given texts, one page each, written at a known place.
void write_pdf(const QString& path, const QStringList& pages) {
    // At a resolution of 72 the coordinates are points. Page k's text is drawn lower on each page,
    // at y = 100 + 40k, so page 2's baseline is at 180.
    QPdfWriter writer(path);
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    painter.setFont(font);
    for (int k = 0; k < pages.size(); ++k) {
        if (k > 0) writer.newPage();
        painter.drawText(QPointF(60, 100 + 40 * k), pages[k]);
    }
}

// Eleven tab-separated column titles, matching the eleven columns the star table shows.
const QByteArray star_titles = "HD\tName\tRA h\tRA m\tRA s\tDec d\tDec m\tDec s\tV\tB-V\tType\n";

EditorState in_language(const QString& langue) {
    EditorState state;
    state.langue = langue;
    return state;
}

// The help page alone on a loaded form, showing its start page as the window does at start, in
// the language of the start.
struct Page {
    // Members are built in declaration order. The form and state must exist before room, which is
    // given both.
    std::unique_ptr<QMainWindow> form{qobject_cast<QMainWindow*>(load_form(resource_path("editor_6.ui")))};
    EditorState state;
    HelpPage room;

    // The start page is shown at construction, as the window does when it starts.
    explicit Page(const QString& langue = "Fr") : state(in_language(langue)), room(form.get(), state) {
        room.show_help_start_page();
    }
    void show() {
        form->show();
        // The console dock is shown too, so screenshots include it.
        widget<QDockWidget>("dock_console")->show();
    }
    template <class T>
    T* widget(const char* name) {
        return form_widget<T>(form.get(), name);
    }
};

// The PDF search reports its position, such as "Result 1/2", in the status bar.
QString status_text(Page& window) { return window.form->statusBar()->currentMessage(); }

void press_find(Page& window, const QString& text) {
    window.widget<QLineEdit>("help_find_texte")->setText(text);
    window.widget<QPushButton>("help_find_btn")->click();
}

}  // namespace

class HelpPageTest : public QObject {
    Q_OBJECT
private slots:
    // The start page is diag.html on the browser's stacked page, index 0. Clicking the Balmer
    // anchor moves to that fragment and scrolls down.
    void start_page_links_jump_to_their_charts() {
        Page window;
        window.form->resize(1200, 800);
        window.show();
        window.widget<QTabWidget>("tab_main")->setCurrentWidget(window.widget<QWidget>("help_tab"));
        auto* browser = window.widget<QTextBrowser>("help_browser");
        QCOMPARE(browser->source(), QUrl("qrc:/help/diag.html"));
        QCOMPARE(window.widget<QStackedWidget>("stackedWidget")->currentIndex(), 0);
        QVERIFY(browser->toHtml().contains("images/balmer.png"));
        // A short wait lets the shown page lay out, so scrolling to the anchor can move the bar.
        QTest::qWait(50);
        window.room.anchor_clicked(QUrl("Balmer"));
        QCOMPARE(browser->source(), QUrl("qrc:/help/diag.html#Balmer"));
        // Scrolling follows the layout later, so the check retries.
        QTRY_VERIFY(browser->verticalScrollBar()->value() > 0);
        korvane_test::save_screenshot(window.form.get(), "help_start_page");
    }

    // Combo entry 2 is the atlas. A link to one of its images leads back to the start page.
    void atlas_links_show_the_start_page() {
        Page window;
        window.widget<QComboBox>("help_combo")->setCurrentIndex(2);
        auto* browser = window.widget<QTextBrowser>("help_browser");
        QCOMPARE(browser->source(), QUrl("qrc:/help/Atlas.htm"));
        QVERIFY(browser->toPlainText().contains("Spectre solaire"));
        window.form->resize(1200, 800);
        window.show();
        window.widget<QTabWidget>("tab_main")->setCurrentWidget(window.widget<QWidget>("help_tab"));
        korvane_test::save_screenshot(window.form.get(), "help_atlas");
        window.room.anchor_clicked(QUrl("Atlas_fichiers/image001.jpg"));
        QCOMPARE(browser->source().path(), QString("/help/diag.html"));
    }

    // Links never leave the built-in help, whatever they point at.
    void links_stay_inside_the_help_resources() {
        Page window;
        auto* browser = window.widget<QTextBrowser>("help_browser");
        // Absolute files, a climb out of the folder, a web address and another scheme all end up
        // on a qrc page under /help/.
        for (const QString& link :
             {"file:///etc/passwd", "file:///tmp/manual.html", "../../etc/manpath.config",
              "https://example.org/manifest.html", "man:/etc/shadow"}) {
            window.room.anchor_clicked(QUrl(link));
            QCOMPARE(browser->source().scheme(), QString("qrc"));
            QVERIFY2(browser->source().path().startsWith("/help/"), qPrintable(link));
        }
    }

    // A link to an anchor of the manual keeps both the manual page and its fragment.
    void manual_links_move_inside_the_manual() {
        Page window;
        window.widget<QComboBox>("help_combo")->setCurrentIndex(1);
        auto* browser = window.widget<QTextBrowser>("help_browser");
        QCOMPARE(browser->source(), QUrl("qrc:/help/manuel_ref_param.html"));
        window.room.anchor_clicked(QUrl("manuel_ref_param.html#SMILE_RADIUS"));
        QCOMPARE(browser->source(), QUrl("qrc:/help/manuel_ref_param.html#SMILE_RADIUS"));
    }

    // The combo, the pages and the manuals in the language the window started in; the language
    // button pressed meanwhile changes only the next start's.
    void documents_in_the_language_of_the_start() {
        // Page counts of 2 and 3 tell which language's PDF was loaded.
        write_pdf(help_folder() + "/korvane_editor_quickmanuel_EN.pdf", {"one", "two"});
        write_pdf(help_folder() + "/korvane_editor_quickmanuel_FR.pdf", {"un", "deux", "trois"});
        struct Case {
            QString langue;
            QStringList entries;
            QString manual;
            QString manual_title;
            QString atlas;
            int manual_pages;
        };
        const std::vector<Case> cases = {
            {"En",
             {"Diagram", "Manual Param", "Spectra atlas", "G stars list", "A stars list", "Operator Manual"},
             "qrc:/help/manuel_ref_param_EN.html",
             "Parameter reference manual",
             "qrc:/help/Atlas_En.htm",
             2},
            {"Fr",
             {"Diagramme", "Manuel Param", "Atlas spectre", "liste etoiles G", "liste etoiles A",
              "Manuel operateur"},
             "qrc:/help/manuel_ref_param.html",
             "Manuel de référence des paramètres",
             "qrc:/help/Atlas.htm",
             3},
        };
        for (const Case& c : cases) {
            Page window(c.langue);
            // The language is flipped after construction; the documents must still follow the
            // start's language.
            window.state.langue = c.langue == "En" ? "Fr" : "En";
            auto* combo = window.widget<QComboBox>("help_combo");
            QStringList entries;
            for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
            QCOMPARE(entries, c.entries);
            auto* browser = window.widget<QTextBrowser>("help_browser");
            window.room.help_combo_selection(1);
            QCOMPARE(browser->source(), QUrl(c.manual));
            QVERIFY(browser->toPlainText().contains(c.manual_title));
            window.room.help_combo_selection(2);
            QCOMPARE(browser->source(), QUrl(c.atlas));
            // Entry 5 opens the PDF manual on the stacked page at index 1.
            window.room.help_combo_selection(5);
            QCOMPARE(window.widget<QStackedWidget>("stackedWidget")->currentIndex(), 1);
            const auto views = window.widget<QWidget>("help_pdf_container")->findChildren<QPdfView*>();
            QCOMPARE(views.size(), 1);
            QCOMPARE(views.first()->document()->pageCount(), c.manual_pages);
            window.room.help_combo_selection(5);  // a second choice replaces the view
            QCOMPARE(window.widget<QWidget>("help_pdf_container")->findChildren<QPdfView*>().size(), 1);
        }
    }

    // The search matches HD numbers whatever the case and the run of spaces, so "hd 4614" finds
    // "HD    4614".
    void star_search_normalises_hd_identifiers() {
        write_file(help_folder() + "/liste_G_stars.txt",
                   star_titles +
                       "HD 1522\tiot Cet\t00\t19\t25.67\t-08\t49\t26.1\t3.56\t1.22\tK1\n"
                       "HD    4614\teta Cas\t00\t49\t06.29\t+57\t48\t54.7\t3.44\t0.57\tG0\n"
                       "HD 10307\t\t01\t41\t47.14\t+42\t36\t48.1\t4.96\t0.62\tG1\n");
        Page window;
        window.widget<QComboBox>("help_combo")->setCurrentIndex(3);
        auto* table = window.widget<QTableWidget>("help_stars_table");
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->columnCount(), 11);
        press_find(window, "hd 4614");
        QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(table->item(table->selectionModel()->selectedRows().first().row(), 1)->text(),
                 QString("eta Cas"));
        // right ascension and declination in degrees, for sorting
        const int row = table->selectionModel()->selectedRows().first().row();
        // RA of 00 49 06.29 is (0 + 49/60 + 6.29/3600) * 15, about 12.276 degrees, kept as sort
        // data.
        QVERIFY(std::abs(table->item(row, 2)->data(Qt::UserRole).toDouble() -
                         (0 + 49 / 60.0 + 6.29 / 3600.0) * 15) < 1e-9);
        // Row 0 is still the file's first star. Its declaration of -08 49 26.1 becomes about
        // -8.824 degrees, and the sign applies to the whole value.
        QVERIFY(std::abs(table->item(0, 5)->data(Qt::UserRole).toDouble() -
                         -(8 + 49 / 60.0 + 26.1 / 3600.0)) < 1e-9);
        QVERIFY(table->item(0, 5)->font().bold());
        // cycling over the matches of a text found twice
        press_find(window, "HD 1");
        const int first = table->selectionModel()->selectedRows().first().row();
        press_find(window, "HD 1");
        const int second = table->selectionModel()->selectedRows().first().row();
        press_find(window, "HD 1");
        QVERIFY(first != second);
        QCOMPARE(table->selectionModel()->selectedRows().first().row(), first);
    }

    // The A-star table's colour becomes the visual extinction where the type is an A type.
    void a_star_table_shows_the_extinction() {
        // Two A types and one B type. The B9.5V row keeps its B-V text, 0.40, while the A rows
        // show a computed value with three decimals.
        write_file(help_folder() + "/liste_A_stars.txt",
                   star_titles +
                       "HD 100\tone\t01\t00\t00\t+10\t00\t00\t5.1\t0.30\tA2V\n"
                       "HD 200\ttwo\t02\t00\t00\t+20\t00\t00\t5.2\t0.40\tB9.5V\n"
                       "HD 300\tthree\t03\t00\t00\t+30\t00\t00\t5.3\t0.36\tA2III\n");
        Page window;
        window.room.help_combo_selection(4);
        auto* table = window.widget<QTableWidget>("help_stars_table");
        QCOMPARE(table->horizontalHeaderItem(9)->text(), QString("E(B-V)"));
        // Values are gathered by name, since the table may be sorted.
        QMap<QString, QString> extinction;  // by name, whatever the table's order
        for (int row = 0; row < table->rowCount(); ++row)
            extinction[table->item(row, 1)->text()] = table->item(row, 9)->text();
        QCOMPARE(extinction, (QMap<QString, QString>{{"one", "0.868"}, {"two", "0.40"}, {"three", "0.930"}}));
    }

    // With the table and the French PDF removed, the table stays empty, finding in it does
    // nothing, and the PDF search finds no result.
    void missing_table_or_pdf_leaves_the_document_empty() {
        QFile::remove(help_folder() + "/liste_G_stars.txt");
        QFile::remove(help_folder() + "/korvane_editor_quickmanuel_FR.pdf");
        Page window;
        window.room.help_combo_selection(3);
        QCOMPARE(window.widget<QTableWidget>("help_stars_table")->rowCount(), 0);
        press_find(window, "HD");
        window.room.help_combo_selection(5);
        press_find(window, "Korvane");
        QCOMPARE(window.room.help_search.pdf_results.size(), std::size_t(0));
    }

    // Pages 0 and 2 hold the word. Finds step through them and wrap back to the first, and the
    // status bar follows.
    void pdf_search_goes_by_page_and_cycles() {
        write_pdf(help_folder() + "/korvane_editor_quickmanuel_FR.pdf",
                  {"the spectrograph slit", "nothing here", "spectrograph again"});
        Page window;
        window.widget<QComboBox>("help_combo")->setCurrentIndex(5);
        press_find(window, "spectrograph");
        const auto& results = window.room.help_search.pdf_results;
        QCOMPARE(results.size(), std::size_t(2));
        QCOMPARE(results[0].page, 0);
        QCOMPARE(results[1].page, 2);
        // The first hit lies near the text's baseline at y = 100 points, so its rect starts below
        // 50.
        QVERIFY(results[0].rect.width() > 0 && results[0].rect.top() > 50);
        QCOMPARE(status_text(window), QString("Result 1/2"));
        press_find(window, "spectrograph");
        QCOMPARE(status_text(window), QString("Result 2/2"));
        press_find(window, "spectrograph");
        QCOMPARE(status_text(window), QString("Result 1/2"));
        QCOMPARE(window.room.help_search.pdf_current, 0);
    }

    // The displayed command line is the program, two spaces, then the quoted names joined by
    // commas. With no names it is just the program and one space. The names are passed as separate
    // arguments, unchanged.
    void viewer_line_quotes_each_profile() {
        const ViewerLaunch launch = parvex_launch("C:\\P", {"a.fits", "b.fits"});
        const QString program = QString("C:\\P") + QDir::separator() + "Parvex.exe";
        QCOMPARE(launch.program, program);
        QCOMPARE(launch.command_line, program + "  \"a.fits\",\"b.fits\"");
        QCOMPARE(launch.arguments, QStringList({"a.fits", "b.fits"}));
        QCOMPARE(parvex_launch("C:\\P", {}).command_line, program + " ");
    }

    // Names with quotes, semicolons and blanks reach the viewer as they are and run nothing.
    void viewer_gets_the_profiles_as_arguments() {
        QTemporaryDir directory;
        const QString record = directory.filePath("arguments.txt");
        const QString viewer = directory.filePath("Parvex.exe");
        // The script writes each argument on its own line to a .part file and then renames it, so
        // the record appears only once it is complete.
        write_file(viewer, QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\n"
                                   "mv '%1.part' '%1'\n")
                               .arg(record)
                               .toUtf8());
        QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString marker = directory.filePath("ran");
        Page window;
        window.widget<QLabel>("parvex_dir_label")->setText(directory.path());
        // If either name were handed to a shell, the quote would break the word and the semicolons
        // would create the marker file.
        window.state.racine_list = {directory.filePath("a \"b\".fits"),
                                    directory.filePath("c;touch " + marker + ";.fits")};
        window.room.parvex_run_clicked();
        // The viewer runs as a separate process, so the check retries until the record appears.
        QTRY_VERIFY(QFile::exists(record));
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts), window.state.racine_list);
        QVERIFY(!QFile::exists(marker));
    }

    void viewer_that_cannot_start_is_reported() {
        Page window;
        // A directory with no viewer: the launch fails, and the page keeps working and keeps its
        // label.
        window.widget<QLabel>("parvex_dir_label")->setText("/no/such/dir");
        window.state.racine_list = {"a.fits"};
        window.room.parvex_run_clicked();  // the console line is printed; the window goes on
        QCOMPARE(window.widget<QLabel>("parvex_dir_label")->text(), QString("/no/such/dir"));
    }

    // What the build generated: pictures and pages compiled in, tables and manuals beside the program.
    void generated_content_is_in_place() {
        // The pictures of the start page must be compiled in and at least 800 pixels wide.
        for (const QString& name : {"neon_lr.png", "h2o.png", "balmer.png", "neon_vis.png", "neon_ir.png"}) {
            QImage image(":/help/images/" + name);
            QVERIFY2(!image.isNull() && image.width() >= 800, qPrintable(name));
        }
        // The French atlas pictures are image001 to image015, and the English ones are the even
        // numbers image002 to image030; for example, k = 7 gives 007 and 014.
        for (int k = 1; k <= 15; ++k) {
            QVERIFY(QFile::exists(QString(":/help/Atlas_fichiers/image%1.jpg").arg(k, 3, 10, QChar('0'))));
            QVERIFY(
                QFile::exists(QString(":/help/Atlas_En_fichiers/image%1.jpg").arg(2 * k, 3, 10, QChar('0'))));
        }
        // Both reference manuals must hold the anchors that the links and the start page jump to.
        for (const QString& page : {":/help/manuel_ref_param.html", ":/help/manuel_ref_param_EN.html"}) {
            QFile file(page);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(file.readAll());
            for (const QString& anchor :
                 {"top", "toc", "sec-session", "sec-spectres", "sec-exploitation", "XLIMIT", "SMILE_RADIUS",
                  "BIN_SIZE", "WORKING_PATH", "CALIB_MODE", "LINE_TYPE"}) {
                QVERIFY2(html.contains("<a name=\"" + anchor + "\">"), qPrintable(page + " " + anchor));
            }
        }
        // Real manuals beside the built program: each loads, has at least two pages and contains
        // the word "Korvane".
        const QDir help(QString(KORVANE_BIN_DIR) + "/help");
        for (const QString& manual :
             {"korvane_editor_quickmanuel_FR.pdf", "korvane_editor_quickmanuel_EN.pdf"}) {
            QPdfDocument document;
            QCOMPARE(document.load(help.filePath(manual)), QPdfDocument::Error::None);
            QVERIFY(document.pageCount() >= 2);
            QVERIFY(PdfTextIndex(help.filePath(manual)).find("Korvane").size() >= 1);
        }
        // The shipped G-star list is copied to where the page reads it. Its HD 4614 row must be a
        // G star at RA 00 49 and Dec +57.
        QFile::copy(help.filePath("liste_G_stars.txt"), help_folder() + "/liste_G_stars.txt");
        Page window;
        window.room.help_combo_selection(3);
        press_find(window, "hd 4614");
        auto* table = window.widget<QTableWidget>("help_stars_table");
        QVERIFY(table->rowCount() > 100);
        QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
        const int row = table->selectionModel()->selectedRows().first().row();
        QCOMPARE(table->item(row, 10)->text().left(1), QString("G"));
        QCOMPARE(table->item(row, 2)->text(), QString("00"));
        QCOMPARE(table->item(row, 3)->text(), QString("49"));
        QCOMPARE(table->item(row, 5)->text(), QString("+57"));
    }
};

KORVANE_EDITOR_TEST_MAIN(HelpPageTest)
#include "help_page_test.moc"
