/*
 * Implements three small form widgets. Each one overrides a single Qt hook and otherwise defers to
 * its base class.
 */
#include "editor/boxes/widgets.h"

#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextCharFormat>
#include <QTextCursor>

PlainPasteTextEdit::PlainPasteTextEdit(QWidget* parent) : QTextEdit(parent) {}

void PlainPasteTextEdit::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCharFormat black;
    black.setForeground(QColor(0, 0, 0));
    QTextCursor cursor = textCursor();
    // Inserting with an explicit format drops the pasted formatting. Setting the cursor back moves
    // the visible caret after the inserted text.
    cursor.insertText(source->text(), black);
    setTextCursor(cursor);
}

MyListWidget::MyListWidget(QWidget* parent) : QListWidget(parent) {}

void MyListWidget::mousePressEvent(QMouseEvent* event) {
    // Presses outside any item, and presses with buttons other than left and right, get only the
    // base behaviour.
    QListWidgetItem* item = itemAt(event->position().toPoint());
    if (item == nullptr) {
        QListWidget::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // The base handler runs first, so the item is already selected when leftClicked is
        // emitted.
        QListWidget::mousePressEvent(event);
        emit leftClicked(item);
    } else if (event->button() == Qt::RightButton) {
        // A right press emits without calling the base handler, so it does not pass through the
        // list's own press handling.
        emit rightClicked(item, event->position().toPoint());
    } else {
        QListWidget::mousePressEvent(event);
    }
}

namespace {
std::unique_ptr<QDoubleValidator> default_inner_validator() {
    auto inner = std::make_unique<QDoubleValidator>(-1000000.0, 1000000.0, 3);
    // The C locale makes the inner validator expect a decimal point, which validate supplies by
    // turning commas into points.
    inner->setLocale(QLocale::c());
    return inner;
}
}  // namespace

AutoOrDoubleValidator::AutoOrDoubleValidator(QObject* parent)
    : AutoOrDoubleValidator(default_inner_validator(), parent) {}

AutoOrDoubleValidator::AutoOrDoubleValidator(std::unique_ptr<QDoubleValidator> inner, QObject* parent)
    : QValidator(parent), inner_(std::move(inner)) {}

QValidator::State AutoOrDoubleValidator::validate(QString& input, int& position) const {
    const QString trimmed = input.trimmed();
    // Blank text and "Auto" after trimming (the match is case-sensitive) are Acceptable without
    // reaching the inner validator.
    if (trimmed.isEmpty() || trimmed == "Auto") return Acceptable;
    QString number = trimmed;
    number.replace(',', '.');
    // The inner validator checks a trimmed copy, so the edit's own text keeps its comma; the
    // position is passed through as it is.
    return inner_->validate(number, position);
}
