// The master-files, profile, naming-rule and observation-info boxes: their fields from the
// panels' groups, their reading rules and defaults at close, and the master counting.
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "editor/boxes/box_values.h"
#include "editor/boxes/dof_box.h"
#include "editor/boxes/obsinfos_box.h"
#include "editor/boxes/profile_box.h"
#include "editor/boxes/reglenom_box.h"
#include "editor/common/editor_state.h"
#include "editor/common/naming_rules.h"
#include "editor/common/yaml_file.h"
#include "tests/support/capture.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/screenshot.h"
#include "tests/support/text_files.h"

namespace {

// Looks the widget up among the children of the box's ui, searching by object name and type. A
// missing or renamed widget ends the whole run through qFatal, so a form change fails at once
// instead of handing back a null pointer.
template <class T>
T* field(BoxBase& box, const char* name) {
    auto* found = box.ui->findChild<T*>(name);
    if (found == nullptr) qFatal("no widget %s", name);
    return found;
}

// Converts the whole group to its YAML text. Comparing against this text checks the key order and
// the number formatting as well as the values.
QString yaml_of(const korvane::ConfigValue& group) { return QString::fromUtf8(yaml_bytes(group)); }

// The box as its hover button shows it: at its preferred size.
void shoot(BoxBase& box, const QString& name) {
    box.adjustSize();
    korvane_test::save_screenshot(&box, name);
}

}  // namespace

class ValueBoxesTest : public QObject {
    Q_OBJECT
private:
    // The one parent widget for the boxes in every test. Each box is a local variable that goes
    // out of scope when its test ends.
    QWidget owner_;

private slots:
    void profile_fields_follow_the_flags() {
        korvane::ConfigValue profile = parse_yaml11(
            "{sigma_resp: 4, sigma_gauss: 2.0, norm_wave: [6640, 6660], crop_wave: [3800, 7000], clean_neon: "
            "1.5}");
        PROFILE_box box(&owner_, profile);
        QCOMPARE(box.windowTitle(), QString("Paramètres spectre"));
        // The flags (false, true) hide the kernel field and the cleaning frame and show the
        // response frame. The list values appear joined with a comma and a space, so [6640, 6660]
        // shows as "6640, 6660".
        box.set_config(false, true);
        QVERIFY(field<QLineEdit>(box, "kernel_text")->isHidden());
        QVERIFY(field<QLabel>(box, "kernel_lbl")->isHidden());
        QVERIFY(!field<QFrame>(box, "frame_sigma_resp")->isHidden());
        QCOMPARE(field<QLineEdit>(box, "sig_resp_text")->text(), QString("4"));
        QVERIFY(field<QFrame>(box, "frame_clean_neon")->isHidden());
        QCOMPARE(field<QLineEdit>(box, "sigma_text")->text(), QString("2.0"));
        QCOMPARE(field<QLineEdit>(box, "norm_text")->text(), QString("6640, 6660"));
        QCOMPARE(field<QLineEdit>(box, "crop_text")->text(), QString("3800, 7000"));
        shoot(box, "profile_box_response");

        // With the flags swapped, the response frame is hidden and the cleaning frame shown.
        // spectral_shift_text stays empty because the group has no spectral_shift_wave key.
        box.set_config(true, false);
        QVERIFY(field<QFrame>(box, "frame_sigma_resp")->isHidden());
        QVERIFY(!field<QFrame>(box, "frame_clean_neon")->isHidden());
        QCOMPARE(field<QLineEdit>(box, "clean_neon_larg_text")->text(), QString("1.5"));
        QCOMPARE(field<QLineEdit>(box, "spectral_shift_text")->text(), QString());
        shoot(box, "profile_box_cleaning");
    }

    // A comma is read as a decimal point and surrounding spaces are trimmed before the one-decimal
    // rounding. The negative case shows -1.26 giving -1.3.
    void profile_sigma_gauss_rounds_its_double_to_one_decimal() {
        struct Case {
            const char* typed;
            double stored;
        };
        // 1.25 is held exactly (a tie, to even); the double of 0.55 lies just above 0.55, that
        // of 0.35 just below 0.35.
        for (const Case& c : {Case{"1,25", 1.2}, Case{"0,55", 0.6}, Case{"0,35", 0.3}, Case{" 2.04 ", 2.0},
                              Case{"-1.26", -1.3}}) {
            // Each case starts from 9.0, so if a typed value were not stored, the comparison would
            // fail instead of passing by chance.
            korvane::ConfigValue profile = parse_yaml11("{sigma_gauss: 9.0}");
            PROFILE_box box(&owner_, profile);
            box.set_config();
            field<QLineEdit>(box, "sigma_text")->setText(c.typed);
            // Closing the box is the step that reads the fields back into the group. Until then
            // the group keeps its old values.
            box.close();
            QCOMPARE(profile.find("sigma_gauss")->as_number(), c.stored);
        }
    }

