#include "editor/viewers/image_view.h"

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}
