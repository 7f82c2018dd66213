/*
 * Edits the offset, dark and flat masters of the panel target through a working copy, values, that
 * the fields display. set_config copies the target's six keys into the copy. The count buttons
 * write image counts into the copy and the fields. store_config checks every count field before
 * copying all six keys back into the target. The target, held by reference, changes only in
 * set_config (for absent names) and store_config.
 */
#include "editor/boxes/dof_box.h"

#include <QLineEdit>
#include <QPushButton>

#include "editor/boxes/box_values.h"
#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"
#include "editor/common/image_series.h"
#include "editor/common/naming_rules.h"
#include "editor/common/paths.h"
#include "editor/common/print_text.h"
#include "editor/common/value_text.h"

using korvane::ConfigValue;

namespace {
// Marks a master without a file; an empty name field is stored as this text.
const char* const kNone = "None";

// Empty names and -1 counts mark values never filled, so -1 stays distinct from a counted 0.
ConfigValue start_values() {
    return ConfigValue::map({{"offset", ConfigValue::text("")},
                             {"nb_offset", ConfigValue::integer(-1)},
                             {"dark", ConfigValue::text("")},
                             {"nb_dark", ConfigValue::integer(-1)},
                             {"flat", ConfigValue::text("")},
                             {"nb_flat", ConfigValue::integer(-1)}});
}

QString name_of(const QLineEdit* field) {
    const QString text = field->text();
    return text.isEmpty() || text == kNone ? QString(kNone) : text;
}
}  // namespace

DOF_box::DOF_box(QWidget* owner, ConfigValue& target, const EditorState& state, const NamingRules& rules)
    : BoxBase(resource_path("dof.ui"), owner),
      values(start_values()),
      target_(target),
      state_(state),
      rules_(rules),
      offset_{"offset", "nb_offset", form_widget<QLineEdit>(ui, "offset_text"),
              form_widget<QLineEdit>(ui, "offset_nb_text")},
      dark_{"dark", "nb_dark", form_widget<QLineEdit>(ui, "dark_text"),
            form_widget<QLineEdit>(ui, "dark_nb_text")},
      flat_{"flat", "nb_flat", form_widget<QLineEdit>(ui, "flat_text"),
            form_widget<QLineEdit>(ui, "flat_nb_text")} {
    setWindowTitle(tr("DOF"));
    connect(form_widget<QPushButton>(ui, "nb_offset_btn"), &QPushButton::clicked, this, &DOF_box::nb_offset);
    connect(form_widget<QPushButton>(ui, "nb_dark_btn"), &QPushButton::clicked, this, &DOF_box::nb_dark);
    connect(form_widget<QPushButton>(ui, "nb_flat_btn"), &QPushButton::clicked, this, &DOF_box::nb_flat);
    // Before a target fills it the box shows its start values, so that what is typed and
    // counted in it can be stored.
    show_values();
}

void DOF_box::show_values() {
    for (const Master* master : {&offset_, &dark_, &flat_}) {
        master->name->setText(scalar_text(values.find(master->name_key)));
        master->count->setText(scalar_text(values.find(master->count_key)));
    }
}

void DOF_box::setWorkingDir(const QString& directory) { working_dir_ = directory; }

void DOF_box::set_config() {
    for (const Master* master : {&offset_, &dark_, &flat_}) {
        // Only keys present in the target overwrite the copy. A count that the target lacks keeps
        // the last one the box counted or stored.
        for (const char* key : {master->name_key, master->count_key})
            if (const ConfigValue* value = target_.find(key)) values.set(key, *value);
        // An absent name is written as None into both the copy and the target, so set_config
        // itself can change the target.
        if (target_.find(master->name_key) == nullptr) {
            values.set(master->name_key, ConfigValue::text(kNone));
            target_.set(master->name_key, ConfigValue::text(kNone));
        }
    }
    show_values();
}

void DOF_box::store_config() {
    // Works on a copy, so a bad flat count leaves values and the target untouched even after
    // offset and dark were converted.
    ConfigValue stored = values;
    for (const Master* master : {&offset_, &dark_, &flat_}) {
        const std::optional<int> count = whole_number(master->count->text());
        if (!count) return;
        stored.set(master->name_key, ConfigValue::text(name_of(master->name).toStdString()));
        stored.set(master->count_key, ConfigValue::integer(*count));
    }
    values = stored;
    // Copied entry by entry, so keys of the target outside these six stay as they are.
    for (const auto& [key, value] : values.entries()) target_.set(key, value);
}

void DOF_box::count(const Master& master) {
    // The observation directory is re-read from the editor state on each count, so a directory
    // chosen after the box was built is used.
    setWorkingDir(state_.obs_file_dir);
    if (working_dir_.isEmpty()) {
        print_text("pas de repertoire");
        return;
    }
    const QString name = master.name->text();
    int images = get_nb_image2(name, working_dir_, rules_.postfix_img);
    if (images == 1 && name.startsWith('_')) images = 0;
    // The count goes into values at once, so it survives a later set_config whose target lacks the
    // count key.
    values.set(master.count_key, ConfigValue::integer(images));
    master.count->setText(QString::number(images));
}

void DOF_box::nb_offset() { count(offset_); }
void DOF_box::nb_dark() { count(dark_); }
void DOF_box::nb_flat() { count(flat_); }
