/*
 * Splits a guided panel's configuration map into ten key groups and joins them back into one map.
 * It copies a panel's widget values into those groups and into a target map, cible_dict. It builds
 * the panel's single observation entry from that target and checks binning and reference settings
 * before a run. intf_repartiteur_dict fills the groups at a load, and set_fixed_values adds each
 * panel's constants. intf_store_config writes the widgets into the groups and the target, and
 * intf_build_obs reads the cible_dict that intf_store_config fills, so it must come after it.
 * intf_conf_file_update separately sets one key in a configuration file on disk.
 */
#include "editor/panels/panel_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

#include "editor/common/print_text.h"
#include "editor/common/user_files.h"
#include "editor/common/value_text.h"
#include "editor/common/yaml_file.h"
#include "engine/configuration.h"

namespace {

using korvane::ConfigValue;

// Translations are looked up under the "GuidedPanels" context, not under a class name.
QString tr(const char* text) { return QCoreApplication::translate("GuidedPanels", text); }

// guided_panel(int) indexes this array by page, so each entry must stay at the index equal to its
// page. Each entry holds the page, the widget prefix, the configuration name and the observation
// name.
const std::array<GuidedPanel, 4> kPanels = {{
    {0, "LRcalib", "conf_LR_calib", "obs_LR"},
    {1, "LRproc", "conf_LR_processing", "obs_LR"},
    {2, "HRcalib", "conf_HR_calib", "obs_HR"},
    {3, "HRproc", "conf_HR_processing", "obs_HR"},
}};

// The keys of each group, in the group's order (ConfDicts::Group order).
const std::array<std::vector<const char*>, ConfDicts::group_count> kGroupKeys = {{
    {"observer", "site", "inst", "latitude", "longitude", "altitude"},
    {"sigma_resp", "kernel_size", "sigma_gauss", "norm_wave", "crop_wave", "power_res", "clean_neon",
     "spectral_shift_wave"},
    {"xlimit", "posy_exclude", "ylimit", "smile_radius", "tilt", "slant"},
    {"line_pos", "wavelength"},
    {"corr_atmo", "simbad", "near_star"},
    {"calib_mode", "calib_file", "line_type", "instrumental_response", "auto_calib", "calib_coef",
     "check_mode"},
    {"poly_order", "search_wide", "extract_mode"},
    {"bin_size", "sky", "sky_remove", "posy"},
    {"working_path", "batch_name"},
    {"exclude_zones"},
}};

// Telluric bands left out of the response fit of an LR calibration, as the engine reads them:
// each interval in angstroms written as a parenthesised pair over two texts.
const std::array<const char*, 10> kExcludeZones = {"(5860", "5975)", "(6520", "6620)", "(6840",
                                                   "7040)", "(7140", "7370)", "(7570", "7710)"};

// The target's fields in observation-entry order, then the two only read from a file.
const std::array<const char*, 13> kTargetFields = {"nom_obj",   "nom_img", "nb_img", "nom_calib", "nb_calib",
                                                   "flat",      "nb_flat", "dark",   "nb_dark",   "offset",
                                                   "nb_offset", "atmo",    "nb_atmo"};

ConfigValue text_value(const QString& text) { return ConfigValue::text(text.toStdString()); }

// A count field: its whole number, or -1 when it holds none.
ConfigValue count_value(const QString& text) { return ConfigValue::integer(whole_number(text).value_or(-1)); }

// The comma-separated reals, or [0, 0, 0] when one cannot be read.
ConfigValue coefficient_list(const QString& text) {
    // Builds a list of reals, one for each comma-separated piece of the text.
    std::vector<ConfigValue> values;
    for (const QString& piece : text.split(',')) {
        bool ok = false;
        const double value = piece.trimmed().toDouble(&ok);
        // One unreadable piece discards the whole list. For example, "1e-5, x, 6500" gives [0, 0,
        // 0] as three integers, and so does an empty text, because splitting it yields one empty
        // piece.
        if (!ok)
            return ConfigValue::list(
                {ConfigValue::integer(0), ConfigValue::integer(0), ConfigValue::integer(0)});
        values.push_back(ConfigValue::real(value));
    }
    return ConfigValue::list(std::move(values));
}

// A count of the target as a whole number (a text read as one, else 0).
ConfigValue whole_count(const ConfigValue* value) {
    // A missing count is 0, and a real is truncated toward zero by the cast, so 3.7 gives 3.
    if (value == nullptr) return ConfigValue::integer(0);
    if (value->is_number()) return ConfigValue::integer(static_cast<std::int64_t>(value->as_number()));
    // A text count goes through whole_number and becomes 0 when that yields nothing.
    if (value->is_text())
        return ConfigValue::integer(whole_number(QString::fromStdString(value->as_text())).value_or(0));
    return ConfigValue::integer(0);
}

// A missing value or one that is not a number counts as zero here, so a text "5" is treated as not
// set.
bool is_zero(const ConfigValue* value) {
    return value == nullptr || !value->is_number() || value->as_number() == 0;
}

}  // namespace

