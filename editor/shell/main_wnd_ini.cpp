// The window's side of the ini file: what the start restores from it (the configuration shown,
// the last observation file, the naming rules) and what the exit saves into it.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "editor/boxes/reglenom_box.h"
#include "editor/common/naming_rules.h"
#include "editor/common/paths.h"
#include "editor/common/print_text.h"
#include "editor/editors/conf_editor.h"
#include "editor/editors/obs_editor.h"
#include "editor/panels/guided_panels.h"
#include "editor/runner/runner.h"
#include "editor/shell/ini_file.h"
#include "editor/shell/main_wnd_UI.h"

// Order matters here. The ini values go into state first, then the configuration directory is
// listed, then the configuration and the observation file are restored, and only then are the
// naming fields filled. NoConfigurationDirectory is thrown when conf_list_refresh reports failure,
// before anything else is shown.
void main_wnd_UI::restore_from_ini() {
    ini = std::make_unique<IniFile>(data_path("korvane_ini.yaml"));
    ini->load();
    state.parvex_dir = ini->text("parvex_dir");
    state.langue = ini->text("lang");
    runner->obs_fields_bool = ini->flag("autosave_obs", true);

    state.configuration_file_dir = data_path("_configuration");
    if (!conf_editor->conf_list_refresh()) throw NoConfigurationDirectory();
    const QString config_file = ini->text("config_file");
    // A missing name, or one that is only the extension, falls back to the first listed
    // configuration. Its name is written back to the ini so the next save keeps it. An empty list
    // leaves nothing shown.
    if (config_file.isEmpty() || config_file == ".yaml") {
        auto* list = widget<QListWidget>("conf_list");
        if (list->count() > 0) {
            conf_editor->conf_file_clicked(list->item(0));
            ini->set_text("config_file", list->item(0)->text());
        }
    } else {
        // The stored name is relative to configuration_file_dir, so "conf_LR.yaml" is read from
        // configuration_file_dir plus the separator plus "conf_LR.yaml".
        conf_editor->read_conf_file(state.configuration_file_dir + QDir::separator() + config_file);
    }
    restore_observation_file();

    widget<QLineEdit>("image_postfix_text")->setText(ini->text("postfix_img"));
    widget<QLineEdit>("calib_postfix_text")->setText(ini->text("postfix_cal"));
    widget<QLineEdit>("calib_prefix_text")->setText(ini->text("prefix_cal"));
    auto* separators = widget<QComboBox>("image_sep_combo");
    // The combo is matched on the raw stored text before set_text replaces file_sep with
    // separator_value of it. A text the combo lacks gives -1 and leaves the combo's current
    // choice.
    const int separator = separators->findText(ini->text("file_sep"));
    ini->set_text("file_sep", separator_value(ini->text("file_sep")));
    if (separator >= 0) separators->setCurrentIndex(separator);
    widget<QLabel>("parvex_dir_label")->setText(state.parvex_dir);
    widget<QLineEdit>("obs_filename_text")->setStyleSheet("");
}

// Derives the observation, spectrum and working directories from the stored obs_file path, lists
// that directory's configuration-like files and opens the file. An empty path clears obs_file_dir
// and the panels' directory labels only.
void main_wnd_UI::restore_observation_file() {
    const QString obs_file = ini->text("obs_file");
    if (obs_file.isEmpty()) {
        state.obs_file_dir.clear();
        guided_panels->set_directory_labels({});
        return;
    }
    const QFileInfo file(obs_file);
    // Only a name holding '/' has a directory. For example "/data/n1/night.yaml" gives "/data/n1",
    // while "night.yaml" gives an empty directory.
    const QString directory = obs_file.contains('/') ? file.path() : QString();
    state.obs_file_dir = directory;
    state.spc_file_dir = directory;
    state.working_dir = directory;
    guided_panels->set_directory_labels(directory);
    guided_panels->model.intf_obs_file = short_filename(obs_file);
    widget<QLabel>("obs_dir_label")->setText(directory);
    widget<QLineEdit>("obs_filename_text")->setText(short_filename(obs_file));
    print_text(tr("Fichier d'observations : ") + obs_file);
    print_text(tr("Repertoire d'observations : ") + directory);
    // Without a directory nothing is listed or opened. The obs and spc directories are cleared
    // again, and working_dir keeps the empty value set above.
    if (directory.isEmpty()) {
        print_text(tr("Répertoire d'observations non trouvé : ") + directory);
        state.obs_file_dir.clear();
        state.spc_file_dir.clear();
        guided_panels->set_directory_labels({});
        return;
    }
    QStringList names;
    // This also matches directories and names with ".yaml" anywhere in any case, sorted by name.
    // For example "night.YAML" is kept and "_conf.yaml" is dropped.
    for (const QString& name :
         QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name.contains(".yaml", Qt::CaseInsensitive) && !name.startsWith('_')) names << name;
    }
    // An empty result leaves obs_list as it was.
    if (!names.isEmpty()) {
        auto* list = widget<QListWidget>("obs_list");
        list->clear();
        list->addItems(names);
    }
    // On a read failure the ini's obs_file is cleared. save_ini may still set it again at exit.
    if (!obs_editor->open_obs_file(obs_file)) {
        print_text(tr("Erreur à la lecture du fichier observations ") + obs_file);
        ini->set_text("obs_file", "");
    }
}

