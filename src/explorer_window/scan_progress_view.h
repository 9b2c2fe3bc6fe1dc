#pragma once

// What the index pages show while the scope has no index yet: which scope is read, a
// progress bar, the running counts with an estimate of the time left, and why only the
// first scan takes long. It has no controls; it redraws as the model's scan progresses.

#include <QWidget>

#include <cstdint>
#include <optional>

#include "platform/date.h"

class QProgressBar;

namespace korvane {

class ExplorerModel;
class SymbolIcon;
class TextLabel;

class ScanProgressView : public QWidget {
    Q_OBJECT
public:
    explicit ScanProgressView(ExplorerModel& model, QWidget* parent = nullptr);

    // The time-left text; none before 5 % of the expected bytes, without an estimate of
    // them or without a start time.
    static std::optional<QString> remaining(std::int64_t indexedBytes, std::int64_t expectedBytes,
                                            std::optional<Date> started, Date now);
    // "12,345 files · 3.2 GB · About 4 minutes left"
    static QString countsLine(std::int64_t files, std::int64_t bytes, const std::optional<QString>& remaining);

private:
    void refresh();

    ExplorerModel& model_;
    SymbolIcon* symbol_;
    TextLabel* title_;
    QProgressBar* bar_;
    TextLabel* counts_;
};

}  // namespace korvane
