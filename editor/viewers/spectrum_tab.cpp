// The spectrum tab (Spc_tab): profiles plotted over each other, their headers, cursor and export.
#include "editor/shell/main_wnd_UI.h"

void main_wnd_UI::setup_spectrum_tab() {}
