// The configuration editor of the advanced interface: the list of configuration files with its
// mode filters and the text of the file being edited.
#include "editor/shell/main_wnd_UI.h"

void main_wnd_UI::setup_conf_editor() {}
