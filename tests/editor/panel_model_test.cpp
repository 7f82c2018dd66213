// The guided panels' model without widgets: the ten groups of a configuration file, storing a
// panel's fields by its rules, the observation entry, the checks before a run, and the sorted
// rewrite of one key.
#include "editor/panels/panel_model.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "editor/common/yaml_file.h"
#include "tests/support/capture.h"
#include "tests/support/editor_test_main.h"

namespace {

using korvane::ConfigValue;

// Serialises a value so the tests compare exact YAML text, key order and formatting included.
QString yaml_of(const ConfigValue& value) { return QString::fromUtf8(yaml_bytes(value)); }

// A model whose groups are filled from the YAML text, as when a configuration file is loaded.
PanelModel loaded(const char* yaml) {
    PanelModel model;
    model.conf_dicts.intf_repartiteur_dict(parse_yaml11(yaml));
    return model;
}

// Runs the code and returns the lines it printed; the model reports problems this way, so tests
// compare these lines with the expected messages.
std::vector<std::string> printed(const std::function<void()>& code) {
    return korvane_test::capture(code).lines;
}

// Null when the group lacks the key, which the tests use to check that a key was dropped.
const ConfigValue* key(const PanelModel& model, ConfDicts::Group group, const char* name) {
    return model.conf_dicts[group].find(name);
}

// Fields with a directory, object and image set; a non-empty object name is what gives the panel a
// target (see the empty-name test).
PanelFields filled_fields() {
    PanelFields fields;
    fields.directory = "/nights/n1";
    fields.object_name = "Alpha Lyr";
    fields.image_name = "alpha-";
    fields.image_count = "5";
    return fields;
}

}  // namespace

class PanelModelTest : public QObject {
    Q_OBJECT
private slots:
    void groups_keep_their_keys_in_group_order_lower_cased() {
        PanelModel model = loaded(
            "batch_name: old\n"
            "ratio: 3\n"
            "Latitude: 45.5\n"
            "xlimit: [10, 20]\n"
            "observer: Someone\n"
            "calib_mode: 2\n"
            "exclude_zones: ['(1', '2)']\n"
            "slant: 0.5\n");
        // A key set later comes at its group's end.
        model.conf_dicts[ConfDicts::geom_dict].set("posy_exclude",
                                                   ConfigValue::list({ConfigValue::integer(1)}));
        // The merge follows group order, not file order, and lower-cases keys: "Latitude" comes
        // out as "latitude", while "ratio", in no group, is left out. posy_exclude lands after
        // slant, at its own group's end but before the later groups.
        QCOMPARE(yaml_of(model.conf_dicts.merged()), QString("observer: Someone\n"
                                                             "latitude: 45.5\n"
                                                             "xlimit:\n- 10\n- 20\n"
                                                             "slant: 0.5\n"
                                                             "posy_exclude:\n- 1\n"
                                                             "calib_mode: 2\n"
                                                             "batch_name: old\n"
                                                             "exclude_zones:\n- (1\n- 2)\n"));
        // Loading again replaces every group.
        model.conf_dicts.intf_repartiteur_dict(parse_yaml11("site: Here\n"));
        // Nothing from the first load survives the second.
        QCOMPARE(yaml_of(model.conf_dicts.merged()), QString("site: Here\n"));
        // required throws for a key its group lacks, instead of returning null.
        QVERIFY_THROWS_EXCEPTION(MissingPanelKey,
                                 model.conf_dicts.required(ConfDicts::panel_dict, "line_type"));
    }

    void lr_calibration_always_writes_its_fixed_values() {
        PanelModel model = loaded("calib_mode: 3\nslant: 1.5\nexclude_zones: ['(1', '2)']\ncalib_file: x\n");
        // Fixed values are set before storing; the stored result overrides the loaded slant 1.5,
        // calib_mode 3, calib_file x and exclude_zones.
        model.set_fixed_values(guided_panel(0));
        PanelFields fields = filled_fields();
        fields.reference_profile = "P_A0V";
        fields.check_mode = true;
        model.intf_store_config(guided_panel(0), fields);
        // calib_file takes the reference profile, check_mode is written as 1, and the five fixed
        // exclusion zones are written as separate strings that keep their parentheses, as the
        // loaded '(1', '2)' were.
        QCOMPARE(yaml_of(model.conf_dicts.merged()),
                 QString("slant: 0\n"
                         "calib_mode: -1\n"
                         "calib_file: P_A0V\n"
                         "check_mode: 1\n"
                         "working_path: /nights/n1\n"
                         "batch_name: obs_LR\n"
                         "exclude_zones:\n"
                         "- (5860\n- 5975)\n- (6520\n- 6620)\n- (6840\n"
                         "- 7040)\n- (7140\n- 7370)\n- (7570\n- 7710)\n"));
        // The LR calibration names its observation file after its batch.
        QCOMPARE(model.intf_obs_file, QString("obs_LR"));
    }