// std::array::at throws std::out_of_range for any page outside 0 to 3.
const GuidedPanel& guided_panel(int page) { return kPanels.at(static_cast<std::size_t>(page)); }

const GuidedPanel& guided_panel(const QString& name) {
    for (const GuidedPanel& panel : kPanels)
        if (panel.name == name) return panel;
    // Falls back to kPanels[3], the HRproc entry.
    return kPanels[3];
}

// Every group starts as an empty map, so find and set work on it before any file is loaded.
ConfDicts::ConfDicts() { groups_.fill(ConfigValue::map({})); }

void ConfDicts::intf_repartiteur_dict(const ConfigValue& map) {
    // Lower-cases every key first. When two keys differ only in letter case, the later one's set
    // replaces the earlier.
    ConfigValue lowered = ConfigValue::map({});
    if (map.is_map())
        for (const auto& [key, value] : map.entries())
            lowered.set(QString::fromStdString(key).toLower().toStdString(), value);
    for (std::size_t group = 0; group < group_count; ++group) {
        // Each group is rebuilt from scratch in kGroupKeys order, so a key absent from the new map
        // is also absent from the group afterwards.
        ConfigValue filled = ConfigValue::map({});
        for (const char* key : kGroupKeys[group])
            if (const ConfigValue* value = lowered.find(key)) filled.set(key, *value);
        // Assigns into the existing array element instead of replacing it, which keeps valid the
        // references that the parameter boxes hold to the groups.
        groups_[group] = std::move(filled);
    }
}

const ConfigValue& ConfDicts::required(Group group, std::string_view key) const {
    const ConfigValue* value = groups_[group].find(key);
    // Throws instead of returning null, so a panel's load stops when the file lacks a key it reads
    // directly.
    if (value == nullptr) throw MissingPanelKey("configuration key " + std::string(key) + " missing");
    return *value;
}

ConfigValue ConfDicts::merged() const {
    ConfigValue all = ConfigValue::map({});
    // Keys come out group by group, each group in its own order.
    for (const ConfigValue& group : groups_)
        for (const auto& [key, value] : group.entries()) all.set(key, value);
    return all;
}

QString field_text(const ConfigValue& value) {
    // Scalars come from scalar_field_text. Lists recurse, so [6500, 6700] shows "6500, 6700".
    if (const std::optional<QString> scalar = scalar_field_text(value)) return *scalar;
    if (value.is_list()) {
        QStringList texts;
        for (const ConfigValue& item : value.items()) texts << field_text(item);
        return texts.join(", ");
    }
    // Anything else, such as a map, is shown as its YAML text without the trailing newline.
    return QString::fromUtf8(yaml_bytes(value)).trimmed();
}

ConfigValue empty_target() {
    std::vector<ConfigValue::Entry> fields;
    for (const char* name : {"nom_obj", "nom_img", "nb_img", "nom_calib", "nb_calib", "offset", "nb_offset",
                             "dark", "nb_dark", "flat", "nb_flat"}) {
        // Fields named with the nb_ prefix start at 0 and the name fields at an empty text.
        // intf_build_obs turns those empty master names into "None".
        const bool count = QString(name).startsWith("nb_");
        fields.emplace_back(name, count ? ConfigValue::integer(0) : ConfigValue::text(""));
    }
    return ConfigValue::map(std::move(fields));
}

ConfigValue intf_convert_obsdict(const QStringList& texts) {
    // Only a whole run of digits with an optional minus sign becomes an integer: "12" gives 12,
    // "-3" gives -3, and "1.5" stays text.
    static const QRegularExpression whole("^-?\\d+$");
    ConfigValue target = ConfigValue::map({});
    // Texts beyond the thirteenth are ignored. With fewer texts, the later fields are simply left
    // unset.
    for (qsizetype i = 0; i < texts.size() && i < static_cast<qsizetype>(kTargetFields.size()); ++i) {
        const QString name = kTargetFields[static_cast<std::size_t>(i)];
        const QString& text = texts[i];
        if (text.isEmpty() || text == "None") {
            target.set(name.toStdString(),
                       name.startsWith("nb_") ? ConfigValue::integer(0) : ConfigValue::text("None"));
        } else if (whole.match(text).hasMatch()) {
            target.set(name.toStdString(), ConfigValue::integer(text.toLongLong()));
        } else {
            target.set(name.toStdString(), text_value(text));
        }
    }
    return target;
}

