/*
 * Grabs a widget into name.png in the artifacts directory and returns the path, or an empty string
 * when saving fails.
 */
#include "tests/support/screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace korvane_test {

QString save_screenshot(QWidget* widget, const QString& name) {
    QCoreApplication::processEvents();
    const QDir artifacts(KORVANE_TEST_ARTIFACTS);
    artifacts.mkpath(".");
    const QString path = artifacts.filePath(name + ".png");
    if (!widget->grab().save(path, "PNG")) return QString();
    return path;
}

}  // namespace korvane_test