    void lr_processing_line_type_follows_the_combo_and_the_lines() {
        const char* message = "Identifiez au moins une raie spectrale pour recaler le polynome";
        struct Case {
            int index;
            bool with_lines;
            const char* line_type;
            bool lines_kept;
            bool message;
        };
        // Index 2 with lines gives emission and 3 gives absorption, keeping the lines; without
        // lines, index 1 or 2 gives none and prints the message; index 0 gives none and drops the
        // lines without any message.
        for (const Case& c : {Case{2, false, "none", false, true}, Case{2, true, "emission", true, false},
                              Case{1, false, "none", false, true}, Case{3, true, "absorption", true, false},
                              Case{0, true, "none", false, false}}) {
            PanelModel model = loaded(c.with_lines ? "line_pos: [1234]\nwavelength: [6562.81]\n" : "{}");
            PanelFields fields = filled_fields();
            fields.recal_index = c.index;
            fields.coefficients = "1.5e-05, 2, 6500.25";
            std::vector<std::string> lines =
                printed([&] { model.intf_store_config(guided_panel(1), fields); });
            QCOMPARE(field_text(*key(model, ConfDicts::panel_dict, "line_type")), QString(c.line_type));
            // The message must be the only printed line when it is expected, and nothing is
            // printed otherwise.
            QCOMPARE(lines == std::vector<std::string>{message}, c.message);
            QCOMPARE(key(model, ConfDicts::calib_spectral_dict, "line_pos") != nullptr, c.lines_kept);
            QCOMPARE(key(model, ConfDicts::calib_spectral_dict, "wavelength") != nullptr, c.lines_kept);
        }
    }

    void lr_processing_coefficients_are_reals_or_three_zeros() {
        PanelModel model;
        PanelFields fields = filled_fields();
        fields.coefficients = "1.5e-05, 2, 6500.25";
        model.intf_store_config(guided_panel(1), fields);
        const ConfigValue* coefficients = key(model, ConfDicts::panel_dict, "calib_coef");
        // Each coefficient is written as a real, so "2" comes out as 2.0.
        QCOMPARE(yaml_of(ConfigValue::map({{"calib_coef", *coefficients}})),
                 QString("calib_coef:\n- 1.5e-05\n- 2.0\n- 6500.25\n"));
        // A non-number among the values, an empty text, or an empty item between two commas each
        // store "0, 0, 0" instead.
        for (const char* unreadable : {"1.5e-05, x, 3", "", "1,,2"}) {
            fields.coefficients = unreadable;
            model.intf_store_config(guided_panel(1), fields);
            QCOMPARE(field_text(*key(model, ConfDicts::panel_dict, "calib_coef")), QString("0, 0, 0"));
        }
    }

