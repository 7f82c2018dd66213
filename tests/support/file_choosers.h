// Answers the file and directory choosers that an editor action opens, as a user would: the path
// put into the chooser's name field, then Return. The widget chooser that Qt shows when no
// desktop offers its own is the one answered (the case under Xvfb and offscreen).
//
//   korvane_test::FileChooserWatcher chooser("/nights/n1/vega-1.fits");
//   QTest::mouseClick(open_button, Qt::LeftButton);
//   QVERIFY(chooser.answered());
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QtTest>

namespace korvane_test {

class FileChooserWatcher {
public:
    explicit FileChooserWatcher(QString path) : path_(std::move(path)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (chooser == nullptr || chooser == answered_ || !chooser->isVisible()) return;
            auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
            if (name == nullptr) return;
            answered_ = chooser;
            titles_ << chooser->windowTitle();
            // The whole path at once: typed key by key, its first "/" already moves the chooser.
            name->setFocus();
            name->setText(path_);
            QTest::keyClick(name, Qt::Key_Return);
        });
        timer_.start();
    }
    bool answered() const { return !titles_.isEmpty(); }
    const QStringList& titles() const { return titles_; }

private:
    QString path_;
    QTimer timer_;
    QPointer<QFileDialog> answered_;
    QStringList titles_;
};

}  // namespace korvane_test
