// Base of the floating parameter boxes: a tool window holding one Designer form, shown under its
// hover buttons. Unpinned, it is a preview that hides 500 ms after the mouse has left it; pinned,
// it stays open, with a border, until it is unpinned or closed.
#pragma once

#include <QString>
#include <QTimer>

#include "editor/boxes/hover_button.h"

class BoxBase : public PinnableWindow {
    Q_OBJECT
public:
    // Loads form_path (a Designer form) into a tool window owned by owner. Throws FormLoadError,
    // naming the file, when the form cannot be loaded.
    BoxBase(const QString& form_path, QWidget* owner);

    void setPinned(bool state) override;
    bool isPinned() const override { return pinned_; }

    // The box's values back into what it edits. Runs when the user closes the box with its
    // window's close button, never when the box hides; a box without values prints "close".
    virtual void store_config();

    // The content loaded from the form.
    QWidget* ui = nullptr;

protected:
    // The box resized to the fields it now shows; the form's layouts are brought up to date
    // first, as a hidden box would only do it once shown.
    void fit_to_contents();

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The window's close button: store_config, then the box unpinned and the close accepted.
    void closeEvent(QCloseEvent* event) final;
    void hideEvent(QHideEvent* event) override;

private:
    void on_leave_timeout();

    bool pinned_ = false;
    QTimer leave_timer_;
};
