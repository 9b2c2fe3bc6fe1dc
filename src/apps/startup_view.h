#pragma once

// The Explorer's Startup Items page: the user's and the system's autostart entries and
// services in two sections ("Yours", "All Users and System"), each with its program and
// security findings, the warnings counted in a header card, and a switch for the user's
// own items. It keeps everything in its own state and reads it afresh each time it is
// shown (a showing while a load runs starts no second one); the reading and every switch
// run on the thread pool. The items are shared, never copied, by the rows and the work
// handed to the pool, however long an item's command line.

#include <QWidget>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps/security_finding.h"
#include "apps/startup_item.h"
#include "cleanup/shell.h"

class QVBoxLayout;

namespace korvane {

class SymbolIcon;
class TextLabel;

class StartupView : public QWidget {
    Q_OBJECT
public:
    // `home` is the user's home folder (the current one when empty).
    explicit StartupView(std::string home = {}, QWidget* parent = nullptr);

    const std::vector<StartupItem>& items() const { return *items_; }
    const std::set<std::string>& disabled() const { return disabled_; }
    const std::optional<QString>& toggleError() const { return toggleError_; }
    int warningCount() const;

    // What a load or a switch delivers; tests and pictures hand in their own.
    void setItems(std::vector<StartupItem> items, std::map<std::string, std::vector<SecurityFinding>> findings);
    void setDisabled(std::set<std::string> disabled);
    // Switches the item at `index` of items() on or off.
    void toggle(std::size_t index, bool on);
    // Off for pictures that show items handed in with setItems().
    void setLoadsOnShow(bool loads) { loadsOnShow_ = loads; }
    // How long a tool may take to answer before it counts as no answer.
    void setToolTimeLimit(std::chrono::milliseconds limit) { toolTimeLimit_ = limit; }
    // Tools that gave no answer while loading, each named in a line on the page.
    void setUnanswered(std::vector<std::string> tools);
    const std::vector<std::string>& unanswered() const { return unanswered_; }
    // Items whose switch waits for its change to be confirmed.
    const std::set<std::string>& pending() const { return pending_; }
    // Whether a load started by a showing has yet to deliver.
    bool isLoading() const { return loading_; }

signals:
    // The items, then the disabled labels, arrived; a switch finished.
    void loaded();
    void toggled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* row(const StartupItem& item);
    void readDisabled();
    bool runsAtLoad(const StartupItem& item) const;

    using Items = std::shared_ptr<const std::vector<StartupItem>>;
    void toggle(const Items& items, std::size_t index, bool on);

    std::string home_;
    Items items_ = std::make_shared<const std::vector<StartupItem>>();
    // Units switched here, by file, with the position confirmed: they start at login from
    // now on, or no longer do, whatever they were when read.
    std::map<std::string, bool> switchedUnits_;
    std::set<std::string> disabled_;
    std::optional<QString> toggleError_;
    std::vector<std::string> unanswered_;
    std::set<std::string> pending_;
    std::chrono::milliseconds toolTimeLimit_ = Shell::probeLimit;
    std::map<std::string, std::vector<SecurityFinding>> findings_;
    std::uint64_t generation_ = 0;
    bool loadsOnShow_ = true;
    bool loading_ = false;
    SymbolIcon* shield_;
    TextLabel* headline_;
    QWidget* errorRow_;
    TextLabel* error_;
    TextLabel* unansweredLine_;
    QVBoxLayout* sections_;
};

}  // namespace korvane
