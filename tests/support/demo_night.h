// The simulator's demo night (a small detector that reduces in seconds) written into a fresh
// directory, which is also the program directory of the runs made on it: its configuration is
// _configuration/demo.yaml there. Its observation file may name several targets, all observed
// with the same images, so that a run returns one profile per target.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace korvane_test {

class DemoNight {
public:
    // targets: catalogue names in observation-file order.
    explicit DemoNight(const QStringList& targets = {"Vega"}) {
        QProcess simulator;
        simulator.setStandardOutputFile(QProcess::nullDevice());
        simulator.start(QString(KORVANE_BIN_DIR) + "/korvane-sim",
                        {"demo", directory_.path(), "--targets", "2"});
        ok_ = directory_.isValid() && simulator.waitForFinished(60000) &&
              simulator.exitStatus() == QProcess::NormalExit && simulator.exitCode() == 0;
        QString entries;
        for (const QString& name : targets) {
            entries +=
                "\"" + name + "\": [\"" + name +
                "\", \"vega-\", 2, \"neon-\", 2, \"flat-\", 3, \"dark-\", 3, \"offset-\", 3, \"none\"]\n";
        }
        QFile file(path("object.yaml"));
        ok_ =
            ok_ && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(entries.toUtf8()) > 0;
    }

    bool ok() const { return ok_; }
    QString directory() const { return directory_.path(); }
    QString path(const QString& name) const { return QDir(directory_.path()).filePath(name); }
    QString configuration() const { return path("_configuration/demo.yaml"); }

private:
    QTemporaryDir directory_;
    bool ok_ = false;
};

}  // namespace korvane_test
