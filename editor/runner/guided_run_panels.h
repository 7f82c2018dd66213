// What a guided run needs from the guided set-up panels, and where its results go there: the
// active panel's configuration and its check, the four Go buttons, the HR calibration panel's
// profile view and the LR calibration panel's result fields. The panels implement it; until
// they do, the shell hands the runner one that has no panel to offer.
#pragma once

#include <QString>

struct CalibrationResult;

class GuidedRunPanels {
public:
    virtual ~GuidedRunPanels() = default;

    // intf_conf_filename: the active panel's configuration name, without ".yaml".
    virtual QString conf_filename() const = 0;
    // intf_conf_obs_save: stores and checks the active panel and writes its observation and
    // configuration files. True when the check asks the run not to start.
    virtual bool conf_obs_save() = 0;
    // intf_justLRcalib_flag: set after a response calibration, so that the LR processing panel
    // keeps the coefficients and response it was given.
    virtual void set_just_lr_calib(bool value) = 0;
    // The style of LRcalib_go_btn, LRproc_go_btn, HRcalib_go_btn and HRproc_go_btn.
    virtual void set_go_buttons_style(const QString& style) = 0;
    // HRcalib_profile_view cleared, then the profile of path drawn (nothing for an empty path);
    // "pb profil" when it cannot be read.
    virtual void show_hr_calibration_profile(const QString& path) = 0;
    // LRcalib_results_text, LRcalib_repname_text, LRproc_coef_text and LRproc_rep_text filled from
    // the result, and its response drawn in LRcalib_reponse_view ("pb reponse" when unreadable).
    virtual void show_lr_calibration(const CalibrationResult& result) = 0;
};
