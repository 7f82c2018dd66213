// The naming-rule box of the guided interface: the image postfix, the calibration postfix and
// the separator that replaces the blanks of object names in file names.
#pragma once

#include "editor/boxes/box_base.h"

struct NamingRules;
class QComboBox;
class QLineEdit;

class REGLENOM_box : public BoxBase {
    Q_OBJECT
public:
    // rules: the guided interface's naming rules, filled from and written back.
    REGLENOM_box(QWidget* owner, NamingRules& rules);

    // The separator choice is left as it was for a separator that no item shows (the empty one).
    void set_config();
    void store_config() override;

private:
    NamingRules& rules_;
    QLineEdit* img_postfix_text_;
    QLineEdit* calib_postfix_text_;
    QComboBox* sep_combo_;
};
