// The observation file editor of the advanced interface.
#include "editor/shell/main_wnd_UI.h"

void main_wnd_UI::setup_obs_editor() {}
