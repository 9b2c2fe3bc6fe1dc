#include "system/monitor_model.h"

#include <chrono>
#include <memory>

#include "system/background_qt.h"

namespace korvane {

MonitorModel::Sources MonitorModel::Sources::system() {
    Sources sources;
    sources.cpuTicks = [] { return SystemStats::readCPUTicks(); };
    sources.memory = [] { return SystemStats::memory(); };
    sources.network = [] { return SystemStats::networkBytes(); };
    sources.battery = [] { return SystemStats::battery(); };
    // The previous process sample lives with the source: listings never overlap, so
    // only one thread at a time touches it.
    auto previous = std::make_shared<ProcessSnapshot>();
    sources.processes = [previous] {
        ProcessSnapshot current = ProcessList::read();
        auto busiest = ProcessList::busiest(*previous, current, processLimit);
        *previous = std::move(current);
        return busiest;
    };
    sources.ports = [] { return Ports::listening(); };
    sources.volumes = [] { return SystemStats::volumes(); };
    sources.drives = [] { return DriveHealth::read(); };
    sources.stop = [](const ProcessIdentity& process) { return Processes::stop(process); };
    sources.seconds = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    return sources;
}

MonitorModel::MonitorModel(QObject* parent) : MonitorModel(Sources::system(), parent) {}

MonitorModel::MonitorModel(Sources sources, QObject* parent) : QObject(parent), sources_(std::move(sources)) {}

void MonitorModel::start() {
    ++users_;
    startTimer();
}

void MonitorModel::stop() {
    users_ = std::max(0, users_ - 1);
    if (users_ > 0 || menuBarUser_) return;
    stopTimer();
}

void MonitorModel::setMenuBarStats(bool enabled) {
    if (enabled == menuBarUser_) return;
    menuBarUser_ = enabled;
    if (enabled) {
        startTimer();
    } else if (users_ == 0) {
        stopTimer();
    }
}

void MonitorModel::startTimer() {
    // A viewer that arrives while the tray keeps the timer running gets its full
    // readings at the next tick.
    if (timer_ != nullptr) return;
    refresh();
    if (drives_.empty()) readDrives();
    timer_ = new QTimer(this);
    timer_->setInterval(sources_.tickMilliseconds);
    connect(timer_, &QTimer::timeout, this, &MonitorModel::refresh);
    timer_->start();
}

void MonitorModel::stopTimer() {
    if (timer_ == nullptr) return;
    timer_->stop();
    delete timer_;
    timer_ = nullptr;
}

void MonitorModel::push(std::vector<double>& history, double value) {
    history.push_back(value);
    if (history.size() > static_cast<std::size_t>(historyLength)) {
        history.erase(history.begin(), history.end() - historyLength);
    }
}

void MonitorModel::refresh() {
    if (const auto ticks = sources_.cpuTicks()) {
        if (lastTicks_) cpu_ = SystemStats::cpuUsage(*lastTicks_, *ticks);
        lastTicks_ = ticks;
    }
    memory_ = sources_.memory();
    const NetworkBytes bytes = sources_.network();
    const double now = sources_.seconds();
    if (lastNetwork_ && now > lastNetwork_->at) {
        const double seconds = now - lastNetwork_->at;
        downloadRate_ = SystemStats::rate(lastNetwork_->bytes.received, bytes.received, seconds);
        uploadRate_ = SystemStats::rate(lastNetwork_->bytes.sent, bytes.sent, seconds);
    }
    lastNetwork_ = NetworkReading{bytes, now};
    push(cpuHistory_, cpu_);
    push(memoryHistory_, memory_ ? static_cast<double>(memory_->used) : 0.0);
    push(downloadHistory_, downloadRate_);
    push(uploadHistory_, uploadRate_);
    emit sampled();

    if (users_ <= 0) return;
    if (ticks_ % 5 == 0) listPortsAndVolumes();
    ++ticks_;
    battery_ = sources_.battery();
    emit batteryChanged();
    listProcesses();
}

void MonitorModel::listProcesses() {
    if (listingProcesses_) return;
    listingProcesses_ = true;
    runInBackground(this, sources_.processes, [this](std::vector<ProcessStat> processes) {
        listingProcesses_ = false;
        processes_ = std::move(processes);
        emit processesChanged();
    });
}

void MonitorModel::listPortsAndVolumes() {
    if (listingPorts_) return;
    listingPorts_ = true;
    runInBackground(
        this, [ports = sources_.ports, volumes = sources_.volumes] { return std::make_pair(ports(), volumes()); },
        [this](std::pair<std::vector<ListeningPort>, std::vector<VolumeInfo>> result) {
            listingPorts_ = false;
            ports_ = std::move(result.first);
            emit portsChanged();
            volumes_ = std::move(result.second);
            emit volumesChanged();
        });
}

void MonitorModel::readDrives() {
    if (readingDrives_) return;
    readingDrives_ = true;
    runInBackground(this, sources_.drives, [this](std::vector<DriveInfo> drives) {
        readingDrives_ = false;
        drives_ = std::move(drives);
        emit drivesChanged();
    });
}

void MonitorModel::stopProcess(std::int32_t pid, const QString& name, std::uint64_t startTime) {
    stopProcess(ProcessIdentity{pid, name.toStdString(), startTime});
}

void MonitorModel::stopProcess(const ProcessIdentity& asked) {
    const std::int32_t pid = asked.pid;
    const QString name = QString::fromStdString(asked.name);
    // The start time the lists saw tells this process from a later one with its number.
    ProcessIdentity identity = asked;
    if (identity.startTime == 0) {
        for (const auto& process : processes_) {
            if (process.id == pid) identity.startTime = process.startTime;
        }
    }
    if (identity.startTime == 0) {
        for (const auto& port : ports_) {
            if (port.pid == pid) identity.startTime = port.startTime;
        }
    }
    if (const auto reason = sources_.stop(identity)) {
        message_ = name + QStringLiteral(": ") + QString::fromStdString(*reason) + QStringLiteral(".");
        emit messageChanged();
        return;
    }
    message_ = QStringLiteral("Asked ") + name + QStringLiteral(" to quit.");
    emit messageChanged();
    std::erase_if(ports_, [pid](const ListeningPort& port) { return port.pid == pid; });
    std::erase_if(processes_, [pid](const ProcessStat& process) { return process.id == pid; });
    emit portsChanged();
    emit processesChanged();
}

}  // namespace korvane
