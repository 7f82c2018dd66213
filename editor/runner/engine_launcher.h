// Starts engine runs, one at a time. The engine keeps run-wide state (its plotting) and writes
// fixed file names into the working directory, so a request made while a run is in progress is
// refused with a console line instead of starting a second engine.
//
// Each run gets a new Worker and a new background thread; the launcher keeps the newest ones.
// When the launcher goes while a run is in progress (the program ends), that run is abandoned:
// its thread and worker are left to the ending process instead of being destroyed under it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QThread;
class Worker;

class EngineLauncher : public QObject {
    Q_OBJECT
public:
    explicit EngineLauncher(QString program_directory, QObject* parent = nullptr);
    ~EngineLauncher() override;

    // Starts a run of configuration_file and returns true; during a run prints
    // "Traitement en cours : demande refusée" and returns false.
    bool start(const QString& configuration_file);
    // From start until the run's thread has ended.
    bool busy() const { return thread_ != nullptr; }
    // During a run prints "Traitement en cours : demande refusée" and returns true, so that a
    // request is refused before it prepares anything.
    bool refuse_if_busy() const;

signals:
    // The run's outcome, in the GUI thread: its racine_list, or nothing after an engine stop.
    void result_ready(const QStringList& result);
    void stopped();
    // The run's thread has ended; busy() is false again.
    void run_ended();

private:
    void thread_finished();

    QString program_directory_;
    Worker* worker_ = nullptr;
    QThread* thread_ = nullptr;
};
