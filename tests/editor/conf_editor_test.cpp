// The configuration editor: the file list and its filters, the coloured text, find and go to
// line, saving with the library-type check, and the key lines that other rooms write.
#include "editor/editors/conf_editor.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "editor/boxes/form_loader.h"
#include "editor/boxes/widgets.h"
#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"
#include "editor/common/paths.h"
#include "editor/editors/conf_files.h"
#include "editor/editors/pickles_types.h"
#include "editor/shell/main_wnd_UI.h"
#include "tests/support/capture.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/fixture_bytes.h"
#include "tests/support/message_boxes.h"
#include "tests/support/screenshot.h"

namespace {

// Every test rebuilds this directory under the test program's directory.
QString configuration_dir() { return korvane_test::program_directory() + "/_configuration"; }

// A QVERIFY failure here returns only from this helper. The test is marked failed, but the caller
// goes on.
void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A missing or unreadable file reads as empty bytes, so comparisons fail instead of aborting the
// test.
QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Empties the configuration directory and writes the given files into it.
void configuration_files(const QList<QPair<QString, QByteArray>>& files) {
    // Removing the whole directory first keeps files from earlier tests out of the list.
    QDir dir(configuration_dir());
    dir.removeRecursively();
    QDir().mkpath(configuration_dir());
    for (const auto& [name, content] : files) write_file(dir.filePath(name), content);
}

// Turns the captured output into a QStringList so it can be compared with QCOMPARE.
QStringList lines_of(const korvane_test::Captured& run) {
    QStringList lines;
    for (const std::string& line : run.lines) lines << QString::fromStdString(line);
    return lines;
}

QStringList list_texts(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

QStringList combo_texts(QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
}

// An empty block has no fragments, so its own character format gives the colour instead.
QColor block_colour(const QTextBlock& block) {
    return block.begin() != block.end() ? block.begin().fragment().charFormat().foreground().color()
                                        : block.charFormat().foreground().color();
}

}  // namespace

class ConfEditorTest : public QObject {
    Q_OBJECT
private:
    // The editor is built on this form's widgets. cleanup resets the editor before the form so the
    // editor goes first.
    std::unique_ptr<QMainWindow> form;
    // This is handed to the editor by reference. list_is_filled_at_start checks that construction
    // sets configuration_file_dir in it.
    EditorState state;
    std::unique_ptr<ConfEditor> editor;
    template <class T>
    T* widget(const char* name) {
        return form_widget<T>(form.get(), name);
    }
    PlainPasteTextEdit* text() { return widget<PlainPasteTextEdit>("conf_texte"); }
    QLineEdit* line(const char* name) { return widget<QLineEdit>(name); }
    MyListWidget* list() { return widget<MyListWidget>("conf_list"); }
    // The file is written before it is read, so the disk and the editor text match at the start.
    void show_text(const QString& name, const QByteArray& content) {
        write_file(configuration_dir() + "/" + name, content);
        editor->read_conf_file(configuration_dir() + "/" + name);
    }

private slots:
    // The directory is emptied before the editor is built, because construction already fills the
    // list.
    void init() {
        configuration_files({});
        form.reset(qobject_cast<QMainWindow*>(load_form(resource_path("editor_6.ui"))));
        QVERIFY(form != nullptr);
        state = EditorState{};
        editor = std::make_unique<ConfEditor>(form.get(), state);
    }
    void cleanup() {
        editor.reset();
        form.reset();
    }

    // The list is filled at construction, without waiting for Refresh.
    void list_is_filled_at_start() {
        // The editor from init saw an empty directory, so a second one is built after the files
        // exist. a.yaml is expected before b.yaml even though it was written after it.
        configuration_files({{"b.yaml", ""}, {"a.yaml", ""}});
        editor = std::make_unique<ConfEditor>(form.get(), state);
        QCOMPARE(list_texts(list()), QStringList({"a.yaml", "b.yaml"}));
        QCOMPARE(state.configuration_file_dir, configuration_dir());
    }

