// The image tab: one 2D FITS image, its header, and the geometry measurements made on it.
#include "editor/shell/main_wnd_UI.h"

void main_wnd_UI::setup_image_tab() {}
