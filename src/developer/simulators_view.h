#pragma once

// The iOS Simulators card of the Developer page: the simulator tool's devices, largest
// first, and a button that deletes those whose runtime is gone (confirmed first by the
// page). It stands on the page only when the tool answered, so never on Linux, where
// nothing stands in for it.

#include <QString>
#include <QWidget>

#include <vector>

#include "cleanup/simulator_device.h"

namespace korvane {

class DeveloperModel;
class DeveloperView;

class SimulatorsView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t shownLimit = 12;

    explicit SimulatorsView(DeveloperView& page, QWidget* parent = nullptr);

    // All devices, largest first (equal sizes in the tool's order).
    static std::vector<SimulatorDevice> bySize(const DeveloperModel& model);
    static std::size_t unavailableCount(const DeveloperModel& model);
    static QString deleteTitle(std::size_t unavailable);
    static QString deleteMessage();

private:
    QWidget* deviceRow(const SimulatorDevice& device, std::int64_t bytes);
};

}  // namespace korvane
