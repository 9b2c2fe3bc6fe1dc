#pragma once

// The row of live figures under the popover's header (CPU, memory, network and, with a
// battery, the battery); a click unfolds the busiest processes and the listening ports.
// While on screen the strip is one of the monitor's viewers, so it samples every 2 s.

#include <QWidget>

class QVBoxLayout;

namespace korvane {

class MonitorModel;
class Refresher;

class StatsStrip : public QWidget {
    Q_OBJECT
public:
    explicit StatsStrip(MonitorModel& monitor, QWidget* parent = nullptr);
    ~StatsStrip() override;

    bool showDetails() const { return showDetails_; }
    void toggleDetails();
    void refreshNow();

    // The tile values as the strip words them.
    static QString cpuText(double cpu);
    static QString memoryText(std::int64_t used, std::int64_t total);
    static QString networkText(double download, double upload);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    MonitorModel& monitor_;
    Refresher* refresher_;
    QVBoxLayout* layout_;
    bool showDetails_ = false;
    bool viewing_ = false;
};

}  // namespace korvane
