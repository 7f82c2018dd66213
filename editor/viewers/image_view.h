// The image view of the editor: one 2D image shown with its display levels. Every tab and box
// that shows an image uses this widget.
#pragma once

#include <QWidget>

class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
};
