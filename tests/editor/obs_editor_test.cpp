// The observation editor: autofill from the naming rules and the files of the directory, the
// night's object list, reading an observation file into the form and saving the form.
#include "editor/editors/obs_editor.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "editor/boxes/form_loader.h"
#include "editor/boxes/widgets.h"
#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"
#include "editor/common/image_series.h"
#include "editor/common/paths.h"
#include "editor/common/yaml_file.h"
#include "editor/editors/conf_editor.h"
#include "editor/shell/main_wnd_UI.h"
#include "tests/support/capture.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/fixture_bytes.h"
#include "tests/support/message_boxes.h"
#include "tests/support/screenshot.h"

namespace {

void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    // Truncate replaces any earlier content, so a rewritten file holds only the new bytes.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives an empty array, which the comparisons tell apart from the
    // expected content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The captured console lines are kept in order, so they compare directly with a QStringList.
QStringList lines_of(const korvane_test::Captured& run) {
    QStringList lines;
    for (const std::string& line : run.lines) lines << QString::fromStdString(line);
    return lines;
}

}  // namespace

class ObsEditorTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QMainWindow> form;
    EditorState state;
    std::unique_ptr<ConfEditor> conf_editor;
    std::unique_ptr<ObsEditor> editor;
    // Created in init and deleted in cleanup, so each case starts in a new, empty directory.
    QTemporaryDir* night = nullptr;
    template <class T>
    T* widget(const char* name) {
        return form_widget<T>(form.get(), name);
    }
    QLineEdit* field(const char* name) { return widget<QLineEdit>(name); }
    QString night_file(const QString& name) { return night->filePath(name); }
    // Empty files are enough, because only the file names are examined.
    void touch(const QStringList& names) {
        for (const QString& name : names) write_file(night_file(name), "");
    }
    // The naming rules every case starts from.
    void naming_rules(const std::function<QLineEdit*(const char*)>& line, QComboBox* separator) {
        line("image_postfix_text")->setText("-");
        line("calib_postfix_text")->setText("_neon-");
        line("calib_prefix_text")->clear();
        // Index 0 is the "none" row of autofill_separators: the object name is used without
        // changing its blanks.
        separator->setCurrentIndex(0);
    }

