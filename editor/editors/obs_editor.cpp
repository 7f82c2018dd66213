/*
 * Keeps the form's thirteen entry fields in step with dic_obs_, a map from object name to a
 * 13-value list in Position order. Clicking a file in the list runs read_obs_file, decode_dic_obs
 * and fill_obs_ui. Saving empties dic_obs_, rebuilds it from the fields in build_dict_obs and
 * writes it as YAML, after pointing the configuration at it. An edit to any entry, postfix or
 * prefix field turns the file name red; clicking a file, saving or typing the name clears that.
 * Autofill and the night list fill the fields from the file names and counts of the observation
 * directory.
 */
#include "editor/editors/obs_editor.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"
#include "editor/common/image_series.h"
#include "editor/common/paths.h"
#include "editor/common/print_text.h"
#include "editor/common/user_files.h"
#include "editor/common/value_text.h"
#include "editor/common/yaml_file.h"
#include "editor/editors/conf_editor.h"
#include "engine/configuration.h"
#include "engine/file_names.h"

namespace {

using korvane::ConfigValue;

// The form field of each position of an observation entry.
const std::array<const char*, ObsEditor::kPositions> kEntryFields = {
    "nom_objet_text", "nom_image_text", "nb_image_text",  "nom_calib_text", "nb_calib_text",
    "flat_text",      "nb_flat_text",   "dark_text",      "nb_dark_text",   "offset_text",
    "nb_offset_text", "trans_atm_text", "flat_shift_text"};

// The per-object fields that clearing and the night list empty.
const std::array<ObsEditor::Position, 7> kPerObjectFields = {
    ObsEditor::kObject,           ObsEditor::kImage,        ObsEditor::kCalibration, ObsEditor::kImageCount,
    ObsEditor::kCalibrationCount, ObsEditor::kTransmission, ObsEditor::kFlatShift};

// Scalars keep their form text; lists and maps fall back to their YAML text, trimmed of
// surrounding blanks and newlines.
QString value_text(const ConfigValue& value) {
    if (const std::optional<QString> scalar = scalar_field_text(value)) return *scalar;
    return QString::fromStdString(yaml_bytes(value).trimmed().toStdString());
}

// An empty field yields one empty item, not none, so an empty object field still counts as one
// object.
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

// Items that are not whole numbers stay in the list as nullopt, which keeps the positions aligned;
// count_value turns them into NoData only when they are used. Example: "3, x, 5" gives 3, nullopt,
// 5.
std::vector<std::optional<int>> count_items(const QString& field) {
    std::vector<std::optional<int>> counts;
    for (const QString& item : trimmed_items(field)) {
        bool whole = false;
        const int count = item.toInt(&whole);
        counts.push_back(whole ? std::optional<int>(count) : std::nullopt);
    }
    return counts;
}

QStringList repeated(const QString& text, qsizetype count) {
    QStringList items;
    for (qsizetype i = 0; i < count; ++i) items << text;
    return items;
}

// An unreadable value while building the entries.
struct NoData {};

// Bounds-checked access for the per-object lists: a list shorter than the object list throws
// NoData at the first missing index instead of reading past its end.
template <class T>
const T& element(const std::vector<T>& list, qsizetype k) {
    if (k >= static_cast<qsizetype>(list.size())) throw NoData{};
    return list[static_cast<std::size_t>(k)];
}

const QString& element(const QStringList& list, qsizetype k) {
    if (k >= list.size()) throw NoData{};
    return list[k];
}

// A count that did not read as a whole number aborts the build through NoData.
ConfigValue count_value(const std::optional<int>& count) {
    if (!count) throw NoData{};
    return ConfigValue::integer(*count);
}

ConfigValue text_value(const QString& text) { return ConfigValue::text(text.toStdString()); }

}  // namespace

ObsEditor::ObsEditor(QMainWindow* form, EditorState& state, ConfEditor& conf_editor, QObject* parent)
    : QObject(parent),
      form_(form),
      state_(state),
      conf_editor_(conf_editor),
      obs_dir_label_(form_widget<QLabel>(form, "obs_dir_label")),
      obs_list_(form_widget<QListWidget>(form, "obs_list")),
      obs_filename_text_(form_widget<QLineEdit>(form, "obs_filename_text")),
      entry_fields_(),
      image_postfix_text_(form_widget<QLineEdit>(form, "image_postfix_text")),
      calib_postfix_text_(form_widget<QLineEdit>(form, "calib_postfix_text")),
      calib_prefix_text_(form_widget<QLineEdit>(form, "calib_prefix_text")),
      image_sep_combo_(form_widget<QComboBox>(form, "image_sep_combo")) {
    // kEntryFields is indexed by Position, so its names must stay in the enum's order.
    for (std::size_t position = 0; position < kEntryFields.size(); ++position)
        entry_fields_[position] = form_widget<QLineEdit>(form, kEntryFields[position]);
    obs_filename_text_->setStyleSheet("");
    wire();
}

