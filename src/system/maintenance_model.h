#pragma once

// The Maintenance page's state: which task runs (one at a time) and the last result of
// each, as "Done 14:05" or "Not done: " and the reason. The page owns one for as long
// as it lives; nothing is stored. The run itself blocks, so it happens on the thread
// pool and only its result comes back.

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "system/maintenance.h"

namespace korvane {

class MaintenanceModel : public QObject {
    Q_OBJECT
public:
    using Runner = std::function<std::optional<std::string>(const MaintenanceTask&)>;
    using Clock = std::function<QString()>;  // the current time as the result line shows it

    explicit MaintenanceModel(QObject* parent = nullptr);
    MaintenanceModel(std::vector<MaintenanceTask> tasks, Runner runner, Clock clock, QObject* parent = nullptr);

    const std::vector<MaintenanceTask>& tasks() const { return tasks_; }
    const std::optional<std::string>& running() const { return running_; }
    // The last result line of a task, absent before its first run.
    std::optional<QString> result(const std::string& id) const;

    // Runs the task unless one is already running.
    void run(const MaintenanceTask& task);

signals:
    void runningChanged();
    void resultChanged(const QString& id);

private:
    std::vector<MaintenanceTask> tasks_;
    Runner runner_;
    Clock clock_;
    std::optional<std::string> running_;
    std::map<std::string, QString> results_;
};

}  // namespace korvane