const QStringList& recal_line_types() {
    // The index order must match the items of LRproc_recal_combo, because intf_store_config reads
    // this list by the combo's index.
    static const QStringList types = {"none", "lateral", "emission", "absorption"};
    return types;
}

void PanelModel::set_fixed_values(const GuidedPanel& panel) {
    ConfigValue& settings = conf_dicts[ConfDicts::panel_dict];
    // Only the LR calibration page sets the exclusion zones. Other pages keep whatever exclu_zones
    // the file loaded.
    if (panel.page == 0) {
        std::vector<ConfigValue> zones;
        for (const char* zone : kExcludeZones) zones.push_back(ConfigValue::text(zone));
        conf_dicts[ConfDicts::exclu_zones].set("exclude_zones", ConfigValue::list(std::move(zones)));
    }
    // Page 0 gets -1, page 1 gets 1, and the HR pages 2 and 3 get 0.
    settings.set("calib_mode", ConfigValue::integer(panel.page == 0 ? -1 : panel.page == 1 ? 1 : 0));
    if (!panel.high_resolution()) conf_dicts[ConfDicts::geom_dict].set("slant", ConfigValue::integer(0));
}

void PanelModel::intf_store_config(const GuidedPanel& panel, const PanelFields& fields) {
    ConfigValue& settings = conf_dicts[ConfDicts::panel_dict];
    ConfigValue& files = conf_dicts[ConfDicts::obs_file_dict];
    ConfigValue& lines = conf_dicts[ConfDicts::calib_spectral_dict];
    settings.set("check_mode", ConfigValue::integer(fields.check_mode ? 1 : 0));
    if (panel.page == 0) settings.set("calib_file", text_value(fields.reference_profile));
    files.set("working_path", text_value(fields.directory));
    // With an object name, the panel targets its observation file. An empty name clears
    // intf_obs_file, marking the panel as having no target, while cible_dict keeps its previous
    // values.
    if (!fields.object_name.isEmpty()) {
        intf_obs_file = panel.obs_name;
        files.set("batch_name", text_value(panel.obs_name));
        cible_dict.set("nom_obj", text_value(fields.object_name));
        cible_dict.set("nom_img", text_value(fields.image_name));
        // An unreadable count, such as "abc", is stored as -1.
        cible_dict.set("nb_img", count_value(fields.image_count));
    } else {
        intf_obs_file.clear();
    }
    if (panel.page == 1) {
        settings.set("calib_coef", coefficient_list(fields.coefficients));
        // Clamping keeps the combo index inside the four line types.
        const int index = std::clamp(fields.recal_index, 0, 3);
        QString line_type = recal_line_types()[index];
        // Any recalibration other than "none" needs identified line positions. Without line_pos,
        // the message is printed and the type falls back to "none".
        if (index != 0 && lines.find("line_pos") == nullptr) {
            print_text(tr("Identifiez au moins une raie spectrale pour recaler le polynome"));
            line_type = "none";
        }
        // Choosing no recalibration drops the identified lines, so they do not reach the
        // configuration file.
        if (index == 0) {
            lines.remove("line_pos");
            lines.remove("wavelength");
        }
        settings.set("line_type", text_value(line_type));
    }
    if (panel.processing()) settings.set("instrumental_response", text_value(fields.response));
    if (panel.high_resolution()) {
        // HR panels overwrite any line_type with the lamp choice. This cannot clash with the
        // page-1 branch above, because page 1 is not high resolution.
        settings.set("line_type", ConfigValue::text(fields.external_lamp ? "external" : "lateral"));
        if (fields.external_lamp) {
            cible_dict.set("nom_calib", text_value(fields.calib_name));
            cible_dict.set("nb_calib", count_value(fields.calib_count));
        }
        if (fields.auto_calib) {
            // Automatic calibration stores the interval [6500, 6700] and removes the manual lines.
            // Turning it off removes auto_calib entirely.
            settings.set("auto_calib",
                         ConfigValue::list({ConfigValue::integer(6500), ConfigValue::integer(6700)}));
            lines.remove("line_pos");
            lines.remove("wavelength");
        } else {
            settings.remove("auto_calib");
        }
    }
    // A point source drops the binning and tilt keys. A later check with star_selected false would
    // then report the binning parameters as absent.
    if (panel.processing() && fields.point_source) {
        ConfigValue& binning = conf_dicts[ConfDicts::binning_dict];
        binning.remove("sky");
        binning.remove("bin_size");
        binning.remove("posy");
        conf_dicts[ConfDicts::geom_dict].remove("tilt");
    }
}

