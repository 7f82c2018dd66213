/*
 * Starts one engine run at a time on a new thread, forwarding the worker's signals. Once the
 * thread ends, thread_finished deletes both the thread and the worker and emits run_ended.
 */
#include "editor/runner/engine_launcher.h"

#include <QThread>
#include <utility>

#include "editor/common/print_text.h"
#include "editor/runner/worker.h"

EngineLauncher::EngineLauncher(QString program_directory, QObject* parent)
    : QObject(parent), program_directory_(std::move(program_directory)) {}

EngineLauncher::~EngineLauncher() {
    if (thread_ == nullptr) return;
    // Destroying a running QThread ends the process; the run is abandoned instead.
    worker_->disconnect(this);
    thread_->disconnect(this);
}

bool EngineLauncher::refuse_if_busy() const {
    if (busy()) print_text(tr("Traitement en cours : demande refusée"));
    return busy();
}

bool EngineLauncher::start(const QString& configuration_file) {
    if (refuse_if_busy()) return false;
    auto* worker = new Worker(program_directory_);
    connect(worker, &Worker::result_ready, this, &EngineLauncher::result_ready);
    connect(worker, &Worker::stopped, this, &EngineLauncher::stopped);
    QThread* thread = QThread::create([worker, configuration_file] { worker->run(configuration_file); });
    connect(thread, &QThread::finished, this, &EngineLauncher::thread_finished);
    worker_ = worker;
    thread_ = thread;
    thread->start();
    return true;
}

void EngineLauncher::thread_finished() {
    // This slot runs in the launcher's thread once finished is delivered. wait returns once the
    // thread has ended, so deleting the worker afterwards cannot pull it from under run.
    thread_->wait();
    delete thread_;
    delete worker_;
    thread_ = nullptr;
    worker_ = nullptr;
    emit run_ended();
}
