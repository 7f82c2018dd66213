// Answers the message boxes that an editor action opens, so that a test can run the action and
// then look at what the boxes said.
//
//   korvane_test::MessageBoxWatcher boxes;   // from now on every message box is closed at once
//   window.conf_save_clicked();
//   QCOMPARE(boxes.texts().size(), 1);
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace korvane_test {

class MessageBoxWatcher {
public:
    MessageBoxWatcher() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                titles_ << box->windowTitle();
                texts_ << box->text();
                box->done(QMessageBox::Ok);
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