    // For a list field, empty items between commas are skipped and a single value becomes a
    // one-item list. One unreadable item, such as "66OO" with letters O, keeps the whole current
    // list. An empty field also keeps the current list.
    void profile_reading_rules_fall_back_to_the_current_value_or_the_default() {
        struct Case {
            const char* norm;  // typed into norm_text
            const char* stored_norm;
        };
        for (const Case& c : {Case{"6600,6620", "[6600, 6620]"}, Case{"6600", "[6600]"},
                              Case{" 6600 , , 6620", "[6600, 6620]"}, Case{"66OO, 6620", "[6640, 6660]"},
                              Case{"", "[6640, 6660]"}}) {
            korvane::ConfigValue profile = parse_yaml11("{norm_wave: [6640, 6660], clean_neon: 1.5}");
            PROFILE_box box(&owner_, profile);
            box.set_config(true, false);
            field<QLineEdit>(box, "norm_text")->setText(c.norm);
            box.close();
            // The brackets are stripped from the expected text so that it matches the comma-joined
            // form, for example "[6600, 6620]" becomes "6600, 6620".
            QCOMPARE(join_values(profile.find("norm_wave"), ", "),
                     QString(c.stored_norm).remove('[').remove(']'));
        }

        // No key: the defaults; an empty cleaning field removes clean_neon; the hidden response
        // field stores nothing.
        korvane::ConfigValue profile = parse_yaml11("{clean_neon: 1.5, spectral_shift_wave: 0.2}");
        // With no norm_wave key and "a, b" unreadable, the default [6620, 6640] is stored;
        // crop_wave gets [3700, 7150], kernel_size 0 and sigma_gauss 0.0. "0,4" is read as 0.4,
        // and the emptied cleaning field removes clean_neon.
        PROFILE_box box(&owner_, profile);
        box.set_config(true, false);
        field<QLineEdit>(box, "clean_neon_larg_text")->clear();
        field<QLineEdit>(box, "spectral_shift_text")->setText("0,4");
        field<QLineEdit>(box, "norm_text")->setText("a, b");
        // Collects whatever close prints to the console. The check that nothing was printed shows
        // that these fallbacks happen silently.
        const korvane_test::Captured printed = korvane_test::capture([&] { box.close(); });
        QVERIFY(printed.lines.empty());
        // spectral_shift_wave keeps its place at the front, and the new keys follow in the order
        // kernel_size, sigma_gauss, norm_wave, crop_wave.
        QCOMPARE(yaml_of(profile), QString("spectral_shift_wave: 0.4\nkernel_size: 0\nsigma_gauss: 0.0\n"
                                           "norm_wave:\n- 6620\n- 6640\ncrop_wave:\n- 3700\n- 7150\n"));

        // Shown, the response smoothing takes its default when its field cannot be read.
        korvane::ConfigValue calibration = parse_yaml11("{}");
        PROFILE_box response(&owner_, calibration);
        response.set_config(false, true);
        field<QLineEdit>(response, "sig_resp_text")->setText("x");
        response.close();
        // An empty group with the response frame shown and "x" typed stores the default 6 as an
        // integer.
        QCOMPARE(calibration.find("sigma_resp")->as_integer(), 6);
    }

    void master_files_count_in_the_observation_directory() {
        QTemporaryDir night;
        // In the directory, "_offset" has only a file named after it, while "offset-" has three
        // numbered files. This lets the counting tell a lone name file apart from a numbered
        // series.
        korvane_test::write_file(night.filePath("_offset.fits"), {});
        for (int n = 1; n <= 3; ++n)
            korvane_test::write_file(night.filePath("offset-" + QString::number(n) + ".fits"), {});
        EditorState state;
        NamingRules rules;
        korvane::ConfigValue target = parse_yaml11("{nom_obj: Vega, dark: dark, nb_dark: 1}");
        DOF_box box(&owner_, target, state, rules);
        QCOMPARE(box.windowTitle(), QString("DOF"));
        box.set_config();
        // A missing offset key shows as "None" with the count -1. set_config already writes the
        // missing flat into the group as "None", before any close.
        QCOMPARE(field<QLineEdit>(box, "offset_text")->text(), QString("None"));
        QCOMPARE(field<QLineEdit>(box, "offset_nb_text")->text(), QString("-1"));
        QCOMPARE(field<QLineEdit>(box, "dark_text")->text(), QString("dark"));
        QCOMPARE(target.find("flat")->as_text(), std::string("None"));

        // With no observation directory set, nb_offset prints "pas de repertoire" and leaves the
        // count at -1.
        korvane_test::Captured printed = korvane_test::capture([&] { box.nb_offset(); });
        QCOMPARE(printed.lines, std::vector<std::string>{"pas de repertoire"});
        QCOMPARE(field<QLineEdit>(box, "offset_nb_text")->text(), QString("-1"));

        state.obs_file_dir = night.path();
        struct Case {
            const char* name;
            const char* count;
        };
        // "_offset", whose only file is "_offset.fits", counts 0. "offset-" counts its three
        // numbered files. "bias" matches no file and keeps -1.
        for (const Case& c : {Case{"_offset", "0"}, Case{"offset-", "3"}, Case{"bias", "-1"}}) {
            field<QLineEdit>(box, "offset_text")->setText(c.name);
            box.nb_offset();
            QCOMPARE(field<QLineEdit>(box, "offset_nb_text")->text(), QString(c.count));
        }
        field<QLineEdit>(box, "offset_text")->setText("offset-");
        box.nb_offset();
        // The emptied flat field is stored as "None" with nb_flat -1. The new keys are appended
        // after the existing ones in the order offset, flat, nb_offset, nb_flat.
        field<QLineEdit>(box, "flat_text")->clear();
        shoot(box, "master_files_box");
        box.close();
        QCOMPARE(yaml_of(target),
                 QString("nom_obj: Vega\ndark: dark\nnb_dark: 1\noffset: offset-\nflat: None\n"
                         "nb_offset: 3\nnb_flat: -1\n"));
    }