void PanelModel::intf_build_obs() {
    // Returns a copy of the target's value, or an empty text when the target lacks the key.
    const auto field = [this](const char* name) {
        const ConfigValue* value = cible_dict.find(name);
        return value ? *value : ConfigValue::text("");
    };
    // A master never named (the master-files box not opened) is no master: an empty name would
    // make the engine look for a file called ".fits".
    const auto master = [&field](const char* name) {
        const ConfigValue value = field(name);
        return value.is_text() && value.as_text().empty() ? ConfigValue::text("None") : value;
    };
    // The twelve values in engine order are object, images, image count, calib, calib count, then
    // flat, dark and offset each with its count, and a final "None". The image and calib counts
    // are passed as stored, so they may be -1.
    std::vector<ConfigValue> entry = {field("nom_obj"),
                                      field("nom_img"),
                                      field("nb_img"),
                                      field("nom_calib"),
                                      field("nb_calib"),
                                      master("flat"),
                                      whole_count(cible_dict.find("nb_flat")),
                                      master("dark"),
                                      whole_count(cible_dict.find("nb_dark")),
                                      master("offset"),
                                      whole_count(cible_dict.find("nb_offset")),
                                      ConfigValue::text("None")};
    // The entry's key is the object name's text, which is empty when nom_obj is unset. Assigning a
    // new map replaces every earlier entry.
    const QString name = field_text(field("nom_obj"));
    dic_obs = ConfigValue::map({{name.toStdString(), ConfigValue::list(std::move(entry))}});
}

bool PanelModel::intf_check_conf_before_run(const GuidedPanel& panel, bool star_selected) const {
    // For HR processing, a calib_file that is present but empty refuses the run. A missing
    // calib_file passes this check.
    if (panel.page == 3) {
        const ConfigValue* reference = conf_dicts[ConfDicts::panel_dict].find("calib_file");
        if (reference != nullptr && field_text(*reference).isEmpty()) {
            print_text(tr("fichier de référence vide"));
            return true;
        }
    }
    // Only processing panels with an extended source go on to the binning checks.
    if (!panel.processing() || star_selected) return false;
    const ConfigValue& binning = conf_dicts[ConfDicts::binning_dict];
    const ConfigValue* bin_size = binning.find("bin_size");
    if (bin_size == nullptr) {
        print_text(tr("Paramètres de binning absents"));
        return true;
    }
    // Zones the observer has not set are zeros; a missing posy or sky is not set either.
    const ConfigValue* sky = binning.find("sky");
    // The first element of sky stands for the sky zones. A sky that is not a list, or is an empty
    // list, gives null, which is_zero treats as not set. For example, sky [0, 10, 20] refuses the
    // run.
    const ConfigValue* first_sky =
        sky && sky->is_list() && !sky->items().empty() ? &sky->items().front() : nullptr;
    if (is_zero(bin_size) || is_zero(binning.find("posy")) || is_zero(first_sky)) {
        print_text(tr("valeurs de binning non correctes"));
        return true;
    }
    return false;
}

QString PanelModel::working_path() const {
    const ConfigValue* directory = conf_dicts[ConfDicts::obs_file_dict].find("working_path");
    // field_text also turns a non-text working_path into its shown text.
    return directory ? field_text(*directory) : QString();
}

QString PanelModel::observation_path() const {
    // QDir::separator() is the native separator. With no target, intf_obs_file is empty and the
    // path ends in "/.yaml".
    return working_path() + QDir::separator() + intf_obs_file + ".yaml";
}

QString intf_conf_file_update(const QString& path, const QString& key, const ConfigValue& value) {
    QFile file(path);
    // A file that cannot be opened returns the open error and leaves the file untouched. A YAML
    // error returns its message before anything is written.
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    ConfigValue map;
    try {
        map = parse_yaml11(QString::fromUtf8(file.readAll()));
    } catch (const korvane::YamlError& error) {
        return QString::fromStdString(error.what());
    }
    file.close();
    // A document that is not a map is replaced by an empty map, so only the new key is written
    // back.
    if (!map.is_map()) map = ConfigValue::map({});
    map.set(key.toStdString(), value);
    std::vector<ConfigValue::Entry> entries = map.entries();
    // The sort is stable and compares keys only, so the map is written back in key-name order.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const ConfigValue::Entry& a, const ConfigValue::Entry& b) { return a.first < b.first; });
    return write_file_atomically(path, yaml_bytes(ConfigValue::map(std::move(entries))));
}
