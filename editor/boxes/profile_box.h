// The profile box of the guided panels: the profile parameters of the panel's configuration
// (kernel_size, sigma_resp, sigma_gauss, norm_wave, crop_wave, clean_neon, spectral_shift_wave).
// A field that cannot be read gives back the key's current value, or its default.
#pragma once

#include "editor/boxes/box_base.h"
#include "engine/config_value.h"

class QFrame;
class QLabel;
class QLineEdit;

class PROFILE_box : public BoxBase {
    Q_OBJECT
public:
    // profile: the panels' profil_dict group.
    PROFILE_box(QWidget* owner, korvane::ConfigValue& profile);

    // hide_response hides the response smoothing (sigma_resp), hide_cleaning the lamp-line
    // cleaning fields (clean_neon, spectral_shift_wave).
    void set_config(bool hide_response = true, bool hide_cleaning = true);
    void store_config() override;

private:
    void store_whole(const char* key, const QLineEdit* field, std::int64_t fallback);
    void store_whole_list(const char* key, const QLineEdit* field, const korvane::ConfigValue& fallback);
    // An empty field removes the key.
    void store_optional_real(const char* key, const QLineEdit* field);

    korvane::ConfigValue& profile_;
    QLineEdit* kernel_text_;
    QLabel* kernel_lbl_;
    QFrame* frame_sigma_resp_;
    QLineEdit* sig_resp_text_;
    QLabel* sig_resp_lbl_;
    QFrame* frame_clean_neon_;
    QLineEdit* clean_neon_larg_text_;
    QLineEdit* spectral_shift_text_;
    QLineEdit* sigma_text_;
    QLineEdit* norm_text_;
    QLineEdit* crop_text_;
};
