/*
 * Runs maintenance tasks one at a time in the background and keeps each task's last result line by
 * id. run marks the task as running and signals that, then hands copies of the task and the runner
 * to runInBackground. When the run completes, the callback stores the line, clears the running id
 * and signals resultChanged, then runningChanged.
 */
#include "system/maintenance_model.h"

#include <QLocale>
#include <QTime>

#include "system/background_qt.h"

namespace korvane {

MaintenanceModel::MaintenanceModel(QObject* parent)
    : MaintenanceModel(
          Maintenance::tasks(), [](const MaintenanceTask& task) { return Maintenance::run(task); },
          [] { return QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat); }, parent) {}

MaintenanceModel::MaintenanceModel(std::vector<MaintenanceTask> tasks, Runner runner, Clock clock, QObject* parent)
    : QObject(parent), tasks_(std::move(tasks)), runner_(std::move(runner)), clock_(std::move(clock)) {}

std::optional<QString> MaintenanceModel::result(const std::string& id) const {
    const auto found = results_.find(id);
    if (found == results_.end()) return std::nullopt;
    return found->second;
}

void MaintenanceModel::run(const MaintenanceTask& task) {
    // A press while any task is running is dropped, not queued.
    if (running_) return;
    running_ = task.id;
    emit runningChanged();
    runInBackground(
        this, [runner = runner_, task] { return runner(task); },
        [this, id = task.id](std::optional<std::string> failure) {
            // A failure of "Needs x" becomes "Not done: Needs x"; a success with a clock reading
            // "14:05" becomes "Done 14:05", whose "Done" prefix the tiles test for.
            results_[id] = failure ? QStringLiteral("Not done: ") + QString::fromStdString(*failure)
                                   : QStringLiteral("Done ") + clock_();
            running_.reset();
            emit resultChanged(QString::fromStdString(id));
            emit runningChanged();
        });
}

}  // namespace korvane
