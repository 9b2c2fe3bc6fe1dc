#pragma once

// The Explorer's Activity page: four live tiles (processor, memory, network, battery),
// the volumes with the drives' health, the busiest processes and the listening TCP
// ports, each process with a way to ask it to quit. Everything comes from the one
// MonitorModel; the page registers as its viewer while it is on screen, which is what
// keeps the model sampling.
//
// Asking a process to quit always goes through a confirmation; the outcome, good or
// refused, arrives as the model's message at the top of the page.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "system/confirmation_qt.h"
#include "system/processes.h"

class QGridLayout;
class QVBoxLayout;

namespace korvane {

class ActivityTileView;
struct BatteryStats;
class Card;
class LineChartView;
class MeterView;
class MonitorModel;
class PageColumnView;
class TextLabel;
struct MemoryStats;

class ActivityPage : public QWidget {
    Q_OBJECT
public:
    explicit ActivityPage(MonitorModel& model, QWidget* parent = nullptr);
    ~ActivityPage() override;

    // The process waiting for the user's answer.
    struct Stopping {
        std::int32_t pid = 0;
        QString name;
        std::uint64_t startTime = 0;  // as the row showed it; 0 when unknown
    };
    const std::optional<Stopping>& stopping() const { return stopping_; }
    // Opens the confirmation for a process (what its stop button and menu do). The start
    // time is the row's, so the answer reaches the process the user saw even when the
    // lists have moved on while the question was open.
    void askToStop(std::int32_t pid, const QString& name, std::uint64_t startTime = 0);
    // The same with the name as the kernel wrote it (any bytes, not always UTF-8).
    void askToStop(const ProcessIdentity& process);
    QMessageBox* confirmation() const { return confirmation_.dialog(); }

    // The texts of the tiles, as shown.
    static QString cpuText(double cpu);
    static QString memoryDetail(const MemoryStats& memory);
    static QString pressureLevel(int pressure);
    static QString networkText(double download, double upload);
    static QString batteryText(const BatteryStats& battery);
    static QString batteryDetail(const BatteryStats& battery);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Card* addSection(PageColumnView* column, const QString& title, const std::optional<QString>& trailing,
                     const QString& name);
    QWidget* stopButton(const ProcessIdentity& process);
    void offerMenu(QWidget* row, const ProcessIdentity& process);
    void updateMessage();
    void updateSamples();
    void updateBattery();
    void placeTiles();
    void rebuildDisks();
    void rebuildProcesses();
    void rebuildPorts();

    MonitorModel& model_;
    bool viewing_ = false;
    TextLabel* message_;
    QGridLayout* tiles_;
    ActivityTileView* cpuTile_;
    ActivityTileView* memoryTile_;
    ActivityTileView* networkTile_;
    ActivityTileView* batteryTile_;
    LineChartView* cpuChart_;
    LineChartView* memoryChart_;
    LineChartView* networkChart_;
    MeterView* batteryMeter_;
    Card* disks_;
    Card* processes_;
    Card* ports_;
    Confirmation confirmation_;
    std::optional<Stopping> stopping_;
};

}  // namespace korvane
