// The observation file editor of the advanced interface: one list of object names and, in step
// with it, comma-separated lists of image and calibration base names, counts, transmission
// profiles and flat shifts, with one set of master files shared by all objects.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "editor/common/paths.h"
#include "editor/common/print_text.h"
#include "editor/common/user_files.h"
#include "editor/common/value_text.h"
#include "editor/common/yaml_file.h"
#include "editor/editors/conf_editor.h"
#include "editor/editors/image_series.h"
#include "editor/shell/main_wnd_UI.h"
#include "engine/configuration.h"
#include "engine/file_names.h"

namespace {

using korvane::ConfigValue;

// The form field of each position of an observation entry.
const std::array<const char*, 13> kEntryFields = {
    "nom_objet_text", "nom_image_text", "nb_image_text",  "nom_calib_text", "nb_calib_text",
    "flat_text",      "nb_flat_text",   "dark_text",      "nb_dark_text",   "offset_text",
    "nb_offset_text", "trans_atm_text", "flat_shift_text"};

// The per-object fields that clearing and the night list empty.
const std::array<const char*, 7> kPerObjectFields = {"nom_objet_text", "nom_image_text", "nom_calib_text",
                                                     "nb_image_text",  "nb_calib_text",  "trans_atm_text",
                                                     "flat_shift_text"};

QString value_text(const ConfigValue& value) {
    if (const std::optional<QString> scalar = scalar_field_text(value)) return *scalar;
    return QString::fromStdString(yaml_bytes(value).trimmed().toStdString());
}

QStringList trimmed_items(const QString& field) {
    QStringList items;
    for (const QString& item : field.split(',')) items << item.trimmed();
    return items;
}

// Names of a field: trimmed, inner blanks replaced by the separator.
QStringList name_items(const QString& field, const QString& separator) {
    QStringList names;
    for (QString name : trimmed_items(field)) names << name.replace(' ', separator);
    return names;
}

std::vector<std::optional<int>> count_items(const QString& field) {
    std::vector<std::optional<int>> counts;
    for (const QString& item : trimmed_items(field)) {
        bool whole = false;
        const int count = item.toInt(&whole);
        counts.push_back(whole ? std::optional<int>(count) : std::nullopt);
    }
    return counts;
}

std::optional<int> whole_number(const QString& text) {
    bool whole = false;
    const int value = text.trimmed().toInt(&whole);
    return whole ? std::optional<int>(value) : std::nullopt;
}

QStringList repeated(const QString& text, qsizetype count) {
    QStringList items;
    for (qsizetype i = 0; i < count; ++i) items << text;
    return items;
}

// An unreadable value while building the entries.
struct NoData {};

template <class T>
const T& element(const std::vector<T>& list, qsizetype k) {
    if (k >= static_cast<qsizetype>(list.size())) throw NoData{};
    return list[static_cast<std::size_t>(k)];
}

const QString& element(const QStringList& list, qsizetype k) {
    if (k >= list.size()) throw NoData{};
    return list[k];
}

ConfigValue count_value(const std::optional<int>& count) {
    if (!count) throw NoData{};
    return ConfigValue::integer(*count);
}

ConfigValue text_value(const QString& text) { return ConfigValue::text(text.toStdString()); }

}  // namespace

void main_wnd_UI::setup_obs_editor() {
    widget<QLineEdit>("obs_filename_text")->setStyleSheet("");
    connect(widget<QPushButton>("obs_set_dir"), &QPushButton::clicked, this,
            &main_wnd_UI::obs_set_dir_clicked);
    connect(widget<QPushButton>("obs_dirlist_btn"), &QPushButton::clicked, this,
            &main_wnd_UI::obs_dirlist_clicked);
    connect(widget<QListWidget>("obs_list"), &QListWidget::itemClicked, this, &main_wnd_UI::obs_file_clicked);
    connect(widget<QLineEdit>("obs_filename_text"), &QLineEdit::textChanged, this,
            &main_wnd_UI::obs_filename_changed);
    connect(widget<QPushButton>("obs_save_btn"), &QPushButton::clicked, this, &main_wnd_UI::obs_save_clicked);
    connect(widget<QPushButton>("obs_autofill_btn"), &QPushButton::clicked, this,
            &main_wnd_UI::obs_autofill_clicked);
    connect(widget<QPushButton>("obs_clear_btn"), &QPushButton::clicked, this,
            &main_wnd_UI::obs_clear_clicked);
    connect(widget<QPushButton>("obs_nuit_btn"), &QPushButton::clicked, this, &main_wnd_UI::obs_nuit_clicked);
    QStringList fields(kEntryFields.begin(), kEntryFields.end());
    fields << "image_postfix_text"
           << "calib_postfix_text"
           << "calib_prefix_text";
    for (const QString& field : fields)
        connect(widget<QLineEdit>(field), &QLineEdit::textChanged, this, &main_wnd_UI::obs_fields_changed);
}

