/*
 * Runs the engine once on the calling thread and turns its outcome into a single signal. A normal
 * return gives result_ready with the returned strings converted to a QStringList. Any exception
 * gives stopped, after a message for every exception other than an engine Stop.
 */
#include "editor/runner/worker.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "editor/common/print_text.h"
#include "engine/entry.h"
#include "toolkit/console.h"

Worker::Worker(QString program_directory, QObject* parent)
    : QObject(parent), program_directory_(std::move(program_directory)) {}

void Worker::run(const QString& configuration_file) {
    std::vector<std::string> list;
    try {
        list = korvane::main(configuration_file.toStdString(), program_directory_.toStdString());
    } catch (const korvane_util::Stop&) {
        emit stopped();
        return;
    } catch (const std::exception& error) {
        // Not an engine stop but a fault of the run (memory, a library): the window goes on.
        print_text(tr("Erreur du traitement : ") + QString::fromLocal8Bit(error.what()));
        emit stopped();
        return;
    } catch (...) {
        print_text(tr("Erreur du traitement : ") + tr("erreur inconnue"));
        emit stopped();
        return;
    }
    QStringList result;
    result.reserve(static_cast<qsizetype>(list.size()));
    // Each engine string is read as UTF-8, and the order is kept.
    for (const std::string& item : list) result << QString::fromStdString(item);
    emit result_ready(result);
}
