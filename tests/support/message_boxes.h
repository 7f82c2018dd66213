// Answers the message boxes that an editor action opens, so that a test can run the action and
// then look at what the boxes said.
//
//   korvane_test::MessageBoxWatcher boxes;   // from now on every message box is closed at once
//   window.conf_save_clicked();
//   QCOMPARE(boxes.texts().size(), 1);
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace korvane_test {

class MessageBoxWatcher {
public:
    // answer: the button pressed when the box has it (a question), else the box is closed.
    explicit MessageBoxWatcher(QMessageBox::StandardButton answer = QMessageBox::Ok) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                titles_ << box->windowTitle();
                texts_ << box->text();
                if (QAbstractButton* button = box->button(answer)) {
                    button->click();
                } else {
                    box->done(QMessageBox::Ok);
                }
            }
        });
        timer_.start();
    }
    const QStringList& texts() const { return texts_; }
    const QStringList& titles() const { return titles_; }

private:
    QTimer timer_;
    QStringList texts_;
    QStringList titles_;
};

}  // namespace korvane_test
