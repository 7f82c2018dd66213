/*
 * Shows a linked box under the button while it is hovered, and pins the box on a click. Hovering
 * shows an unpinned preview, leaving hides it unless it is pinned, and a click toggles the pin.
 * The box's leaveSignal calls reset, so the button's state follows a box that hid itself after the
 * mouse left it.
 */
#include "editor/boxes/hover_button.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

HoverButton::HoverButton(QWidget* parent) : QToolButton(parent) {
    connect(this, &QToolButton::clicked, this, &HoverButton::on_clicked);
}

void HoverButton::setLinkedWidget(PinnableWindow* box) {
    linked_ = box;
    connect(box, &PinnableWindow::leaveSignal, this, &HoverButton::reset);
}

void HoverButton::showLinkedWidget() {
    if (!linked_) return;
    const QPoint anchor = mapToGlobal(rect().bottomLeft());
    // The box is sized to its hint first, so the centring below uses its real width.
    linked_->resize(linked_->sizeHint());
    int x = anchor.x() + width() / 2 - linked_->width() / 2;
    const int y = anchor.y() + 5;
    // The box is centred under the button, then kept inside the left and right edges of that
    // screen's available area. Its vertical position is not clamped.
    QScreen* screen = QGuiApplication::screenAt(mapToGlobal(rect().center()));
    if (screen == nullptr) screen = this->screen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        x = std::max(x, area.left());
        x = std::min(x, area.right() + 1 - linked_->width());
    }
    linked_->move(x, y);
    linked_->show();
}

void HoverButton::reset() {
    if (linked_) linked_->hide();
}

void HoverButton::enterEvent(QEnterEvent* event) {
    QToolButton::enterEvent(event);
    // A disabled button neither emits its signals nor shows its box.
    if (!isEnabled()) return;
    emit hovered();
    showLinkedWidget();
}

void HoverButton::leaveEvent(QEvent* event) {
    QToolButton::leaveEvent(event);
    if (!isEnabled()) return;
    emit unhovered();
    if (linked_ && !linked_->isPinned()) linked_->hide();
}

void HoverButton::on_clicked() {
    if (linked_) {
        if (linked_->isPinned()) {
            linked_->setPinned(false);
            linked_->hide();
        } else {
            linked_->setPinned(true);
            showLinkedWidget();
        }
    }
    // Emitted with true on every click, whether the click pinned or unpinned the box.
    emit clicked_with_flag(true);
}