    void three_line_file_is_shown_coloured_and_saved_unchanged() {
        // The trailing "\n\n" gives an empty third block. The comment line is blue and the key
        // line is black.
        const QByteArray content = "# my comment\ncalib_mode: 0\n\n";
        show_text("three.yaml", content);
        QTextDocument* document = text()->document();
        QCOMPARE(document->blockCount(), 3);
        QCOMPARE(document->findBlockByNumber(0).text(), QString("# my comment"));
        QCOMPARE(block_colour(document->findBlockByNumber(0)), QColor(Qt::blue));
        QCOMPARE(block_colour(document->findBlockByNumber(1)), QColor(Qt::black));
        QVERIFY(document->findBlockByNumber(2).text().isEmpty());
        QCOMPARE(line("conf_filename_text")->text(), QString("three"));
        QCOMPARE(text()->textCursor().position(), 0);
        // The file changes on disk after loading. Saving writes the editor text, so the original
        // content comes back, and false means the save was not stopped.
        write_file(configuration_dir() + "/three.yaml", "changed on disk\n");
        QVERIFY(!editor->conf_save_clicked());
        QCOMPARE(read_file(configuration_dir() + "/three.yaml"), content);
    }

    // A file with line ends CRLF, accents, a byte that is not UTF-8, indentation, blanks at line
    // ends and empty lines, with one key line replaced and one appended, saved: the bytes written
    // are pinned.
    void saved_file_keeps_its_bytes() {
        show_text("pinned.yaml", korvane_test::fixture_bytes("conf_input.yaml"));
        // capture keeps the messages the two updates print out of the test output. Only the
        // written bytes are checked.
        korvane_test::capture([&] {
            editor->update_conf_file("working_path: ", "/data/nuit 1");
            editor->update_conf_file("batch_name: ", "obs_été");
        });
        QVERIFY(!editor->conf_save_clicked());
        QVERIFY(korvane_test::matches_fixture(read_file(configuration_dir() + "/pinned.yaml"),
                                              "conf_written.yaml"));
    }

    void unreadable_file_still_sets_the_name() {
        const QString path = configuration_dir() + "/missing.yaml";
        // Reading fails and prints one line with the path, but the name field still gets the base
        // name without ".yaml".
        const auto run = korvane_test::capture([&] { editor->read_conf_file(path); });
        QCOMPARE(lines_of(run), QStringList{"Erreur lecture fichier Configuration : " + path});
        QCOMPARE(line("conf_filename_text")->text(), QString("missing"));
    }

    void library_type_is_checked_before_saving_data() {
        // QtTest pairs this data function with library_type_is_checked_before_saving by its _data
        // suffix. Each row gives the calib_file value, whether the save stops, and the printed
        // lines. A lower-case "p_" value is checked against the library: a known type saves, an
        // unknown one stops, and the nearest name is suggested when one exists. An upper-case
        // prefix or a name without the prefix is saved with no check.
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("library type") << "p_a0v" << false << QStringList{"Type spectral calib : a0v"};
        QTest::newRow("no such type")
            << "p_a1v" << true
            << QStringList{"Type spectral calib : a1v", "*** Modifier le nom du fichier calib_file",
                           "Fichier pickles le plus proche : P_A0V"};
        QTest::newRow("upper-case prefix") << "P_A1V" << false << QStringList{};
        QTest::newRow("own reference") << "ref_star" << false << QStringList{};
        QTest::newRow("not a type") << "p_zz9" << true << QStringList{"Type spectral calib : zz9"};
    }
    void library_type_is_checked_before_saving() {
        QFETCH(QString, value);
        QFETCH(bool, stopped);
        QFETCH(QStringList, messages);
        const QString path = configuration_dir() + "/star.yaml";
        // calib_mode -1, with the key indented, blanks around the colon and a trailing comment:
        // the check must find the value through all of these.
        show_text("star.yaml", "calib_mode: -1\n  calib_file :  " + value.toUtf8() + "  # reference\n");
        // The file is overwritten after loading, so it still holds "old\n" exactly when the save
        // was stopped.
        write_file(path, "old\n");
        bool stop = false;
        const auto run = korvane_test::capture([&] { stop = editor->conf_save_clicked(); });
        QCOMPARE(stop, stopped);
        QCOMPARE(lines_of(run), messages);
        QCOMPARE(read_file(path) == "old\n", stopped);
    }