    // Because "4.5" is not a whole number, close leaves every key unchanged, including the offset
    // name typed as "other". Nothing is stored in part.
    void master_files_keep_the_target_when_a_count_is_not_a_whole_number() {
        EditorState state;
        NamingRules rules;
        korvane::ConfigValue target =
            parse_yaml11("{offset: o, nb_offset: 2, dark: d, nb_dark: 3, flat: f, nb_flat: 4}");
        DOF_box box(&owner_, target, state, rules);
        box.set_config();
        field<QLineEdit>(box, "offset_text")->setText("other");
        field<QLineEdit>(box, "flat_nb_text")->setText("4.5");
        box.close();
        QCOMPARE(yaml_of(target),
                 QString("offset: o\nnb_offset: 2\ndark: d\nnb_dark: 3\nflat: f\nnb_flat: 4\n"));
    }

    void observation_infos_show_defaults_and_store_up_to_an_unreadable_field() {
        korvane::ConfigValue infos = parse_yaml11("{}");
        OBSINFOS_box box(&owner_, infos);
        QCOMPARE(box.windowTitle(), QString("Informations Entête FITS"));
        // The defaults 48.8, 2.5 and 0 are only displayed; the group stays empty until close.
        box.set_config();
        QCOMPARE(field<QLineEdit>(box, "lat_text")->text(), QString("48.8"));
        QCOMPARE(field<QLineEdit>(box, "long_text")->text(), QString("2.5"));
        QCOMPARE(field<QLineEdit>(box, "alt_text")->text(), QString("0"));
        QVERIFY(infos.entries().empty());
        field<QLineEdit>(box, "observer_text")->setText("A. Observer");
        shoot(box, "observation_infos_box");
        // Close writes all six keys, storing the empty text fields as ''.
        box.close();
        QCOMPARE(yaml_of(infos), QString("observer: A. Observer\nsite: ''\ninst: ''\nlatitude: 48.8\n"
                                         "longitude: 2.5\naltitude: 0\n"));

        korvane::ConfigValue kept =
            parse_yaml11("{site: Hill, latitude: 45.5, longitude: 1.0, altitude: 300}");
        OBSINFOS_box again(&owner_, kept);
        again.set_config();
        QCOMPARE(field<QLineEdit>(again, "site_text")->text(), QString("Hill"));
        field<QLineEdit>(again, "lat_text")->setText("44.25");
        // "2,500" is not read as a longitude here. Latitude, read before it, is stored as 44.25,
        // while longitude keeps 1.0 and altitude keeps 300.
        field<QLineEdit>(again, "long_text")->setText("2,500");
        again.close();
        QCOMPARE(kept.find("latitude")->as_number(), 44.25);
        QCOMPARE(kept.find("longitude")->as_number(), 1.0);
        QCOMPARE(kept.find("altitude")->as_integer(), 300);
    }

    void naming_rules_separator_choice() {
        NamingRules rules{"-", "_neon-", "_"};
        REGLENOM_box box(&owner_, rules);
        QCOMPARE(box.windowTitle(), QString("Règles nommage fichiers"));
        auto* separators = field<QComboBox>(box, "sep_combo");
        // The separator combo has three entries, and one of them is "Aucun".
        QCOMPARE(separators->count(), 3);
        box.set_config();
        QCOMPARE(separators->currentText(), QString("_"));
        QCOMPARE(field<QLineEdit>(box, "calib_postfix_text")->text(), QString("_neon-"));
        field<QLineEdit>(box, "img_postfix_text")->setText("_");
        shoot(box, "naming_rules_box");
        // Close writes the combo text and the postfix fields into the rules object passed by
        // reference.
        box.close();
        QCOMPARE(rules.file_sep, QString("_"));
        QCOMPARE(rules.postfix_img, QString("_"));

        // Choosing "Aucun" stores an empty separator, and set_config then leaves the combo at
        // index 2 for it.
        separators->setCurrentText("Aucun");
        box.close();
        QCOMPARE(rules.file_sep, QString());
        separators->setCurrentIndex(2);
        box.set_config();
        QCOMPARE(separators->currentIndex(), 2);
    }
};

KORVANE_EDITOR_TEST_MAIN(ValueBoxesTest)
#include "value_boxes_test.moc"