    void hr_panels_store_lamp_and_automatic_calibration() {
        // Pages 2 and 3, the two HR panels, are expected to behave alike.
        for (int page : {2, 3}) {
            PanelModel model = loaded("line_pos: [1234]\nwavelength: [6562.81]\nline_type: lateral\n");
            PanelFields fields = filled_fields();
            fields.external_lamp = true;
            fields.calib_name = "alpha_neon-";
            // The count text is unreadable, yet with an external lamp nb_calib is stored as -1.
            fields.calib_count = "n/a";
            fields.auto_calib = true;
            model.intf_store_config(guided_panel(page), fields);
            // Automatic calibration stores the range 6500, 6700; the external lamp removes the
            // identified lines and sets line_type to external.
            QCOMPARE(field_text(*key(model, ConfDicts::panel_dict, "auto_calib")), QString("6500, 6700"));
            QCOMPARE(key(model, ConfDicts::calib_spectral_dict, "line_pos"), nullptr);
            QCOMPARE(key(model, ConfDicts::calib_spectral_dict, "wavelength"), nullptr);
            QCOMPARE(field_text(*key(model, ConfDicts::panel_dict, "line_type")), QString("external"));
            QCOMPARE(field_text(*model.cible_dict.find("nom_calib")), QString("alpha_neon-"));
            QCOMPARE(model.cible_dict.find("nb_calib")->as_integer(), -1);
            QCOMPARE(model.intf_obs_file, QString("obs_HR"));

            // Stored again without lamp or automatic calibration: auto_calib is removed and
            // line_type returns to the loaded lateral, while nom_calib keeps the earlier name
            // although a new one is given.
            fields.auto_calib = false;
            fields.external_lamp = false;
            fields.calib_name = "changed-";
            model.intf_store_config(guided_panel(page), fields);
            QCOMPARE(key(model, ConfDicts::panel_dict, "auto_calib"), nullptr);
            QCOMPARE(field_text(*key(model, ConfDicts::panel_dict, "line_type")), QString("lateral"));
            QCOMPARE(field_text(*model.cible_dict.find("nom_calib")), QString("alpha_neon-"));
        }
    }

    void point_source_drops_the_binning_zones_and_the_tilt() {
        const char* file =
            "sky: [180, 60, 59, 179]\nbin_size: 79\nposy: 512\nsky_remove: 1\ntilt: 0.0\nslant: 0.0\n";
        // Pages 1 and 3 both apply the point-source rule.
        for (int page : {1, 3}) {
            PanelModel model = loaded(file);
            PanelFields fields = filled_fields();
            fields.point_source = true;
            model.intf_store_config(guided_panel(page), fields);
            // A point source keeps only sky_remove among the binning keys and drops tilt from the
            // geometry group, leaving slant.
            QCOMPARE(yaml_of(model.conf_dicts[ConfDicts::binning_dict]), QString("sky_remove: 1\n"));
            QCOMPARE(yaml_of(model.conf_dicts[ConfDicts::geom_dict]), QString("slant: 0.0\n"));

            // Reloaded because the store above already removed the keys under test.
            model = loaded(file);
            fields.point_source = false;
            model.intf_store_config(guided_panel(page), fields);
            QVERIFY(key(model, ConfDicts::binning_dict, "bin_size") != nullptr);
            QVERIFY(key(model, ConfDicts::geom_dict, "tilt") != nullptr);
        }
    }

    void target_from_texts_and_observation_entry() {
        // The thirteen texts fill the target's keys in this order; numeric counts become integers,
        // an empty calibration count becomes 0, "x1" stays text and "0.5" is kept as a quoted
        // string.
        const ConfigValue target = intf_convert_obsdict({"Alpha Lyr", "alpha-", "5", "None", "", "flat", "-1",
                                                         "dark", "3", "_offset", "x1", "None", "0.5"});
        QCOMPARE(yaml_of(target), QString("nom_obj: Alpha Lyr\nnom_img: alpha-\nnb_img: 5\nnom_calib: None\n"
                                          "nb_calib: 0\nflat: flat\nnb_flat: -1\ndark: dark\nnb_dark: 3\n"
                                          "offset: _offset\nnb_offset: x1\natmo: None\nnb_atmo: '0.5'\n"));

        PanelModel model;
        model.cible_dict = target;
        // The entry is keyed by the object name and holds a list in target order, without the
        // atmosphere count.
        model.intf_build_obs();
        // Twelve values, the master counts as whole numbers (an unreadable one 0), no flat shift.
        QCOMPARE(yaml_of(model.dic_obs),
                 QString("Alpha Lyr:\n- Alpha Lyr\n- alpha-\n- 5\n- None\n- 0\n- flat\n"
                         "- -1\n- dark\n- 3\n- _offset\n- 0\n- None\n"));
        // A blank target has eleven keys, empty names and zero counts, and no atmosphere.
        QCOMPARE(yaml_of(empty_target()),
                 QString("nom_obj: ''\nnom_img: ''\nnb_img: 0\nnom_calib: ''\nnb_calib: 0\n"
                         "offset: ''\nnb_offset: 0\ndark: ''\nnb_dark: 0\nflat: ''\n"
                         "nb_flat: 0\n"));
        // Masters never named are none, not files named ".fits".
        model.cible_dict = empty_target();
        model.cible_dict.set("nom_obj", ConfigValue::text("Vega"));
        model.intf_build_obs();
        // The empty image and calibration names stay '' while the masters become None.
        QCOMPARE(yaml_of(model.dic_obs), QString("Vega:\n- Vega\n- ''\n- 0\n- ''\n- 0\n- None\n- 0\n- None\n"
                                                 "- 0\n- None\n- 0\n- None\n"));
    }

