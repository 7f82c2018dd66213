// The master-files box of the guided panels: the offset, dark and flat masters of the panel's
// target, each a name and an image count that a button counts in the observation directory.
#pragma once

#include "editor/boxes/box_base.h"
#include "engine/config_value.h"

struct EditorState;
struct NamingRules;
class QLineEdit;

class DOF_box : public BoxBase {
    Q_OBJECT
public:
    // target: the panels' cible_dict, which set_config fills from and store_config writes; the
    // counting takes the observation directory from state and the image postfix from rules.
    DOF_box(QWidget* owner, korvane::ConfigValue& target, const EditorState& state, const NamingRules& rules);

    void set_config();
    // The six values into the target, or none of them when a count field holds no whole number.
    void store_config() override;

    // Count one master: get_nb_image2 of its name, and 0 for a single file of a name that
    // begins with "_" (a master the engine made).
    void nb_offset();
    void nb_dark();
    void nb_flat();
    void setWorkingDir(const QString& directory);

private:
    struct Master {
        const char* name_key;
        const char* count_key;
        QLineEdit* name;
        QLineEdit* count;
    };
    void count(const Master& master);
    void show_values();

    // offset, nb_offset, dark, nb_dark, flat, nb_flat as the box holds them: the fields show
    // them, and a count the target lacks keeps the box's last one.
    korvane::ConfigValue values;
    korvane::ConfigValue& target_;
    const EditorState& state_;
    const NamingRules& rules_;
    QString working_dir_;
    Master offset_, dark_, flat_;
};
