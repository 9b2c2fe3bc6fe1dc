#pragma once

// The Explorer's Maintenance page: an intro and one card per maintenance task, as many
// columns as fit at 300 points each. A task that asks first opens its confirmation; one
// task runs at a time, on the thread pool, while the page stays responsive, and its
// outcome stays on its card for as long as the page lives.
//
// The page keeps its state in a MaintenanceModel: its own one (the plain constructor,
// as the window builds it) or one it is given (tests, pictures).

#include <QWidget>

#include <vector>

#include "system/confirmation_qt.h"

class QGridLayout;

namespace korvane {

class MaintenanceModel;
class MaintenanceTileView;
struct MaintenanceTask;

class MaintenancePage : public QWidget {
    Q_OBJECT
public:
    explicit MaintenancePage(QWidget* parent = nullptr);
    explicit MaintenancePage(MaintenanceModel& model, QWidget* parent = nullptr);

    MaintenanceModel& model() const { return model_; }
    const std::vector<MaintenanceTileView*>& tiles() const { return tiles_; }
    QMessageBox* confirmation() const { return confirmation_.dialog(); }
    int columns() const { return columns_; }

    // In points of the type scale: a column keeps its room for the cards' text as the
    // desktop's font grows.
    static constexpr double minimumColumnWidth = 300;
    static constexpr int spacing = 14;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void press(const MaintenanceTask& task);
    void placeTiles(int width);
    void updateRunning();

    MaintenanceModel& model_;
    std::vector<MaintenanceTileView*> tiles_;
    QGridLayout* grid_;
    QWidget* viewport_;
    int columns_ = 0;
    Confirmation confirmation_;
};

}  // namespace korvane
