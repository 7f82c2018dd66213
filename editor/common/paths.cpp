/*
 * Builds the editor's paths from two anchors: the executable's directory for shipped resources,
 * and the directory of the first command-line argument for user data.
 */
#include "editor/common/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString resource_path(const QString& relative_path) {
    return QDir(QCoreApplication::applicationDirPath() + "/resources").filePath(relative_path);
}

QString data_path(const QString& relative_path) {
    const QStringList arguments = QCoreApplication::arguments();
    const QString program = arguments.isEmpty() ? QString() : arguments.first();
    const QDir directory(QFileInfo(program).absolutePath());
    // cleanPath folds away "." and ".." parts of the joined path.
    return QDir::cleanPath(directory.absoluteFilePath(relative_path));
}

QString short_filename(const QString& filename) { return QFileInfo(filename).completeBaseName(); }