    void empty_object_name_leaves_the_panel_without_target() {
        PanelModel model = loaded("batch_name: obs_LR\n");
        model.intf_obs_file = "obs_LR";
        PanelFields fields = filled_fields();
        // With no object name the image prefix is ignored, the target's image name is empty and
        // the observation file name is cleared.
        fields.object_name.clear();
        fields.image_name = "ignored-";
        model.intf_store_config(guided_panel(1), fields);
        QVERIFY(model.intf_obs_file.isEmpty());
        QCOMPARE(field_text(*model.cible_dict.find("nom_img")), QString());
        model.intf_obs_file = "obs_HR";
        // The observation path joins the fields' directory, the file name and ".yaml".
        QCOMPARE(model.observation_path(), QString("/nights/n1/obs_HR.yaml"));
    }

    void checks_before_a_run() {
        struct Case {
            int page;
            bool star;
            const char* yaml;
            const char* message;  // nullptr: the run may start
        };
        const char* wrong = "valeurs de binning non correctes";
        // Binning is checked on pages 1 and 3, and only for objects that are not stars: a zero
        // bin_size, posy or first sky value, or a posy missing beside a bin_size, is wrong, while
        // bin_size and posy both missing give the absent message. An empty reference is refused on
        // page 3 for a star but not on page 2, and page 0 checks nothing.
        const Case cases[] = {
            {1, false, "bin_size: 0\nposy: 512\nsky: [1, 2, 3, 4]\n", wrong},
            {3, false, "bin_size: 20\nposy: 0\nsky: [1, 2, 3, 4]\n", wrong},
            {1, false, "bin_size: 20\nposy: 512\nsky: [0, 2, 3, 4]\n", wrong},
            {1, false, "bin_size: 20\nsky: [5, 2, 3, 4]\n", wrong},
            {1, false, "sky: [5, 2, 3, 4]\n", "Paramètres de binning absents"},
            {1, false, "bin_size: 20\nposy: 512\nsky: [5, 2, 3, 4]\n", nullptr},
            {1, true, "{}", nullptr},
            {0, false, "{}", nullptr},
            {3, true, "calib_file: ''\n", "fichier de référence vide"},
            {3, true, "calib_file: ref\n", nullptr},
            {2, true, "calib_file: ''\n", nullptr},
        };
        for (const Case& c : cases) {
            PanelModel model = loaded(c.yaml);
            bool stop = false;
            const auto lines =
                printed([&] { stop = model.intf_check_conf_before_run(guided_panel(c.page), c.star); });
            // The check returns true, stopping the run, exactly when a message is printed.
            QCOMPARE(stop, c.message != nullptr);
            QCOMPARE(lines, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        }
    }

    void one_key_rewritten_with_the_keys_sorted() {
        QTemporaryDir dir;
        const QString path = dir.filePath("conf_HR_processing.yaml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // CRLF line ends, no final newline and a capitalised key, to show what the rewrite
        // normalises.
        file.write("slant: 0.6\r\ninstrumental_response: ''\r\nLatitude: 45.0\r\ncalib_mode: 0");
        file.close();
        // An empty return means the update succeeded.
        QCOMPARE(intf_conf_file_update(path, "instrumental_response", ConfigValue::text("rep_alpha")),
                 QString());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Keys are sorted by byte order, so "Latitude" comes before the lower-case keys; its case
        // is kept, and each line ends in a single newline.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QString("Latitude: 45.0\ncalib_mode: 0\ninstrumental_response: rep_alpha\nslant: 0.6\n"));
        // A file that does not exist gives a non-empty error text.
        QVERIFY(!intf_conf_file_update(dir.filePath("missing.yaml"), "a", ConfigValue::integer(1)).isEmpty());
    }
};

KORVANE_EDITOR_TEST_MAIN(PanelModelTest)
#include "panel_model_test.moc"
