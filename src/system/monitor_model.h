#pragma once

// The one live sampler of the machine's state, shared by the Activity page, the
// popover's stats strip and the tray label. While someone uses it, a 2-second timer
// takes the cheap readings (processor, memory, network) and keeps five minutes of each;
// while a page or the strip shows it, it also lists the battery, the busiest processes
// and, every fifth tick, the listening ports and the volumes. Nobody using it means no
// timer at all.
//
// Listings run on the thread pool, at most one of each kind at a time: a tick that
// finds the previous listing still running skips it, so a slow process walk, or a slow
// smartctl behind the drive read, never piles work up behind the timer.

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "system/drive_health.h"
#include "system/ports.h"
#include "system/process_list.h"
#include "system/processes.h"
#include "system/system_stats.h"

namespace korvane {

class MonitorModel : public QObject {
    Q_OBJECT
public:
    static constexpr int interval = 2000;  // milliseconds between ticks

    // Where the readings come from; system() reads the running machine.
    struct Sources {
        std::function<std::optional<CPUTicks>()> cpuTicks;
        std::function<std::optional<MemoryStats>()> memory;
        std::function<NetworkBytes()> network;
        std::function<std::optional<BatteryStats>()> battery;
        // Called on a pool thread, never twice at once.
        std::function<std::vector<ProcessStat>()> processes;
        std::function<std::vector<ListeningPort>()> ports;
        std::function<std::vector<VolumeInfo>()> volumes;
        std::function<std::vector<DriveInfo>()> drives;
        std::function<std::optional<std::string>(const ProcessIdentity&)> stop;
        std::function<double()> seconds;  // a steady clock
        int tickMilliseconds = interval;  // tests slow the timer down to step it by hand

        static Sources system();
    };

    static constexpr int historyLength = 150;  // five minutes of ticks
    static constexpr int processLimit = 8;

    explicit MonitorModel(QObject* parent = nullptr);
    explicit MonitorModel(Sources sources, QObject* parent = nullptr);

    double cpu() const { return cpu_; }
    const std::optional<MemoryStats>& memory() const { return memory_; }
    double downloadRate() const { return downloadRate_; }
    double uploadRate() const { return uploadRate_; }
    const std::optional<BatteryStats>& battery() const { return battery_; }
    const std::vector<ProcessStat>& processes() const { return processes_; }
    const std::vector<DriveInfo>& drives() const { return drives_; }
    const std::vector<ListeningPort>& ports() const { return ports_; }
    const std::vector<VolumeInfo>& volumes() const { return volumes_; }
    const std::optional<QString>& message() const { return message_; }
    const std::vector<double>& cpuHistory() const { return cpuHistory_; }
    const std::vector<double>& memoryHistory() const { return memoryHistory_; }
    const std::vector<double>& downloadHistory() const { return downloadHistory_; }
    const std::vector<double>& uploadHistory() const { return uploadHistory_; }

    // Registers one viewer (a page or the stats strip) and starts sampling.
    void start();
    // Unregisters one viewer (never below none); sampling ends when nobody needs it.
    void stop();
    // Whether the tray label shows live figures; sampling runs while it does.
    void setMenuBarStats(bool enabled);
    // Asks the process to quit and tells the outcome in message(). A start time of 0 is
    // taken from the current lists; the caller passes the one its row showed, since the
    // lists may have moved on (and the number passed to a newer process) since.
    void stopProcess(std::int32_t pid, const QString& name, std::uint64_t startTime = 0);
    // The same with the name as the kernel wrote it, which need not be UTF-8.
    void stopProcess(const ProcessIdentity& asked);

    int users() const { return users_; }
    bool isSampling() const { return timer_ != nullptr; }

    // One sampling step, the timer's action.
    void refresh();

signals:
    // cpu, memory, the rates and the histories: once per tick.
    void sampled();
    void batteryChanged();
    void processesChanged();
    void drivesChanged();
    void portsChanged();
    void volumesChanged();
    void messageChanged();

private:
    void startTimer();
    void stopTimer();
    void listProcesses();
    void listPortsAndVolumes();
    void readDrives();
    static void push(std::vector<double>& history, double value);

    Sources sources_;
    double cpu_ = 0;
    std::optional<MemoryStats> memory_;
    double downloadRate_ = 0;
    double uploadRate_ = 0;
    std::optional<BatteryStats> battery_;
    std::vector<ProcessStat> processes_;
    std::vector<DriveInfo> drives_;
    std::vector<ListeningPort> ports_;
    std::vector<VolumeInfo> volumes_;
    std::optional<QString> message_;
    std::vector<double> cpuHistory_;
    std::vector<double> memoryHistory_;
    std::vector<double> downloadHistory_;
    std::vector<double> uploadHistory_;

    long ticks_ = 0;  // refreshes with a viewer; never reset
    QTimer* timer_ = nullptr;
    std::optional<CPUTicks> lastTicks_;
    struct NetworkReading {
        NetworkBytes bytes;
        double at = 0;
    };
    std::optional<NetworkReading> lastNetwork_;
    int users_ = 0;
    bool menuBarUser_ = false;
    bool listingProcesses_ = false;
    bool listingPorts_ = false;
    bool readingDrives_ = false;
};

}  // namespace korvane