void main_wnd_UI::obs_fields_changed() {
    widget<QLineEdit>("obs_filename_text")->setStyleSheet("color: red");
}

void main_wnd_UI::obs_filename_changed() { widget<QLineEdit>("obs_filename_text")->setStyleSheet(""); }

QStringList main_wnd_UI::get_nb_image(const QStringList& names) {
    const QString directory = widget<QLabel>("obs_dir_label")->text();
    const QString postfix = widget<QLineEdit>("image_postfix_text")->text();
    QStringList counts;
    for (const QString& name : names) counts << QString::number(get_nb_image2(name, directory, postfix));
    return counts;
}

void main_wnd_UI::obs_set_dir_clicked() {
    const QString directory =
        QFileDialog::getExistingDirectory(ui, tr("Sélection répertoire"), state.obs_file_dir);
    if (!directory.isEmpty()) obs_set_directory(directory);
}

void main_wnd_UI::obs_set_directory(const QString& directory) {
    widget<QLabel>("obs_dir_label")->setText(directory);
    state.obs_file_dir = directory;
    state.spc_file_dir = directory;
    auto* list = widget<QListWidget>("obs_list");
    list->clear();
    for (const QString& name :
         QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (name.contains(".yaml", Qt::CaseInsensitive) && !name.startsWith('_')) list->addItem(name);
}

void main_wnd_UI::obs_dirlist_clicked() {
    if (obs_fits_window && obs_fits_window->isVisible()) {
        obs_fits_window->close();
        return;
    }
    if (state.obs_file_dir.isEmpty()) return;
    QStringList names;
    for (const QString& name : QDir(state.obs_file_dir).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted))
        if (name.endsWith(".fits", Qt::CaseInsensitive)) names << name;
    auto* window = new QWidget(ui, Qt::Window | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(tr("Fichiers FITS"));
    window->resize(250, 300);
    auto* view = new QPlainTextEdit(names.join('\n'), window);
    view->setReadOnly(true);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->show();
    obs_fits_window = window;
}

void main_wnd_UI::obs_file_clicked(QListWidgetItem* item) {
    auto* name = widget<QLineEdit>("obs_filename_text");
    name->setText(short_filename(item->text()));
    const QString path = widget<QLabel>("obs_dir_label")->text() + QDir::separator() + item->text();
    dic_obs = read_obs_file(path);
    fill_obs_ui(decode_dic_obs(dic_obs));
    name->setStyleSheet("");
}

ConfigValue main_wnd_UI::read_obs_file(const QString& path) {
    QFile file(path);
    try {
        if (!file.open(QIODevice::ReadOnly)) throw korvane::YamlError(file.errorString().toStdString());
        ConfigValue entries = parse_yaml11(decode_utf8_or_latin1(file.readAll()));
        if (!entries.is_map()) throw korvane::YamlError("not a map");
        return entries;
    } catch (const korvane::YamlError&) {
        print_text(tr("Erreur de lecture du fichier d'observations : ") + path);
        return ConfigValue::map({});
    }
}

QStringList main_wnd_UI::decode_dic_obs(const ConfigValue& entries) {
    QStringList texts = repeated("", 13);
    std::vector<const ConfigValue*> taken;
    if (entries.is_map())
        for (const auto& entry : entries.entries()) taken.push_back(&entry.second);
    if (state.interface_std && taken.size() > 1) taken.resize(1);
    // An entry's value at a position; a 12-value entry has flat shift 0.
    const auto value_at = [](const ConfigValue* entry, std::size_t position) {
        if (!entry->is_list() || entry->items().size() < 12) throw NoData{};
        return position < entry->items().size() ? value_text(entry->items()[position]) : QString("0");
    };
    try {
        if (!entries.is_map()) throw NoData{};
        for (std::size_t position = 0; position < 13; ++position) {
            const bool shared = position >= 5 && position <= 10;  // master names and counts
            if (shared && taken.empty()) throw NoData{};
            QStringList values;
            for (const ConfigValue* entry : taken) {
                values << value_at(entry, position);
                if (shared) break;
            }
            texts[static_cast<qsizetype>(position)] = values.join(", ");
        }
    } catch (const NoData&) {
        print_text(tr("Erreur de décodage du fichier observations"));
    }
    return texts;
}

void main_wnd_UI::fill_obs_ui(const QStringList& texts) {
    for (std::size_t position = 0; position < kEntryFields.size(); ++position)
        widget<QLineEdit>(kEntryFields[position])->setText(texts.value(static_cast<qsizetype>(position)));
}

void main_wnd_UI::build_dict_obs() {
    const auto field = [this](const char* name) { return widget<QLineEdit>(name)->text(); };
    const QStringList objects = trimmed_items(field("nom_objet_text"));
    const QString separator =
        state.filename_separator_list.value(widget<QComboBox>("image_sep_combo")->currentIndex());
    const auto count = static_cast<qsizetype>(objects.size());

    for (const char* master : {"offset_text", "dark_text", "flat_text", "trans_atm_text"})
        if (field(master) == "none") widget<QLineEdit>(master)->setText("None");

    const QStringList images = name_items(field("nom_image_text"), separator);
    const QStringList calibrations = name_items(field("nom_calib_text"), separator);
    const QStringList transmissions = field("trans_atm_text").isEmpty()
                                          ? repeated("None", count)
                                          : name_items(field("trans_atm_text"), separator);
    const auto image_counts = count_items(field("nb_image_text"));
    const auto calibration_counts = count_items(field("nb_calib_text"));
    const auto shifts = field("flat_shift_text").isEmpty()
                            ? std::vector<std::optional<int>>(static_cast<std::size_t>(count), 0)
                            : count_items(field("flat_shift_text"));

    const std::array<std::pair<qsizetype, QString>, 6> lengths = {{
        {images.size(), tr("Erreur nombre d'élements dans la liste image")},
        {calibrations.size(), tr("Erreur nombre d'élements dans la liste image de calibration")},
        {static_cast<qsizetype>(image_counts.size()),
         tr("Erreur nombre d'élements dans la liste nombre image")},
        {static_cast<qsizetype>(calibration_counts.size()),
         tr("Erreur nombre d'élements dans la liste nombre image de calibration")},
        {transmissions.size(), tr("Erreur nombre d'élements dans la liste fichier trans atm")},
        {static_cast<qsizetype>(shifts.size()),
         tr("Erreur nombre d'élements dans la liste décalage des flat")},
    }};
    for (const auto& [length, message] : lengths)
        if (length != count) print_text(message);

    std::vector<ConfigValue::Entry> entries =
        dic_obs.is_map() ? dic_obs.entries() : std::vector<ConfigValue::Entry>{};
    try {
        for (qsizetype k = 0; k < objects.size(); ++k) {
            const QString& object = objects[k];
            std::vector<ConfigValue> values = {
                text_value(object),
                text_value(element(images, k)),
                count_value(element(image_counts, k)),
                text_value(element(calibrations, k)),
                count_value(element(calibration_counts, k)),
                text_value(field("flat_text")),
                count_value(whole_number(field("nb_flat_text"))),
                text_value(field("dark_text")),
                count_value(whole_number(field("nb_dark_text"))),
                text_value(field("offset_text")),
                count_value(whole_number(field("nb_offset_text"))),
                text_value(element(transmissions, k)),
                count_value(element(shifts, k)),
            };
            const std::string key = object.toStdString();
            ConfigValue entry = ConfigValue::list(std::move(values));
            auto same =
                std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
            if (same != entries.end())
                same->second = std::move(entry);
            else
                entries.emplace_back(key, std::move(entry));
        }
    } catch (const NoData&) {
        print_text(tr("Pas de données à sauver..."));
    }
    dic_obs = ConfigValue::map(std::move(entries));
}

void main_wnd_UI::obs_save_clicked() {
    auto* name_field = widget<QLineEdit>("obs_filename_text");
    const QString name = name_field->text();
    if (name.isEmpty()) return;
    if (korvane::has_directory_part(name.toStdString())) {
        print_text(tr("Nom de fichier d'observations invalide : ") + name);
        return;
    }
    print_text(tr("Fichier observation enregistré : ") + name);
    const QString directory = widget<QLabel>("obs_dir_label")->text();
    conf_editor->update_conf_file("working_path: ", directory);
    conf_editor->update_conf_file("batch_name: ", name);
    auto* list = widget<QListWidget>("obs_list");
    if (list->findItems(name + ".yaml", Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        list->addItem(name + ".yaml");
    dic_obs = ConfigValue::map({});
    build_dict_obs();
    name_field->setStyleSheet("");
    if (dic_obs.entries().empty()) return;
    const QString path = directory + QDir::separator() + name + ".yaml";
    if (!save_user_file(ui, path, yaml_bytes(dic_obs))) name_field->setStyleSheet("color: red");
}

void main_wnd_UI::obs_clear_clicked() {
    for (const char* field : kPerObjectFields) widget<QLineEdit>(field)->clear();
}

void main_wnd_UI::obs_autofill_clicked() {
    const auto field = [this](const char* name) { return widget<QLineEdit>(name); };
    const QString postfix = field("image_postfix_text")->text();
    const QString separator =
        state.filename_separator_list.value(widget<QComboBox>("image_sep_combo")->currentIndex());
    QStringList images;
    QStringList calibrations;
    for (QString object : trimmed_items(field("nom_objet_text")->text())) {
        const QString generic = object.replace(' ', separator);
        images << generic + postfix;
        calibrations << field("calib_prefix_text")->text() + generic + field("calib_postfix_text")->text();
    }
    field("nom_image_text")->setText(images.join(", "));
    field("nom_calib_text")->setText(calibrations.join(", "));
    field("nb_image_text")->setText(get_nb_image(images).join(", "));
    field("nb_calib_text")->setText(get_nb_image(calibrations).join(", "));

    const QString directory = widget<QLabel>("obs_dir_label")->text();
    for (const auto& [name_field, count_field] :
         {std::pair{"offset_text", "nb_offset_text"}, std::pair{"dark_text", "nb_dark_text"},
          std::pair{"flat_text", "nb_flat_text"}}) {
        QString name = field(name_field)->text();
        int count = get_nb_image2(name, directory, postfix);
        if (!name.endsWith(postfix) && count == 1) count = 0;  // one master file
        if (count == -1) name = "None";
        field(name_field)->setText(name);
        field(count_field)->setText(QString::number(count));
    }
    const auto objects = static_cast<qsizetype>(images.size());
    field("trans_atm_text")->setText(repeated("None", objects).join(", "));
    field("flat_shift_text")->setText(repeated("0", objects).join(", "));
}

void main_wnd_UI::obs_nuit_clicked() {
    const QString directory = widget<QLabel>("obs_dir_label")->text();
    if (directory.isEmpty()) return;
    const QString postfix = widget<QLineEdit>("image_postfix_text")->text();
    const QString calib_postfix = widget<QLineEdit>("calib_postfix_text")->text();
    QStringList objects;
    for (const QString& name :
         QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (!calib_postfix.isEmpty() && name.contains(calib_postfix + "1.fits")) continue;
        if (name.contains(postfix + "1.fits", Qt::CaseInsensitive))
            objects << name.left(name.indexOf(postfix, 0, Qt::CaseInsensitive));
    }
    obs_clear_clicked();
    widget<QLineEdit>("nom_objet_text")->setText(objects.join(','));
}
