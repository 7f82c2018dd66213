// The help page: built-in pages, atlas, star tables and the operator's manual, with search.
#include "editor/shell/main_wnd_UI.h"

void main_wnd_UI::setup_help() {}

void main_wnd_UI::show_help_start_page() {}
