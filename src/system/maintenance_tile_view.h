#pragma once

// One card of the Maintenance page: the task's symbol on a badge of its own colour, a
// "Password" mark when it runs with administrator rights, its title and explanation,
// and at the foot its last result and its Run button ("Run…" when it asks first), or a
// spinner while it runs. A task whose program isn't installed says so where the result
// goes and can't be run. Object names: "badge", "password", "title", "detail", "result",
// "resultSymbol", "run", "spinner".

#include <QString>

#include <optional>

#include "system/maintenance.h"
#include "ui/card.h"

class QPushButton;

namespace korvane {

class Spinner;
class SymbolIcon;
class TextLabel;

class MaintenanceTileView : public Card {
    Q_OBJECT
public:
    explicit MaintenanceTileView(MaintenanceTask task, QWidget* parent = nullptr);

    const MaintenanceTask& task() const { return task_; }
    // The last result line, absent before the first run.
    void setResult(const std::optional<QString>& result);
    // `running`: the id of the task that runs now, if any.
    void setRunning(const std::optional<std::string>& running);

    QString resultText() const;
    QString resultSymbol() const;

    // The badge's symbol for a task title: the first of its words the table knows.
    static QString symbolFor(const QString& title);

    // In points of the type scale (the badge never below its points).
    static constexpr double minimumHeight = 150;
    static constexpr double badgeSide = 34;

signals:
    void runPressed();

private:
    void showResult();

    MaintenanceTask task_;
    std::optional<QString> result_;
    QWidget* resultRow_;
    SymbolIcon* resultSymbol_;
    TextLabel* resultLabel_;
    QPushButton* run_;
    Spinner* spinner_;
};

}  // namespace korvane