    // The name field gets a new name, and two saves under it must add "zz_new.yaml" to the list
    // only once.
    void new_name_is_added_to_the_list_once() {
        configuration_files({{"a.yaml", "x: 1\n"}});
        editor->conf_list_refresh();
        show_text("a.yaml", "x: 1\n");
        line("conf_filename_text")->setText("zz_new");
        QVERIFY(!editor->conf_save_clicked());
        QVERIFY(!editor->conf_save_clicked());
        QCOMPARE(list_texts(list()), QStringList({"a.yaml", "zz_new.yaml"}));
        QCOMPARE(read_file(configuration_dir() + "/zz_new.yaml"), QByteArray("x: 1\n"));
    }

    void list_holds_yaml_names_sorted_by_character_code() {
        configuration_files(
            {{"b.yaml", ""}, {"B.yaml", ""}, {"c.YAML", ""}, {"notes.txt", ""}, {"a.yaml.bak", ""}});
        QVERIFY(editor->conf_list_refresh());
        // "B.yaml" sorts before "a.yaml" because upper-case letters have lower codes. "a.yaml.bak"
        // and "c.YAML" are listed, but "notes.txt" is not.
        QCOMPARE(list_texts(list()), QStringList({"B.yaml", "a.yaml.bak", "b.yaml", "c.YAML"}));
        // With the directory gone, refresh returns false and prints one line. The directory is
        // then made again for the rest of the run.
        QDir(configuration_dir()).removeRecursively();
        const auto run = korvane_test::capture([&] { QVERIFY(!editor->conf_list_refresh()); });
        QCOMPARE(lines_of(run), QStringList{"Répertoire _configuration non trouvé"});
        QDir().mkpath(configuration_dir());
    }

    void find_searches_forwards_then_backwards() {
        show_text("find.yaml", "sky: [1, 2]\nxlimit: 3\nSKY_bis: 4\nend: 5\n");
        QTextCursor cursor = text()->textCursor();
        cursor.movePosition(QTextCursor::End);
        text()->setTextCursor(cursor);
        line("conf_find_text")->setText("sky");
        editor->conf_find_clicked();
        QCOMPARE(text()->textCursor().selectedText(), QString("SKY"));
        QCOMPARE(line("conf_line_text")->text(), QString("3"));
        editor->conf_find_clicked();  // the cursor is now in line 3: backwards again to line 1
        QCOMPARE(line("conf_line_text")->text(), QString("1"));
        editor->conf_find_clicked();  // from line 1 forwards: line 3
        QCOMPARE(line("conf_line_text")->text(), QString("3"));
        line("conf_find_text")->setText("absent");
        editor->conf_find_clicked();
        // When no line matches, the status bar says so.
        QCOMPARE(form->statusBar()->currentMessage(), QString("No matches Found"));
    }

    void go_to_line_selects_it_or_says_empty_data() {
        // Data: line "3" is the empty line, so it gives the same "ligne vide" status as 0 or a
        // line past the end. A value that is not a number selects nothing and sets no status.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("status");
        QTest::newRow("second line") << "2"
                                     << "b: 2"
                                     << "";
        QTest::newRow("line 0") << "0"
                                << ""
                                << "ligne vide";
        QTest::newRow("past the end") << "9"
                                      << ""
                                      << "ligne vide";
        QTest::newRow("empty line") << "3"
                                    << ""
                                    << "ligne vide";
        QTest::newRow("not a number") << "deux"
                                      << ""
                                      << "";
    }
    void go_to_line_selects_it_or_says_empty() {
        QFETCH(QString, number);
        QFETCH(QString, selected);
        QFETCH(QString, status);
        show_text("lines.yaml", "a: 1\nb: 2\n\nc: 3\n");
        // The status bar is cleared so a message from an earlier row cannot carry over.
        form->statusBar()->clearMessage();
        line("conf_line_text")->setText(number);
        editor->conf_goto_line_clicked();
        QCOMPARE(text()->textCursor().selectedText(), selected);
        QCOMPARE(form->statusBar()->currentMessage(), status);
    }

