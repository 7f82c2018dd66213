// One engine run: korvane::main on the calling thread (the launcher's background thread), its
// outcome handed back by a signal. The worker is created in the GUI thread and only emits from
// the run's thread, so receivers in the GUI thread get the outcome through their event queue.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class Worker : public QObject {
    Q_OBJECT
public:
    // program_directory: where the engine finds _configuration and _calib.
    explicit Worker(QString program_directory, QObject* parent = nullptr);

    // Runs the engine on configuration_file (full path, extension included). A normal return
    // emits result_ready with racine_list; an engine stop (its lines and "End." already printed)
    // or any other failure of the run emits stopped and delivers no result.
    void run(const QString& configuration_file);

signals:
    void result_ready(const QStringList& result);
    void stopped();

private:
    QString program_directory_;
};
