/*
 * Moves the profile parameters between the profile group and the form. set_config shows or hides
 * the kernel, response and cleaning fields and fills the ones it shows. store_config writes the
 * fields back through three helpers; each keeps the key's current value when the text cannot be
 * read, and puts in a fallback only when the key is absent. The response field is stored only
 * while its frame is shown, so set_config's hide_response flag decides whether store_config
 * touches sigma_resp.
 */
#include "editor/boxes/profile_box.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "editor/boxes/box_values.h"
#include "editor/common/form_widget.h"
#include "editor/common/paths.h"
#include "editor/common/value_text.h"
#include "toolkit/decimal_rounding.h"

using korvane::ConfigValue;

namespace {
constexpr std::int64_t kDefaultSigmaResp = 6, kDefaultKernelSize = 0;

// A real typed with a decimal point or a decimal comma.
std::optional<double> typed_real(const QString& text) { return real_number(QString(text).replace(',', '.')); }
}  // namespace

PROFILE_box::PROFILE_box(QWidget* owner, ConfigValue& profile)
    : BoxBase(resource_path("profil_data.ui"), owner),
      profile_(profile),
      kernel_text_(form_widget<QLineEdit>(ui, "kernel_text")),
      kernel_lbl_(form_widget<QLabel>(ui, "kernel_lbl")),
      frame_sigma_resp_(form_widget<QFrame>(ui, "frame_sigma_resp")),
      sig_resp_text_(form_widget<QLineEdit>(ui, "sig_resp_text")),
      sig_resp_lbl_(form_widget<QLabel>(ui, "sig_resp_lbl")),
      frame_clean_neon_(form_widget<QFrame>(ui, "frame_clean_neon")),
      clean_neon_larg_text_(form_widget<QLineEdit>(ui, "clean_neon_larg_text")),
      spectral_shift_text_(form_widget<QLineEdit>(ui, "spectral_shift_text")),
      sigma_text_(form_widget<QLineEdit>(ui, "sigma_text")),
      norm_text_(form_widget<QLineEdit>(ui, "norm_text")),
      crop_text_(form_widget<QLineEdit>(ui, "crop_text")) {
    setWindowTitle(tr("Paramètres spectre"));
}

void PROFILE_box::set_config(bool hide_response, bool hide_cleaning) {
    const ConfigValue& group = profile_;
    const ConfigValue* kernel = group.find("kernel_size");
    // The kernel field and its label appear only when the group already has kernel_size, yet
    // store_config stores kernel_size whether or not they are visible.
    kernel_text_->setVisible(kernel != nullptr);
    kernel_lbl_->setVisible(kernel != nullptr);
    if (kernel) kernel_text_->setText(scalar_text(kernel));
    for (QWidget* widget : std::initializer_list<QWidget*>{frame_sigma_resp_, sig_resp_text_, sig_resp_lbl_})
        widget->setVisible(!hide_response);
    if (!hide_response) sig_resp_text_->setText(scalar_text(group.find("sigma_resp")));
    frame_clean_neon_->setVisible(!hide_cleaning);
    if (!hide_cleaning) {
        clean_neon_larg_text_->setText(scalar_text(group.find("clean_neon")));
        spectral_shift_text_->setText(scalar_text(group.find("spectral_shift_wave")));
    }
    sigma_text_->setText(scalar_text(group.find("sigma_gauss")));
    // norm_wave and crop_wave are shown as their items joined by ", ".
    norm_text_->setText(join_values(group.find("norm_wave"), ", "));
    crop_text_->setText(join_values(group.find("crop_wave"), ", "));
    fit_to_contents();
}

// A readable text overwrites the key. An unreadable one keeps the current value, and only an
// absent key gets the fallback.
void PROFILE_box::store_whole(const char* key, const QLineEdit* field, std::int64_t fallback) {
    if (const std::optional<int> value = whole_number(field->text())) {
        profile_.set(key, ConfigValue::integer(*value));
    } else if (profile_.find(key) == nullptr) {
        profile_.set(key, ConfigValue::integer(fallback));
    }
}

void PROFILE_box::store_whole_list(const char* key, const QLineEdit* field, const ConfigValue& fallback) {
    if (const std::optional<QList<int>> values = whole_number_items(field->text())) {
        profile_.set(key, whole_list(*values));
    } else if (profile_.find(key) == nullptr) {
        profile_.set(key, fallback);
    }
}

void PROFILE_box::store_optional_real(const char* key, const QLineEdit* field) {
    // Only an exactly empty text removes the key. A text of blanks is not empty here, so it goes
    // down the reading path and, if unreadable, keeps the current value, or gets 0.0 when the key
    // is absent.
    if (field->text().isEmpty()) {
        profile_.remove(key);
    } else if (const std::optional<double> value = typed_real(field->text())) {
        profile_.set(key, ConfigValue::real(*value));
    } else if (profile_.find(key) == nullptr) {
        profile_.set(key, ConfigValue::real(0.0));
    }
}

void PROFILE_box::store_config() {
    // isHidden reflects set_config's hide_response, so sigma_resp is written only after a call
    // that showed the response frame.
    if (!frame_sigma_resp_->isHidden()) store_whole("sigma_resp", sig_resp_text_, kDefaultSigmaResp);
    store_whole("kernel_size", kernel_text_, kDefaultKernelSize);
    // Rounded as a decimal of the double held, ties to even: 1,25 gives 1.2 and 0,55 gives 0.6
    // (the double of 0.55 lies just above it).
    const ConfigValue* current = profile_.find("sigma_gauss");
    const std::optional<double> typed = typed_real(sigma_text_->text());
    // When the text is unreadable and the current sigma_gauss is not a number, the key is left as
    // it is. Otherwise the value is the typed one, else the current number, else 0.0 for an absent
    // key, always rounded to one decimal.
    if (typed || current == nullptr || current->is_number()) {
        const double sigma = typed ? *typed : current ? current->as_number() : 0.0;
        profile_.set("sigma_gauss", ConfigValue::real(korvane_util::rounded_decimals(sigma, 1)));
    }
    // These default ranges are used only when the key is absent and the text cannot be read as a
    // list of whole numbers.
    store_whole_list("norm_wave", norm_text_, whole_list({6620, 6640}));
    store_whole_list("crop_wave", crop_text_, whole_list({3700, 7150}));
    store_optional_real("clean_neon", clean_neon_larg_text_);
    store_optional_real("spectral_shift_wave", spectral_shift_text_);
}