    void filters_follow_the_calibration_modes() {
        // Six files: two standard modes (one nested under site), two negative modes, one with only
        // a function key, and one that is not valid YAML.
        configuration_files({{"std.yaml", "calib_mode: 0\n"},
                             {"old.yaml", "site:\n  calib_mode: 2\n"},
                             {"star.yaml", "calib_mode: -1\n"},
                             {"gain.yaml", "calib_mode: -3\n"},
                             {"func.yaml", "_img_add: [a, b, c]\n"},
                             {"bad.yaml", "a: [1, 2\n"}});
        editor->conf_list_refresh();
        auto* combo = widget<QComboBox>("conf_modes_combo");
        QCOMPARE(combo->count(), 11);

        widget<QRadioButton>("conf_standard_radio")->setChecked(true);
        // The standard radio keeps std and old. bad.yaml prints two lines, a YAML error and then
        // an unreadable-encoding line.
        const auto run = korvane_test::capture([&] { editor->conf_radio_clicked(1); });
        QCOMPARE(list_texts(list()), QStringList({"old.yaml", "std.yaml"}));
        QCOMPARE(combo_texts(combo), QStringList({"Tous", "0  Calib_lamp", "1  Calib_poly"}));
        QCOMPARE(lines_of(run).size(), 2);
        QVERIFY(lines_of(run)[0].startsWith("Erreur YAML bad.yaml: "));
        QCOMPARE(lines_of(run)[1], QString("Encodage illisible : bad.yaml"));

        // Index 2 leaves only old.yaml, drawn dark gray.
        korvane_test::capture([&] { editor->conf_modes_select(2); });  // "1  Calib_poly"
        QCOMPARE(list_texts(list()), QStringList{"old.yaml"});
        QCOMPARE(list()->item(0)->foreground().color(), QColor("darkgray"));

        widget<QRadioButton>("conf_speciaux_radio")->setChecked(true);
        korvane_test::capture([&] { editor->conf_radio_clicked(2); });
        // The special radio shows the negative-mode files and the function file, and the combo
        // changes to nine entries.
        QCOMPARE(list_texts(list()), QStringList({"func.yaml", "gain.yaml", "star.yaml"}));
        QCOMPARE(combo_texts(combo).first(), QString("Tous"));
        QCOMPARE(combo_texts(combo).last(), QString("Fonctions"));
        QCOMPARE(combo->count(), 9);

        korvane_test::capture([&] { editor->conf_modes_select(combo->count() - 1); });  // "Fonctions"
        QCOMPARE(list_texts(list()), QStringList{"func.yaml"});
        korvane_test::capture([&] { editor->conf_modes_select(1); });  // "-1  Star_to_poly"
        QCOMPARE(list_texts(list()), QStringList{"star.yaml"});
        // Index 0 restores the radio's own filter, not the full list of six files.
        korvane_test::capture([&] { editor->conf_modes_select(0); });  // "Tous": the radio's filter again
        QCOMPARE(list_texts(list()), QStringList({"func.yaml", "gain.yaml", "star.yaml"}));

        // Radio 0 brings back all six files and the eleven-entry combo.
        editor->conf_radio_clicked(0);
        QCOMPARE(list()->count(), 6);
        QCOMPARE(combo->count(), 11);
    }