// Does nothing before restore_from_ini has made the ini. The standard interface takes its
// configuration name, naming rules and observation file from the guided panels; the advanced one
// takes them from the form's fields.
void main_wnd_UI::save_ini() {
    if (!ini) return;
    if (state.interface_std) save_guided_panel_at_exit();
    const QString name = state.interface_std ? guided_panels->conf_filename()
                                             : widget<QLineEdit>("conf_filename_text")->text();
    // For example "conf_LR" is stored as "conf_LR.yaml". An empty name stays empty, which the next
    // start treats as the first listed configuration.
    ini->set_text("config_file", name.isEmpty() ? QString() : name + ".yaml");
    ini->set_text("reponse_dir", state.local_data_dir);
    ini->set_text("parvex_dir", state.parvex_dir);
    ini->set_text("lang", state.langue);
    if (!state.interface_std) {
        const QString obs_name = widget<QLineEdit>("obs_filename_text")->text();
        QString obs_file;
        if (!obs_name.isEmpty()) {
            // For example the label "/data/n1" and the name "night" give "/data/n1/night.yaml",
            // joined with the native separator.
            obs_file = widget<QLabel>("obs_dir_label")->text() + QDir::separator() + obs_name + ".yaml";
        } else if (!state.spc_file_dir.isEmpty()) {
            // So that the next start opens that directory again.
            obs_file = state.spc_file_dir + QDir::separator() + "no_obs.yaml";
        }
        // With neither a name nor a spectrum directory, an empty obs_file is stored.
        ini->set_text("obs_file", obs_file);
    }
    // The calibration prefix is taken from its field in both interfaces.
    ini->set_text("prefix_cal", widget<QLineEdit>("calib_prefix_text")->text());
    ini->set_flag("autosave_obs", runner->obs_fields_bool);
    // In the standard interface these three keys were already written from the naming rules by
    // save_guided_panel_at_exit.
    if (!state.interface_std) {
        ini->set_text("postfix_img", widget<QLineEdit>("image_postfix_text")->text());
        ini->set_text("postfix_cal", widget<QLineEdit>("calib_postfix_text")->text());
        ini->set_text("file_sep", widget<QComboBox>("image_sep_combo")->currentText());
    }
    ini->save();
}

// An empty answer from intf_save_at_exit keeps whatever obs_file the ini already holds.
void main_wnd_UI::save_guided_panel_at_exit() {
    const NamingRules& rules = guided_panels->regle_noms_dict;
    ini->set_text("postfix_img", rules.postfix_img);
    ini->set_text("postfix_cal", rules.postfix_cal);
    ini->set_text("file_sep", rules.file_sep);
    const QString obs_file = guided_panels->intf_save_at_exit();
    if (!obs_file.isEmpty()) ini->set_text("obs_file", obs_file);
}

// The three ini values fill NamingRules in the order postfix_img, postfix_cal, file_sep.
// set_config runs after that assignment so the box shows the new rules, and the ini must already
// be loaded.
void main_wnd_UI::make_naming_rules() {
    guided_panels->regle_noms_dict = {ini->text("postfix_img"), ini->text("postfix_cal"),
                                      ini->text("file_sep")};
    naming_box_->set_config();
}
