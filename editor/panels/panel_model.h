// The model of the four guided panels, apart from their widgets: a panel's configuration file
// split into ten groups of keys, the one target of the panel, the panel's state stored back into
// keys and an observation entry, and the checks before a run.
//
// A group is a YAML map (korvane::ConfigValue) of lower-case keys in the group's key order; keys
// set later come at the group's end. The parameter boxes hold references to the groups, which
// therefore live as long as the model and are refilled in place when a file is loaded.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/config_value.h"

// One guided panel: its page of interface_stacked, the prefix of its widgets, its configuration
// file (configuration directory) and observation file (working directory), without ".yaml".
struct GuidedPanel {
    int page;
    QString name;
    QString conf_name;
    QString obs_name;

    bool high_resolution() const { return page >= 2; }
    bool processing() const { return page == 1 || page == 3; }
};

// Pages 0 to 3: LR calibration, LR processing, HR calibration, HR processing. Any other page
// throws std::out_of_range.
const GuidedPanel& guided_panel(int page);
// By name ("LRcalib", "LRproc", "HRcalib"); any other name is the HR processing panel.
const GuidedPanel& guided_panel(const QString& name);

// A key that loading a panel reads directly is missing from its configuration file.
class MissingPanelKey : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ConfDicts {
public:
    enum Group {
        infos_obs_dict,
        profil_dict,
        geom_dict,
        calib_spectral_dict,
        reponse_dict,
        panel_dict,
        param_dict,
        binning_dict,
        obs_file_dict,
        exclu_zones,
    };
    static constexpr std::size_t group_count = 10;

    ConfDicts();

    // The groups replaced by the keys of map, lower-cased (of two keys that differ only in letter
    // case the later wins); keys of no group are dropped.
    void intf_repartiteur_dict(const korvane::ConfigValue& map);

    korvane::ConfigValue& operator[](Group group) { return groups_[group]; }
    const korvane::ConfigValue& operator[](Group group) const { return groups_[group]; }

    // The value of a key a panel's load reads directly; throws MissingPanelKey.
    const korvane::ConfigValue& required(Group group, std::string_view key) const;

    // The configuration file's map: the groups in group order, each in its own order.
    korvane::ConfigValue merged() const;

private:
    std::array<korvane::ConfigValue, group_count> groups_;
};

// The text a field shows for a value: a scalar as written (None for null, True/False), a list
// its elements' texts joined by ", ".
QString field_text(const korvane::ConfigValue& value);

// cible_dict: nom_obj, nom_img, nb_img, nom_calib, nb_calib, offset, nb_offset, dark, nb_dark,
// flat, nb_flat (and, from a file, atmo and nb_atmo); empty names and zero counts.
korvane::ConfigValue empty_target();

// The 13 texts of an observation entry (decode_dic_obs) as a target: empty or "None" gives 0 for
// the counts and "None" for the names, a whole number (optionally negative) that number, any
// other text itself.
korvane::ConfigValue intf_convert_obsdict(const QStringList& texts);

// The values of a panel's widgets that storing a panel reads; each panel reads its own.
struct PanelFields {
    bool check_mode = false;
    QString directory;  // the panel's directory label
    QString object_name, image_name, image_count;
    QString reference_profile;   // LR calibration: LRcalib_proref_text
    QString coefficients;        // LR processing: LRproc_coef_text
    int recal_index = 0;         // LR processing: LRproc_recal_combo
    QString response;            // processing panels: LRproc_rep_text, HRproc_repfile_text
    bool external_lamp = false;  // HR panels
    QString calib_name, calib_count;
    bool auto_calib = false;   // HR panels
    bool point_source = true;  // processing panels
};

// The line types of LRproc_recal_combo, by index.
const QStringList& recal_line_types();

// What the guided panels hold: the active panel's groups and target, the observation entry
// built from it, and the names of its two files.
class PanelModel {
public:
    ConfDicts conf_dicts;
    korvane::ConfigValue cible_dict = empty_target();
    korvane::ConfigValue dic_obs = korvane::ConfigValue::map({});
    QString intf_obs_file;       // "obs_LR", "obs_HR", or empty: the panel has no target
    QString intf_conf_filename;  // the active panel's configuration name

    // Fixed values of a panel set into the groups at its load (LR calibration: calib_mode -1,
    // slant 0 and the ten telluric exclusion texts; LR processing: calib_mode 1, slant 0; HR
    // panels: calib_mode 0).
    void set_fixed_values(const GuidedPanel& panel);

    // The panel's widgets into the groups and the target.
    void intf_store_config(const GuidedPanel& panel, const PanelFields& fields);

    // dic_obs: the one entry of twelve values of the target, under its object name.
    void intf_build_obs();

    // True, after its message, when a run of the panel must not start (star_selected: the point
    // source radio of a processing panel).
    bool intf_check_conf_before_run(const GuidedPanel& panel, bool star_selected) const;

    // The working_path of obs_file_dict, empty when it has none.
    QString working_path() const;
    // working_path, the separator, intf_obs_file and ".yaml".
    QString observation_path() const;
};

// Sets key to value in the configuration file path and writes the map back with its keys sorted
// by name. Empty on success, else the reason.
QString intf_conf_file_update(const QString& path, const QString& key, const korvane::ConfigValue& value);
