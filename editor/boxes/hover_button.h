// A tool button that shows a linked parameter box under itself while the mouse rests on it; a
// click pins the box open, a second click unpins and hides it.
#pragma once

#include <QPointer>
#include <QToolButton>
#include <QWidget>

// What a hover button shows: a window that can be pinned open and that hides itself, saying so
// by leaveSignal, once the mouse has left it. The parameter boxes are such windows.
class PinnableWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void setPinned(bool state) = 0;
    virtual bool isPinned() const = 0;

signals:
    void leaveSignal();
};

class HoverButton : public QToolButton {
    Q_OBJECT
public:
    explicit HoverButton(QWidget* parent = nullptr);

    void setLinkedWidget(PinnableWindow* box);
    // Places the linked box under the button, kept inside the screen's width, and shows it.
    void showLinkedWidget();
    // Hides the linked box.
    void reset();

signals:
    void hovered();
    void unhovered();
    void clicked_with_flag(bool flag);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void on_clicked();

    QPointer<PinnableWindow> linked_;
};