void ObsEditor::wire() {
    const auto button = [this](const char* name) { return form_widget<QPushButton>(form_, name); };
    connect(button("obs_set_dir"), &QPushButton::clicked, this, &ObsEditor::obs_set_dir_clicked);
    connect(button("obs_dirlist_btn"), &QPushButton::clicked, this, &ObsEditor::obs_dirlist_clicked);
    connect(obs_list_, &QListWidget::itemClicked, this, &ObsEditor::obs_file_clicked);
    connect(obs_filename_text_, &QLineEdit::textChanged, this, &ObsEditor::obs_filename_changed);
    connect(button("obs_save_btn"), &QPushButton::clicked, this, &ObsEditor::obs_save_clicked);
    connect(button("obs_autofill_btn"), &QPushButton::clicked, this, &ObsEditor::obs_autofill_clicked);
    connect(button("obs_clear_btn"), &QPushButton::clicked, this, &ObsEditor::obs_clear_clicked);
    connect(button("obs_nuit_btn"), &QPushButton::clicked, this, &ObsEditor::obs_nuit_clicked);
    // The postfix and prefix fields also mark the name red, since they feed autofill.
    std::vector<QLineEdit*> fields(entry_fields_.begin(), entry_fields_.end());
    fields.insert(fields.end(), {image_postfix_text_, calib_postfix_text_, calib_prefix_text_});
    for (QLineEdit* edited : fields)
        connect(edited, &QLineEdit::textChanged, this, &ObsEditor::obs_fields_changed);
}

// QStringList::value gives an empty separator when the combo index has no entry in
// filename_separator_list, for example -1 with nothing selected.
QString ObsEditor::separator() const {
    return state_.filename_separator_list.value(image_sep_combo_->currentIndex());
}

void ObsEditor::obs_fields_changed() { obs_filename_text_->setStyleSheet("color: red"); }

void ObsEditor::obs_filename_changed() { obs_filename_text_->setStyleSheet(""); }

QStringList ObsEditor::get_nb_image(const QStringList& names) {
    const QString directory = obs_dir_label_->text();
    const QString postfix = image_postfix_text_->text();
    QStringList counts;
    for (const QString& name : names) counts << QString::number(get_nb_image2(name, directory, postfix));
    return counts;
}

void ObsEditor::obs_set_dir_clicked() {
    const QString directory =
        QFileDialog::getExistingDirectory(form_, tr("Sélection répertoire"), state_.obs_file_dir);
    // A cancelled dialog returns an empty path and leaves the directory as it was.
    if (!directory.isEmpty()) obs_set_directory(directory);
}

