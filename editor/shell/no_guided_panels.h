// The guided panels as the runner sees them while the panels are not yet a room of their own:
// no active panel, so a guided run never starts and no guided result place exists.
#pragma once

#include "editor/runner/guided_run_panels.h"

class NoGuidedPanels : public GuidedRunPanels {
public:
    QString conf_filename() const override { return {}; }
    bool conf_obs_save() override { return true; }
    void set_just_lr_calib(bool) override {}
    void set_go_buttons_style(const QString&) override {}
    void show_hr_calibration_profile(const QString&) override {}
    void show_lr_calibration(const CalibrationResult&) override {}
};
