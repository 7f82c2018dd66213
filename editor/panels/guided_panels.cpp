// The four guided set-up panels of page 0: LR calibration, LR processing, HR calibration and HR
// processing, with their parameter boxes.
#include "editor/shell/main_wnd_UI.h"

void main_wnd_UI::setup_guided_panels() {}

void main_wnd_UI::on_calib_mode_toggled(QAbstractButton*, bool) {}