// The observation and spectrum directories both follow the choice. The list shows every entry,
// directories included, whose name contains ".yaml" in any case and does not begin with "_", in
// directory order.
void ObsEditor::obs_set_directory(const QString& directory) {
    obs_dir_label_->setText(directory);
    state_.obs_file_dir = directory;
    state_.spc_file_dir = directory;
    obs_list_->clear();
    for (const QString& name :
         QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (name.contains(".yaml", Qt::CaseInsensitive) && !name.startsWith('_')) obs_list_->addItem(name);
}

void ObsEditor::obs_dirlist_clicked() {
    // The button toggles: an open window is closed and nothing is rebuilt. QPointer turns null
    // once WA_DeleteOnClose has destroyed the window.
    if (obs_fits_window_ && obs_fits_window_->isVisible()) {
        obs_fits_window_->close();
        return;
    }
    // Without an observation directory no window opens.
    if (state_.obs_file_dir.isEmpty()) return;
    QStringList names;
    for (const QString& name :
         QDir(state_.obs_file_dir).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted))
        if (name.endsWith(".fits", Qt::CaseInsensitive)) names << name;
    // A top-level window parented to the form and deleted on close; its list is a snapshot of the
    // .fits names taken at this moment.
    auto* window = new QWidget(form_, Qt::Window | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(tr("Fichiers FITS"));
    window->resize(250, 300);
    auto* view = new QPlainTextEdit(names.join('\n'), window);
    view->setReadOnly(true);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->show();
    obs_fits_window_ = window;
}

void ObsEditor::obs_file_clicked(QListWidgetItem* item) {
    obs_filename_text_->setText(short_filename(item->text()));
    open_obs_file(obs_dir_label_->text() + QDir::separator() + item->text());
    // Reset last: filling the entry fields fires obs_fields_changed, which would otherwise leave
    // the name red.
    obs_filename_text_->setStyleSheet("");
}

bool ObsEditor::open_obs_file(const QString& path) {
    // read_obs_file returns a map in every case, empty after any read or parse failure, so
    // dic_obs_ stays a map.
    dic_obs_ = read_obs_file(path);
    fill_obs_ui(decode_dic_obs(dic_obs_));
    return !dic_obs_.entries().empty();
}

ConfigValue ObsEditor::read_obs_file(const QString& path) {
    QFile file(path);
    try {
        // Open failures are raised as YamlError so the one handler covers them, and a document
        // that is not a map counts as a failure too.
        if (!file.open(QIODevice::ReadOnly)) throw korvane::YamlError(file.errorString().toStdString());
        ConfigValue entries = parse_yaml11(decode_utf8_or_latin1(file.readAll()));
        if (!entries.is_map()) throw korvane::YamlError("not a map");
        return entries;
    } catch (const korvane::YamlError&) {
        print_text(tr("Erreur de lecture du fichier d'observations : ") + path);
        return ConfigValue::map({});
    }
}

QStringList ObsEditor::decode_dic_obs(const ConfigValue& entries) {
    // Thirteen empty texts; positions not reached before a decode error stay empty.
    QStringList texts = repeated("", 13);
    std::vector<const ConfigValue*> taken;
    if (entries.is_map())
        for (const auto& entry : entries.entries()) taken.push_back(&entry.second);
    // The guided interface shows only the first entry of a file that has several.
    if (state_.interface_std && taken.size() > 1) taken.resize(1);
    // An entry's value at a position; a 12-value entry has flat shift 0.
    const auto value_at = [](const ConfigValue* entry, std::size_t position) {
        // An entry must be a list of at least 12 values; a shorter list or a non-list aborts the
        // decode.
        if (!entry->is_list() || entry->items().size() < 12) throw NoData{};
        return position < entry->items().size() ? value_text(entry->items()[position]) : QString("0");
    };
    try {
        if (!entries.is_map()) throw NoData{};
        for (std::size_t position = 0; position < 13; ++position) {
            // Positions 5 to 10 are the master files and counts shared by all objects, so only the
            // first entry's value is shown there; the other positions join every entry's value.
            // Example: entries A with 3 images and B with 5 give "3, 5" at kImageCount, but A's
            // flat alone.
            const bool shared = position >= 5 && position <= 10;  // master names and counts
            // A map without entries reaches this at position 5 and prints the decode error, with
            // positions 0 to 4 left empty.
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

// Missing texts become empty fields.
void ObsEditor::fill_obs_ui(const QStringList& texts) {
    for (std::size_t position = 0; position < entry_fields_.size(); ++position)
        entry_fields_[position]->setText(texts.value(static_cast<qsizetype>(position)));
}

// Builds one entry per object and merges it into the current dic_obs_. An existing key is replaced
// where it stands and a new one is appended, so an object name repeated in the form keeps only its
// last values.
void ObsEditor::build_dict_obs() {
    const auto text = [this](Position position) { return field(position)->text(); };
    const QStringList objects = trimmed_items(text(kObject));
    const QString separator = this->separator();
    const auto count = static_cast<qsizetype>(objects.size());

    // Lower-case "none" master names are rewritten in the form as "None" before they are read.
    for (Position master : {kOffset, kDark, kFlat, kTransmission})
        if (text(master) == "none") field(master)->setText("None");

    const QStringList images = name_items(text(kImage), separator);
    const QStringList calibrations = name_items(text(kCalibration), separator);
    // An empty transmission or flat shift field stands for "None" or 0 for every object.
    const QStringList transmissions =
        text(kTransmission).isEmpty() ? repeated("None", count) : name_items(text(kTransmission), separator);
    const auto image_counts = count_items(text(kImageCount));
    const auto calibration_counts = count_items(text(kCalibrationCount));
    const auto shifts = text(kFlatShift).isEmpty()
                            ? std::vector<std::optional<int>>(static_cast<std::size_t>(count), 0)
                            : count_items(text(kFlatShift));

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
    // A length mismatch is only reported. A longer list is cut to the object count, and a shorter
    // one throws NoData at its first missing element.
    for (const auto& [length, message] : lengths)
        if (length != count) print_text(message);

    std::vector<ConfigValue::Entry> entries =
        dic_obs_.is_map() ? dic_obs_.entries() : std::vector<ConfigValue::Entry>{};
    try {
        for (qsizetype k = 0; k < objects.size(); ++k) {
            const QString& object = objects[k];
            // The values follow Position order, the same order decode_dic_obs reads. Master names
            // and counts come from their single fields and are repeated in every entry.
            std::vector<ConfigValue> values = {
                text_value(object),
                text_value(element(images, k)),
                count_value(element(image_counts, k)),
                text_value(element(calibrations, k)),
                count_value(element(calibration_counts, k)),
                text_value(text(kFlat)),
                count_value(whole_number(text(kFlatCount))),
                text_value(text(kDark)),
                count_value(whole_number(text(kDarkCount))),
                text_value(text(kOffset)),
                count_value(whole_number(text(kOffsetCount))),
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
        // Entries built before the failing object are kept; that object and the ones after it are
        // dropped. An empty object field fails at once, since its one empty item has an empty
        // image count.
        print_text(tr("Pas de données à sauver..."));
    }
    dic_obs_ = ConfigValue::map(std::move(entries));
}

void ObsEditor::obs_save_clicked() {
    const QString name = obs_filename_text_->text();
    if (name.isEmpty()) return;
    // A name with a directory part is refused so the file stays in the observation directory.
    if (korvane::has_directory_part(name.toStdString())) {
        print_text(tr("Nom de fichier d'observations invalide : ") + name);
        return;
    }
    print_text(tr("Fichier observation enregistré : ") + name);
    const QString directory = obs_dir_label_->text();
    // The configuration text is pointed at the observation directory and batch name before the
    // file is built.
    conf_editor_.update_conf_file("working_path: ", directory);
    conf_editor_.update_conf_file("batch_name: ", name);
    // The list gains the file's item once, even if nothing is written afterwards.
    if (obs_list_->findItems(name + ".yaml", Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        obs_list_->addItem(name + ".yaml");
    // dic_obs_ is emptied first, so the saved file holds only the form's entries, not those of the
    // file opened before.
    dic_obs_ = ConfigValue::map({});
    build_dict_obs();
    obs_filename_text_->setStyleSheet("");
    // Nothing is written when no entry could be built.
    if (dic_obs_.entries().empty()) return;
    const QString path = directory + QDir::separator() + name + ".yaml";
    if (!save_user_file(form_, path, yaml_bytes(dic_obs_))) obs_filename_text_->setStyleSheet("color: red");
}

void ObsEditor::obs_clear_clicked() {
    // Only per-object fields are emptied; master names and counts stay for the next objects.
    for (Position position : kPerObjectFields) field(position)->clear();
}

void ObsEditor::obs_autofill_clicked() {
    const QString postfix = image_postfix_text_->text();
    const QString separator = this->separator();
    QStringList images;
    QStringList calibrations;
    // Spaces in object names become the separator. The image name adds image_postfix_text, and the
    // calibration name is calib_prefix_text + name + calib_postfix_text. Example: "alf lyr" with
    // separator "_" and postfix "-" gives "alf_lyr-".
    for (QString object : trimmed_items(field(kObject)->text())) {
        const QString generic = object.replace(' ', separator);
        images << generic + postfix;
        calibrations << calib_prefix_text_->text() + generic + calib_postfix_text_->text();
    }
    field(kImage)->setText(images.join(", "));
    field(kCalibration)->setText(calibrations.join(", "));
    field(kImageCount)->setText(get_nb_image(images).join(", "));
    field(kCalibrationCount)->setText(get_nb_image(calibrations).join(", "));

    const QString directory = obs_dir_label_->text();
    for (const auto& [name_field, count_field] :
         {std::pair{kOffset, kOffsetCount}, std::pair{kDark, kDarkCount}, std::pair{kFlat, kFlatCount}}) {
        QString name = field(name_field)->text();
        int count = get_nb_image2(name, directory, postfix);
        // A master named without the image postfix that counts 1 is a single master file and shows
        // count 0; a count of -1 turns the name into "None".
        if (!name.endsWith(postfix) && count == 1) count = 0;  // one master file
        if (count == -1) name = "None";
        field(name_field)->setText(name);
        field(count_field)->setText(QString::number(count));
    }
    // One "None" transmission and one 0 shift per object keep those lists as long as the object
    // list.
    const auto objects = static_cast<qsizetype>(images.size());
    field(kTransmission)->setText(repeated("None", objects).join(", "));
    field(kFlatShift)->setText(repeated("0", objects).join(", "));
}

void ObsEditor::obs_nuit_clicked() {
    const QString directory = obs_dir_label_->text();
    if (directory.isEmpty()) return;
    const QString postfix = image_postfix_text_->text();
    const QString calib_postfix = calib_postfix_text_->text();
    QStringList objects;
    for (const QString& name :
         QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        // Names that hold the calibration postfix followed by "1.fits" are skipped, so calibration
        // series do not become objects; this test is case-sensitive, unlike the image test.
        if (!calib_postfix.isEmpty() && name.contains(calib_postfix + "1.fits")) continue;
        if (name.contains(postfix + "1.fits", Qt::CaseInsensitive))
            objects << name.left(name.indexOf(postfix, 0, Qt::CaseInsensitive));
    }
    // Clearing comes first so the new object list is not paired with stale per-object lists.
    obs_clear_clicked();
    field(kObject)->setText(objects.join(','));
}
