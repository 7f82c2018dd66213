// Writing a file that the user owns (a configuration, an observation file, the ini file) without
// ever leaving it half-written: the content goes to a temporary file beside it, named with the
// program's temporary prefix (.~korvane-obs.yaml for obs.yaml), which is flushed to the disk and
// then renamed over the file. A full disk, a crash or a refused write leaves the old file whole.
#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

// Empty on success, else the reason (the temporary is removed again).
QString write_file_atomically(const QString& path, const QByteArray& content);

// write_file_atomically; on failure prints "Erreur en sauvant le fichier : " and the path, and
// shows a warning box that names the file and the reason. True when the file was written.
bool save_user_file(QWidget* parent, const QString& path, const QByteArray& content);
