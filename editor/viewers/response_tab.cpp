// The response builder tab (tab_rep).
#include "editor/shell/main_wnd_UI.h"

void main_wnd_UI::setup_response_tab() {}
