/*
 * Copies the two postfixes and the file separator between the shared NamingRules and the form:
 * set_config fills the form and store_config writes it back.
 */
#include "editor/boxes/reglenom_box.h"

#include <QComboBox>
#include <QLineEdit>

#include "editor/common/form_widget.h"
#include "editor/common/naming_rules.h"
#include "editor/common/paths.h"

REGLENOM_box::REGLENOM_box(QWidget* owner, NamingRules& rules)
    : BoxBase(resource_path("regle_nom.ui"), owner),
      rules_(rules),
      img_postfix_text_(form_widget<QLineEdit>(ui, "img_postfix_text")),
      calib_postfix_text_(form_widget<QLineEdit>(ui, "calib_postfix_text")),
      sep_combo_(form_widget<QComboBox>(ui, "sep_combo")) {
    setWindowTitle(tr("Règles nommage fichiers"));
}

void REGLENOM_box::set_config() {
    img_postfix_text_->setText(rules_.postfix_img);
    calib_postfix_text_->setText(rules_.postfix_cal);
    // findText returns -1 for a separator that no item shows, and the combo's current choice is
    // then left unchanged.
    const int separator = sep_combo_->findText(rules_.file_sep);
    if (separator >= 0) sep_combo_->setCurrentIndex(separator);
}

void REGLENOM_box::store_config() {
    rules_.postfix_img = img_postfix_text_->text();
    rules_.postfix_cal = calib_postfix_text_->text();
    // The shown combo text goes through separator_value before it is stored as the separator.
    rules_.file_sep = separator_value(sep_combo_->currentText());
}
