#pragma once

// The free-up card of the Clean tab: pick how much to free, "Make Plan", review the
// candidates by tier with a tick box each, then free the ticked ones, cancel, or undo the
// last plan. Only the goal is the card's own; the plan, the ticks, the progress and the
// result belong to the main model, so the card can be rebuilt without losing a plan.

#include <QWidget>

#include <cstdint>
#include <optional>

class QComboBox;
class QVBoxLayout;

namespace korvane {

class AppModel;
class Refresher;

class FreeUpCard : public QWidget {
    Q_OBJECT
public:
    explicit FreeUpCard(AppModel& model, QWidget* parent = nullptr);

    // Decimal gigabytes; absent for "Everything".
    std::optional<std::int64_t> goal() const { return goal_; }
    void refreshNow();

private:
    void refresh();

    AppModel& model_;
    Refresher* refresher_;
    QVBoxLayout* layout_;
    QComboBox* picker_ = nullptr;
    std::optional<std::int64_t> goal_ = 10;
};

}  // namespace korvane
