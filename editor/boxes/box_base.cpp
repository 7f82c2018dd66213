/*
 * Implements the floating box shell. The form is loaded into a margin-free layout, and a
 * single-shot 500 ms timer hides an unpinned box after the mouse leaves it. The pinned flag is
 * mirrored as a dynamic property so the style sheet can draw the border. Hover buttons drive
 * pinning through setPinned; closing stores the values, while hiding only unpins.
 */
#include "editor/boxes/box_base.h"

#include <QCloseEvent>
#include <QLayout>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>

#include "editor/boxes/form_loader.h"
#include "toolkit/console.h"

namespace {
// Selectors use #BoxBase, the object name set in the constructor, so the rules reach this box and
// its children. The pinned rule reads the dynamic property that setPinned keeps.
const char* const box_style = R"(#BoxBase QPushButton {
    border: 1px solid steelblue; border-radius: 4px; padding: 4px;
}
#BoxBase QPushButton:hover { border-color: deepskyblue; }
#BoxBase QPushButton:pressed { border-color: steelblue; }
#BoxBase QComboBox { border: 1px solid steelblue; border-radius: 4px; padding: 4px; }
#BoxBase[pinned="true"] { border: 1px solid steelblue; }
#BoxBase QLineEdit, #BoxBase QTextEdit, #BoxBase QPlainTextEdit { background: ivory; color: black; }
)";
}  // namespace

BoxBase::BoxBase(const QString& form_path, QWidget* owner) : PinnableWindow(owner, Qt::Tool) {
    ui = load_form(form_path, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ui);

    // Single-shot: each leave starts one check, and entering the box again stops it before it
    // fires.
    leave_timer_.setSingleShot(true);
    leave_timer_.setInterval(500);
    connect(&leave_timer_, &QTimer::timeout, this, &BoxBase::on_leave_timeout);

    setObjectName("BoxBase");
    setProperty("pinned", false);
    setStyleSheet(box_style);
    setAttribute(Qt::WA_StyledBackground, true);
}

void BoxBase::setPinned(bool state) {
    pinned_ = state;
    setProperty("pinned", state);
    // A changed dynamic property only reaches the style sheet after unpolish and polish. Without
    // them the border would not follow the pin state.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void BoxBase::fit_to_contents() {
    // Inner layouts first: each outer one sizes its items by theirs.
    QList<QWidget*> widgets = ui->findChildren<QWidget*>();
    // Reversed so that descendants come before their parents; ui and the box itself are appended
    // last.
    std::reverse(widgets.begin(), widgets.end());
    widgets << ui << this;
    for (QWidget* widget : widgets)
        if (widget->layout() != nullptr) widget->layout()->activate();
    adjustSize();
}

void BoxBase::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    leave_timer_.stop();
}

void BoxBase::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    leave_timer_.start();
}

void BoxBase::store_config() { korvane_util::print_line("close"); }

void BoxBase::closeEvent(QCloseEvent* event) {
    // Values are stored before unpinning, so a close writes them whether or not the box was
    // pinned.
    store_config();
    setPinned(false);
    event->accept();
}

void BoxBase::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Every hide clears the pin, including the one from the leave timer, so a hidden box reopens
    // as a preview.
    setPinned(false);
}

void BoxBase::on_leave_timeout() {
    // The mouse may have come back during the wait, or a click may have pinned the box; either
    // keeps it open. leaveSignal lets the linked HoverButton reset too.
    if (underMouse() || pinned_) return;
    hide();
    emit leaveSignal();
}
