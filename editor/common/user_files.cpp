/*
 * Saves user files by writing the whole content to a temporary beside the target, forcing it to
 * disk, then renaming it over the target. Each step returns an empty reason on success and stops
 * the chain otherwise. save_user_file then turns a reason into a console line and a warning box.
 */
#include "editor/common/user_files.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "editor/common/print_text.h"
#include "toolkit/fits_files.h"

namespace {

QString temporary_for(const QString& path) {
    const QFileInfo target(path);
    return target.dir().filePath(
        QString::fromUtf8(korvane_util::kTemporaryPrefix.data(),
                          static_cast<qsizetype>(korvane_util::kTemporaryPrefix.size())) +
        target.fileName());
}

QString write_temporary(const QString& temporary, const QByteArray& content) {
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return file.errorString();
    // A short write or a failed flush removes the partial temporary so it never lingers beside the
    // target.
    if (file.write(content) != content.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        return reason;
    }
    // fsync puts the bytes on disk before the rename, so the renamed file never exposes unwritten
    // content.
    if (::fsync(file.handle()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        file.close();
        file.remove();
        return reason;
    }
    file.close();
    return {};
}

}  // namespace

QString write_file_atomically(const QString& path, const QByteArray& content) {
    const QString temporary = temporary_for(path);
    if (QString reason = write_temporary(temporary, content); !reason.isEmpty()) return reason;
    // The new file would otherwise get default permissions; copying them keeps the target's mode
    // after the rename.
    if (QFileInfo::exists(path)) QFile::setPermissions(temporary, QFile::permissions(path));
    // On POSIX systems std::rename replaces an existing target in one step; if it fails, the
    // temporary is removed and the target stays as it was.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        return reason;
    }
    return {};
}

bool save_user_file(QWidget* parent, const QString& path, const QByteArray& content) {
    const QString reason = write_file_atomically(path, content);
    if (reason.isEmpty()) return true;
    // The console line names only the path; the reason appears only in the box.
    const QString message = QObject::tr("Erreur en sauvant le fichier : ") + path;
    print_text(message);
    QMessageBox::warning(parent, QObject::tr("Erreur"), message + "\n" + reason);
    return false;
}