    void update_conf_file_replaces_or_appends_the_key_line() {
        // Key lines match without regard to case: "Batch_Name: old" is replaced silently, and only
        // appended keys print a line.
        show_text("upd.yaml", "calib_mode: 0\nBatch_Name: old\n");
        auto run = korvane_test::capture([&] { editor->update_conf_file("batch_name: ", "night2"); });
        QVERIFY(run.lines.empty());
        run = korvane_test::capture([&] { editor->update_conf_file("working_path: ", "/data/n1"); });
        QCOMPARE(lines_of(run), QStringList{"Ajout du mot clef en fin de fichier config : working_path"});
        // The key here ends in "[", and the printed name is the part before the colon.
        run = korvane_test::capture([&] { editor->update_conf_file("sky: [", "3, 10, 12, 20]"); });
        QCOMPARE(lines_of(run), QStringList{"Ajout du mot clef en fin de fichier config : sky"});
        QTextDocument* document = text()->document();
        // Appended lines go at the end. The plain text has no final line feed.
        QCOMPARE(document->toPlainText(),
                 QString("calib_mode: 0\nbatch_name: night2\nworking_path: /data/n1\nsky: [3, 10, 12, 20]"));
        // Replaced and appended lines turn sea green, and untouched lines stay black.
        QCOMPARE(block_colour(document->findBlockByNumber(1)), QColor("seagreen"));
        QCOMPARE(block_colour(document->findBlockByNumber(2)), QColor("seagreen"));
        QCOMPARE(block_colour(document->findBlockByNumber(0)), QColor(Qt::black));
    }

    void context_menu_colours_the_selection_black() {
        // A blue comment line, selected to its end and coloured through the first menu action,
        // must turn black.
        show_text("menu.yaml", "# comment line\n");
        std::unique_ptr<QMenu> menu(editor->conf_make_context_menu(QPoint(1, 1)));
        QVERIFY(menu->actions().size() > 2);
        QCOMPARE(menu->actions()[0]->text(), QString("Colorer la sélection"));
        QVERIFY(menu->actions()[1]->isSeparator());
        QTextCursor cursor(text()->document());
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        text()->setTextCursor(cursor);
        menu->actions()[0]->trigger();
        QCOMPARE(block_colour(text()->document()->firstBlock()), QColor(Qt::black));
    }

    void voir_shows_a_read_only_window_per_file() {
        configuration_files({{"view.yaml", "a: 1\n"}});
        editor->conf_list_refresh();
        // Each call opens a new window, even for the same file. The window is titled with the full
        // path, 500 by 300, stays on top, and is read-only without wrapping.
        QWidget* first = editor->conf_voir_fichier("view.yaml");
        QWidget* second = editor->conf_voir_fichier("view.yaml");
        QVERIFY(first != second);
        QCOMPARE(first->windowTitle(), configuration_dir() + "/view.yaml");
        QCOMPARE(first->size(), QSize(500, 300));
        QVERIFY(first->windowFlags() & Qt::WindowStaysOnTopHint);
        auto* view = first->findChild<QPlainTextEdit*>();
        QVERIFY(view->isReadOnly());
        QCOMPARE(view->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(view->toPlainText(), QString("a: 1\n"));
        first->close();
        second->close();
    }

    // A directory placed where the temporary file is written makes the save fail. The save stops
    // with one message box and one printed line, both naming the path. The file and the editor
    // text are kept. Once that directory is removed, the same save succeeds.
    void failed_write_keeps_the_file_and_the_text() {
        const QString path = configuration_dir() + "/kept.yaml";
        show_text("kept.yaml", "calib_mode: 0\n");
        text()->append("poly_order: 3");
        QVERIFY(QDir().mkpath(configuration_dir() + "/.~korvane-kept.yaml"));  // where the temporary goes
        korvane_test::MessageBoxWatcher boxes;
        bool stop = false;
        const auto run = korvane_test::capture([&] { stop = editor->conf_save_clicked(); });
        QVERIFY(stop);
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts()[0].contains(path));
        QCOMPARE(lines_of(run), QStringList{"Erreur en sauvant le fichier : " + path});
        QCOMPARE(read_file(path), QByteArray("calib_mode: 0\n"));
        QCOMPARE(text()->toPlainText(), QString("calib_mode: 0\npoly_order: 3"));
        QDir(configuration_dir() + "/.~korvane-kept.yaml").removeRecursively();
        QVERIFY(!editor->conf_save_clicked());
        // The saved file ends with a line feed, although the editor text does not.
        QCOMPARE(read_file(path), QByteArray("calib_mode: 0\npoly_order: 3\n"));
    }

