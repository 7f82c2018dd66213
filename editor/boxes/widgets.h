// Small widgets of the editor's forms: a rich-text edit that pastes plain black text, a list that
// reports left and right clicks on its items, and a validator for "Auto" or a number.
#pragma once

#include <QDoubleValidator>
#include <QListWidget>
#include <QPoint>
#include <QTextEdit>
#include <QValidator>
#include <memory>

class QMimeData;

class PlainPasteTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit PlainPasteTextEdit(QWidget* parent = nullptr);

protected:
    // Text is inserted at the cursor without its formatting, in black; other data as usual.
    void insertFromMimeData(const QMimeData* source) override;
};

class MyListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit MyListWidget(QWidget* parent = nullptr);

signals:
    void leftClicked(QListWidgetItem* item);
    // position in the list's coordinates.
    void rightClicked(QListWidgetItem* item, const QPoint& position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// Accepts "Auto", an empty text, or what the inner validator accepts once commas are read as
// decimal points. The default inner validator takes -1000000 to 1000000 with at most 3 decimals.
class AutoOrDoubleValidator : public QValidator {
    Q_OBJECT
public:
    explicit AutoOrDoubleValidator(QObject* parent = nullptr);
    AutoOrDoubleValidator(std::unique_ptr<QDoubleValidator> inner, QObject* parent = nullptr);

    State validate(QString& input, int& position) const override;

private:
    std::unique_ptr<QDoubleValidator> inner_;
};