private slots:
    void init() {
        night = new QTemporaryDir;
        form.reset(qobject_cast<QMainWindow*>(load_form(resource_path("editor_6.ui"))));
        QVERIFY(form != nullptr);
        // State is reset for each case; guided_interface_decodes_the_first_entry sets
        // interface_std to true itself.
        state = EditorState{};
        state.interface_std = false;
        // Console output from construction and from setting the directory is captured, so it does
        // not reach the test log.
        korvane_test::capture([&] {
            conf_editor = std::make_unique<ConfEditor>(form.get(), state);
            editor = std::make_unique<ObsEditor>(form.get(), state, *conf_editor);
            editor->obs_set_directory(night->path());
        });
        naming_rules([this](const char* name) { return field(name); }, widget<QComboBox>("image_sep_combo"));
    }
    void cleanup() {
        // The editor goes first because it was given the conf editor and the form; the directory
        // is removed last.
        editor.reset();
        conf_editor.reset();
        form.reset();
        delete night;
    }

    void autofill_counts_series_and_masters() {
        touch({"Vega-1.fits", "Vega-2.fits", "Vega-3.fits", "Vega_neon-1.fits", "offset.fits"});
        field("nom_objet_text")->setText("Vega, Deneb");
        field("offset_text")->setText("offset");
        field("dark_text")->setText("masterdark");
        field("flat_text")->setText("Vega_neon-");
        editor->obs_autofill_clicked();
        // Objects are split on commas, and each gets the image postfix: "Vega, Deneb" becomes
        // "Vega-, Deneb-".
        QCOMPARE(field("nom_image_text")->text(), QString("Vega-, Deneb-"));
        QCOMPARE(field("nom_calib_text")->text(), QString("Vega_neon-, Deneb_neon-"));
        // Vega has the three files Vega-1 to Vega-3, so 3; Deneb has none, so -1.
        QCOMPARE(field("nb_image_text")->text(), QString("3, -1"));
        QCOMPARE(field("nb_calib_text")->text(), QString("1, -1"));
        QCOMPARE(field("offset_text")->text(), QString("offset"));
        // offset.fits exists as a single file and keeps its name with count 0, while masterdark
        // has no file and turns into None with -1.
        QCOMPARE(field("nb_offset_text")->text(), QString("0"));
        QCOMPARE(field("dark_text")->text(), QString("None"));
        QCOMPARE(field("nb_dark_text")->text(), QString("-1"));
        QCOMPARE(field("flat_text")->text(), QString("Vega_neon-"));  // a series of one keeps its count
        QCOMPARE(field("nb_flat_text")->text(), QString("1"));
        // Each object gets the default None for transmission and 0 for shift.
        QCOMPARE(field("trans_atm_text")->text(), QString("None, None"));
        QCOMPARE(field("flat_shift_text")->text(), QString("0, 0"));
    }

    void autofill_separators_data() {
        QTest::addColumn<int>("separator");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("calibration");
        // In calibration names, the prefix comes before the object name and the calibration
        // postfix after it: "pre_" + "M_31" + "_neon-".
        QTest::newRow("underscore") << 1 << "M_31-"
                                    << "pre_M_31_neon-";
        QTest::newRow("none") << 0 << "M31-"
                              << "pre_M31_neon-";
        QTest::newRow("blank") << 2 << "M 31-"
                               << "pre_M 31_neon-";
    }
    void autofill_separators() {
        QFETCH(int, separator);
        QFETCH(QString, image);
        QFETCH(QString, calibration);
        widget<QComboBox>("image_sep_combo")->setCurrentIndex(separator);
        field("calib_prefix_text")->setText("pre_");
        field("nom_objet_text")->setText("M 31");
        editor->obs_autofill_clicked();
        QCOMPARE(field("nom_image_text")->text(), image);
        QCOMPARE(field("nom_calib_text")->text(), calibration);
    }

    void image_counts_of_series_and_single_files() {
        touch({"Vega-1.fits", "vega-2.FIT", "Vega-3.png", "Vega_neon-1.fits", "offset.fits", "offset-1.fits",
               "masterflat.fits.bak"});
        const QString dir = night->path();
        // The three Vega- files differ in case and extension, yet the expected count is 3.
        QCOMPARE(get_nb_image2("Vega-", dir, "-"), 3);
        QCOMPARE(get_nb_image2("Vega_neon-", dir, "-"), 1);
        // offset.fits and offset-1.fits both exist, and the name still counts as one file; OFFSET
        // shows that the lookup ignores case.
        QCOMPARE(get_nb_image2("offset", dir, "-"), 1);
        QCOMPARE(get_nb_image2("OFFSET", dir, "-"), 1);
        QCOMPARE(get_nb_image2("masterflat", dir, "-"), 1);
        // A missing series and a missing directory both give -1.
        QCOMPARE(get_nb_image2("Deneb-", dir, "-"), -1);
        QCOMPARE(get_nb_image2("Vega-", dir + "/absent", "-"), -1);
        // get_nb_image returns one count as text for each prefix, in the given order.
        QCOMPARE(editor->get_nb_image({"Vega-", "Altair-"}), QStringList({"3", "-1"}));
    }

    void night_list_names_the_series() {
        touch({"Vega-1.fits", "Vega-2.fits", "Vega_neon-1.fits", "Deneb-1.fits", "notes.txt"});
        field("nom_image_text")->setText("x");
        field("flat_shift_text")->setText("1");
        field("offset_text")->setText("offset");
        editor->obs_nuit_clicked();
        QStringList expected;  // in listing order
        // The expected names follow the directory's own listing order; only the first image of
        // each series counts, so Vega-2, Vega_neon-1 and notes.txt add nothing.
        for (const QString& name : QDir(night->path()).entryList(QDir::Files, QDir::Unsorted))
            if (name == "Vega-1.fits" || name == "Deneb-1.fits") expected << name.section('-', 0, 0);
        QCOMPARE(field("nom_objet_text")->text(), expected.join(','));
        // Filling the object list clears the fields derived from it, but a master name such as
        // offset stays.
        QVERIFY(field("nom_image_text")->text().isEmpty());
        QVERIFY(field("flat_shift_text")->text().isEmpty());
        QCOMPARE(field("offset_text")->text(), QString("offset"));
    }

    void twelve_values_show_flat_shift_zero_and_save_thirteen() {
        write_file(
            night_file("obs1.yaml"),
            "Vega:\n- Vega\n- Vega-\n- 3\n- Vega_neon-\n- 1\n- flat\n- 0\n- dark\n- 0\n- offset\n- 0\n- "
            "None\n"
            "V* CH Cyg: [V* CH Cyg, chcyg-, 5, chcyg_neon-, 2, flat, 0, dark, 0, offset, 0, trans, 2]\n");
        QListWidget* list = widget<QListWidget>("obs_list");
        korvane_test::capture([&] { editor->obs_set_directory(night->path()); });
        // The only file in the directory, obs1.yaml, makes up the whole list.
        QCOMPARE(list->count(), 1);
        editor->obs_file_clicked(list->item(0));
        QCOMPARE(field("obs_filename_text")->text(), QString("obs1"));
        QCOMPARE(field("obs_filename_text")->styleSheet(), QString());
        QCOMPARE(field("nom_objet_text")->text(), QString("Vega, V* CH Cyg"));
        QCOMPARE(field("nb_image_text")->text(), QString("3, 5"));
        QCOMPARE(field("flat_text")->text(), QString("flat"));
        QCOMPARE(field("trans_atm_text")->text(), QString("None, trans"));
        // Vega's entry has twelve values, so its shift shows as 0; CH Cyg's thirteenth value, 2,
        // is shown as it is.
        QCOMPARE(field("flat_shift_text")->text(), QString("0, 2"));

        field("nom_image_text")->setText("Vega-,chcyg-");
        // Editing a field turns the file name red until the form is saved.
        QCOMPARE(field("obs_filename_text")->styleSheet(), QString("color: red"));
        widget<QComboBox>("image_sep_combo")->setCurrentIndex(1);
        korvane_test::capture([&] { editor->obs_save_clicked(); });
        QCOMPARE(field("obs_filename_text")->styleSheet(), QString());
        // The inline list of CH Cyg is written back as a block list, and Vega gains its thirteenth
        // value, 0.
        QCOMPARE(read_file(night_file("obs1.yaml")),
                 QByteArray(
                     "Vega:\n- Vega\n- Vega-\n- 3\n- Vega_neon-\n- 1\n- flat\n- 0\n- dark\n- 0\n- offset\n"
                     "- 0\n- None\n- 0\nV* CH Cyg:\n- V* CH Cyg\n- chcyg-\n- 5\n- chcyg_neon-\n- 2\n- flat\n"
                     "- 0\n- dark\n- 0\n- offset\n- 0\n- trans\n- 2\n"));
    }

    // Four objects whose names need quoting or carry blanks and accents, per-object transmissions
    // and shifts, masters of every kind: the bytes of the file written are pinned.
    void saved_file_keeps_its_bytes() {
        widget<QComboBox>("image_sep_combo")->setCurrentIndex(1);
        field("obs_filename_text")->setText("pinned");
        field("nom_objet_text")->setText("Vega, V* CH Cyg,yes , Éta Aql");
        field("nom_image_text")->setText("Vega-, chcyg-, on-, Éta Aql-");
        field("nb_image_text")->setText("3, 5, 1, 12");
        field("nom_calib_text")->setText("Vega_neon-, #neon-, 012, Éta Aql_neon-");
        field("nb_calib_text")->setText("1, 2, 1, -1");
        field("offset_text")->setText("offset");
        field("nb_offset_text")->setText("0");
        field("dark_text")->setText("none");
        field("nb_dark_text")->setText("-1");
        field("flat_text")->setText("flat: 2-");
        field("nb_flat_text")->setText("15");
        field("trans_atm_text")->setText("None, h2o_model, None, it's");
        field("flat_shift_text")->setText("0, -2, 3, 1");
        korvane_test::capture([&] { editor->obs_save_clicked(); });
        // The written bytes must equal the fixture obs_written.yaml.
        QVERIFY(korvane_test::matches_fixture(read_file(night_file("pinned.yaml")), "obs_written.yaml"));
    }

    void save_points_the_configuration_at_the_file() {
        // The configuration already holds batch_name old, but no working_path.
        widget<PlainPasteTextEdit>("conf_texte")->setPlainText("calib_mode: 0\nbatch_name: old");
        field("obs_filename_text")->setText("two");
        field("nom_objet_text")->setText("Vega, Deneb");
        field("nom_image_text")->setText("Vega-, Deneb-");
        field("nb_image_text")->setText("3, 2");
        field("nom_calib_text")->setText("Vega_neon-, Deneb_neon-");
        field("nb_calib_text")->setText("1, 1");
        for (const char* name : {"offset_text", "dark_text", "flat_text"}) field(name)->setText("none");
        for (const char* name : {"nb_offset_text", "nb_dark_text", "nb_flat_text"})
            field(name)->setText("-1");
        field("trans_atm_text")->clear();
        field("flat_shift_text")->clear();
        const auto run = korvane_test::capture([&] { editor->obs_save_clicked(); });
        QCOMPARE(lines_of(run), QStringList({"Fichier observation enregistré : two",
                                             "Ajout du mot clef en fin de fichier config : working_path"}));
        // batch_name takes the saved file's name, and working_path is added at the end with the
        // directory.
        QCOMPARE(widget<PlainPasteTextEdit>("conf_texte")->toPlainText(),
                 "calib_mode: 0\nbatch_name: two\nworking_path: " + night->path());
        // A master given as none is shown as None after saving.
        QCOMPARE(field("offset_text")->text(), QString("None"));
        const korvane::ConfigValue saved = parse_yaml11(QString::fromUtf8(read_file(night_file("two.yaml"))));
        QCOMPARE(saved.entries().size(), 2u);
        for (const auto& [name, entry] : saved.entries()) {
            // Empty transmission and shift fields still give all thirteen values: None at index 11
            // and 0 at index 12, with the offset None at index 9.
            QCOMPARE(entry.items().size(), 13u);
            QCOMPARE(QString::fromStdString(entry.items()[11].as_text()), QString("None"));
            QCOMPARE(QString::fromStdString(entry.items()[9].as_text()), QString("None"));
            QCOMPARE(entry.items()[12].as_integer(), 0);
        }
        // The new file appears in the list once.
        QCOMPARE(widget<QListWidget>("obs_list")->findItems("two.yaml", Qt::MatchExactly).size(), 1);
    }

    void list_mismatches_and_unreadable_counts_are_reported() {
        field("obs_filename_text")->setText("bad");
        field("nom_objet_text")->setText("A, B, C");
        field("nom_image_text")->setText("A-, B-");
        field("nb_image_text")->setText("1, x, 3");
        field("nom_calib_text")->setText("a-, b-, c-");
        field("nb_calib_text")->setText("1, 1");
        field("trans_atm_text")->setText("None");
        field("flat_shift_text")->setText("0, 0, 0, 0");
        for (const char* name : {"nb_offset_text", "nb_dark_text", "nb_flat_text"}) field(name)->setText("0");
        const auto run = korvane_test::capture([&] { editor->obs_save_clicked(); });
        // With an empty configuration, both keys are appended; then each list whose length differs
        // from the three objects is reported: two images, two calibration counts, one transmission
        // and four shifts.
        QCOMPARE(lines_of(run),
                 QStringList({"Fichier observation enregistré : bad",
                              "Ajout du mot clef en fin de fichier config : working_path",
                              "Ajout du mot clef en fin de fichier config : batch_name",
                              "Erreur nombre d'élements dans la liste image",
                              "Erreur nombre d'élements dans la liste nombre image de calibration",
                              "Erreur nombre d'élements dans la liste fichier trans atm",
                              "Erreur nombre d'élements dans la liste décalage des flat",
                              "Pas de données à sauver..."}));
        const korvane::ConfigValue saved = parse_yaml11(QString::fromUtf8(read_file(night_file("bad.yaml"))));
        QCOMPARE(saved.entries().size(), 1u);  // A was made before B's count failed
        QCOMPARE(saved.entries()[0].first, std::string("A"));
    }

    void unreadable_file_gives_an_empty_form() {
        // The bracket is never closed, so the file does not parse.
        write_file(night_file("broken.yaml"), "A: [1, 2\n");
        korvane::ConfigValue entries;
        auto run = korvane_test::capture([&] { entries = editor->read_obs_file(night_file("broken.yaml")); });
        QCOMPARE(lines_of(run),
                 QStringList{"Erreur de lecture du fichier d'observations : " + night_file("broken.yaml")});
        QVERIFY(entries.is_map() && entries.entries().empty());
        QStringList texts;
        run = korvane_test::capture([&] { texts = editor->decode_dic_obs(entries); });
        QCOMPARE(lines_of(run), QStringList{"Erreur de décodage du fichier observations"});
        // Even after a decoding error, the form still receives all thirteen texts.
        QCOMPARE(texts.size(), 13);
        // Nine values are too few for an entry, so decoding fails and the object field stays
        // empty.
        write_file(night_file("short.yaml"), "A: [A, A-, 1, c-, 1, f, 0, d, 0]\n");
        run = korvane_test::capture(
            [&] { texts = editor->decode_dic_obs(editor->read_obs_file(night_file("short.yaml"))); });
        QCOMPARE(lines_of(run), QStringList{"Erreur de décodage du fichier observations"});
        QVERIFY(texts[0].isEmpty());
    }

    void guided_interface_decodes_the_first_entry() {
        state.interface_std = true;
        const korvane::ConfigValue entries = parse_yaml11(
            "A: [A, A-, 1, a-, 1, f, 0, d, 0, o, 0, None]\nB: [B, B-, 2, b-, 1, g, 0, e, 0, p, 0, None, "
            "4]\n");
        // In the guided interface, only A, the first entry, is decoded; its twelve values give
        // shift 0.
        const QStringList texts = editor->decode_dic_obs(entries);
        QCOMPARE(texts[0], QString("A"));
        QCOMPARE(texts[12], QString("0"));
    }

    void fits_window_toggles() {
        touch({"b.fits", "a.FITS", "c.fit", "d.txt"});
        // A directory named dir.fits, c.fit and d.txt must all be left out; only .fits files, in
        // any case, are listed.
        QDir().mkpath(night_file("dir.fits"));
        editor->obs_dirlist_clicked();
        QPointer<QWidget> shown = editor->obs_fits_window();
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->windowTitle(), QString("Fichiers FITS"));
        QCOMPARE(shown->size(), QSize(250, 300));
        // Sorting removes the dependence on the directory's listing order.
        QStringList names = shown->findChild<QPlainTextEdit*>()->toPlainText().split('\n');
        names.sort();
        QCOMPARE(names, QStringList({"a.FITS", "b.fits"}));
        editor->obs_dirlist_clicked();
        // The second click closes the window; QTRY waits until it is deleted and the QPointer is
        // null.
        QTRY_VERIFY(shown.isNull());
        editor->obs_dirlist_clicked();
        QVERIFY(editor->obs_fits_window());
        // The fourth click closes the window reopened by the third, so none is left open.
        editor->obs_dirlist_clicked();
    }

    void failed_write_keeps_the_old_file() {
        write_file(night_file("kept.yaml"), "old: [1]\n");
        // A directory with the name .~korvane-kept.yaml makes the save fail.
        QDir().mkpath(night_file(".~korvane-kept.yaml"));
        field("obs_filename_text")->setText("kept");
        field("nom_objet_text")->setText("A");
        field("nom_image_text")->setText("A-");
        field("nb_image_text")->setText("1");
        field("nom_calib_text")->setText("a-");
        field("nb_calib_text")->setText("1");
        for (const char* name : {"nb_offset_text", "nb_dark_text", "nb_flat_text"}) field(name)->setText("0");
        korvane_test::MessageBoxWatcher boxes;
        const auto run = korvane_test::capture([&] { editor->obs_save_clicked(); });
        QCOMPARE(lines_of(run).last(), "Erreur en sauvant le fichier : " + night_file("kept.yaml"));
        // The failure is shown in one message box that names the file.
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts()[0].contains(night_file("kept.yaml")));
        QCOMPARE(read_file(night_file("kept.yaml")), QByteArray("old: [1]\n"));
        QCOMPARE(field("nom_objet_text")->text(), QString("A"));
        // The form keeps its content, and the name stays red because nothing was saved.
        QCOMPARE(field("obs_filename_text")->styleSheet(), QString("color: red"));
    }

    // The whole window, as the user sees the page in the advanced interface.
    void screenshot_of_the_page() {
        touch({"Vega-1.fits", "Vega-2.fits", "Vega_neon-1.fits", "offset.fits"});
        main_wnd_UI window;
        // The advanced interface is set before the directory is given to the editor, and again
        // after showing the window.
        window.interface_advanced();
        korvane_test::capture([&] { window.obs_editor->obs_set_directory(night->path()); });
        const auto line = [&](const char* name) { return window.widget<QLineEdit>(name); };
        naming_rules(line, window.widget<QComboBox>("image_sep_combo"));
        line("nom_objet_text")->setText("Vega");
        line("offset_text")->setText("offset");
        window.obs_editor->obs_autofill_clicked();
        line("obs_filename_text")->setText("obs_vega");
        window.show();
        window.interface_advanced();
        // Showing the window first lands on tab 1; the capture is taken after switching tab_main
        // to index 4.
        QTRY_COMPARE(window.widget<QTabWidget>("tab_main")->currentIndex(), 1);
        window.widget<QTabWidget>("tab_main")->setCurrentIndex(4);
        QVERIFY(!korvane_test::save_screenshot(window.ui, "obs_editor").isEmpty());
    }
};

KORVANE_EDITOR_TEST_MAIN(ObsEditorTest)
#include "obs_editor_test.moc"
