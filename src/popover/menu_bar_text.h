#pragma once

// The tray label's words: the free space (with what cleaning would add while space runs
// low) and, when switched on, the processor, memory and network figures. The same text
// is the tray icon's tool tip and the accessible name of its picture. Live figures keep
// their width: CPU and rates are padded with figure spaces to four characters.

#include <QString>

#include <cstdint>
#include <optional>

#include "index/disk_status.h"
#include "system/system_stats.h"

namespace korvane {

class AppModel;
class MonitorModel;

// Everything the label reads from the main model and the monitor.
struct MenuBarFigures {
    std::optional<DiskStatus> status;
    DiskLevel level = DiskLevel::ok;
    std::int64_t reclaimable = 0;
    bool showCPU = false;
    bool showMemory = false;
    bool showNetwork = false;
    double cpu = 0;  // 0 … 1
    std::optional<MemoryStats> memory;
    double downloadRate = 0;  // bytes per second
    double uploadRate = 0;

    bool anyStats() const { return showCPU || showMemory || showNetwork; }
};

namespace MenuBarText {
// Reads the figures; without a monitor the live figures are zero and memory is absent.
MenuBarFigures figures(const AppModel& model, const MonitorModel* monitor);
QString title(const MenuBarFigures& figures);
QString title(const AppModel& model, const MonitorModel* monitor);
// Figure spaces (U+2007) in front until the text is `width` characters long.
QString padded(const QString& text, int width);
// The level's symbol: "internaldrive", "exclamationmark.triangle", "exclamationmark.octagon.fill".
QString symbol(DiskLevel level);
// A rate cut to whole bytes per second (never rounded up), as ByteFormat's rate text.
QString rate(double perSecond);
// Whole units of 2^30 bytes, halves away from zero.
std::int64_t wholeGibibytes(std::int64_t bytes);
}  // namespace MenuBarText

}  // namespace korvane