    // The whole window, as the user sees the page in the advanced interface.
    void screenshot_of_the_page() {
        // main_wnd_UI builds its own configuration editor over this directory. conf_HR.yaml is
        // rewritten, read and given an appended key so the shot shows the coloured text.
        configuration_files({{"conf_HR.yaml", "# HR\ncalib_mode: 0\n"}, {"conf_LR.yaml", "calib_mode: 1\n"}});
        main_wnd_UI window;
        write_file(configuration_dir() + "/conf_HR.yaml",
                   "# Configuration HR\ncalib_mode: 0\nline_type: lateral\nxlimit: [300, 2500]\n");
        window.conf_editor->read_conf_file(configuration_dir() + "/conf_HR.yaml");
        window.conf_editor->update_conf_file("working_path: ", "/data/night");
        window.show();
        window.interface_advanced();
        // QTRY_COMPARE waits until the advanced interface has switched the main tab to index 1.
        QTRY_COMPARE(window.widget<QTabWidget>("tab_main")->currentIndex(), 1);
        QVERIFY(!korvane_test::save_screenshot(window.ui, "conf_editor").isEmpty());
    }

    // Module functions, without the window.
    void nearest_library_types() {
        // The library holds 106 types. Names are matched without regard to case, an absent type
        // maps to a neighbour (A1V to a0v, A4III to a3iii), and fractional types are kept. An
        // unknown class letter throws InvalidSpectralType.
        const QStringList types = pickles_sptype_list();
        QCOMPARE(types.size(), 106);
        QCOMPARE(pickles_closest_sptype("A1V", types), QString("a0v"));
        QCOMPARE(pickles_closest_sptype("A4III", types), QString("a3iii"));
        QCOMPARE(pickles_closest_sptype("g2v", types), QString("g2v"));
        QCOMPARE(pickles_closest_sptype("M2.5V", types), QString("m2.5v"));
        try {
            pickles_closest_sptype("X1V", types);
            QFAIL("no exception");
        } catch (const InvalidSpectralType& error) {
            QCOMPARE(QString(error.what()), QString("Type spectral invalide: X1V"));
        }
    }

    void files_read_as_utf8_then_latin1() {
        const QString dir = korvane_test::program_directory();
        // Bytes 0xe9 and 0xf4 are not valid UTF-8, so the Latin-1 reading must give "Jérôme".
        write_file(dir + "/latin.yaml", "observer: J\xe9r\xf4me\nsite:\n  - {calib_mode: 1}\n");
        const auto value = conf_file_to_dict(dir + "/latin.yaml");
        QVERIFY(value.has_value());
        QCOMPARE(QString::fromStdString(value->find("observer")->as_text()), QString("Jérôme"));
        // find_key reaches calib_mode inside a map that is inside a list under site, and it
        // matches the key's case exactly.
        QCOMPARE(find_key(*value, "calib_mode")->as_integer(), 1);
        QVERIFY(find_key(*value, "Calib_mode") == nullptr);
        write_file(dir + "/empty.yaml", "# nothing\n");
        // A file with only a comment gives no value and one "Encodage illisible" line. A missing
        // file gives one YAML error line.
        auto run = korvane_test::capture([&] { QVERIFY(!conf_file_to_dict(dir + "/empty.yaml")); });
        QCOMPARE(lines_of(run), QStringList{"Encodage illisible : " + dir + "/empty.yaml"});
        run = korvane_test::capture([&] { QVERIFY(!conf_file_to_dict(dir + "/none.yaml")); });
        QCOMPARE(run.lines.size(), 1u);
        QVERIFY(lines_of(run)[0].startsWith("Erreur YAML " + dir + "/none.yaml: "));
    }
};

KORVANE_EDITOR_TEST_MAIN(ConfEditorTest)
#include "conf_editor_test.moc"
