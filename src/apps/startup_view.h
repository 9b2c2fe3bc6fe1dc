#pragma once

// The Explorer's Startup Items page: the user's and the system's autostart entries and
// services in two sections ("Yours", "All Users and System"), each with its program and
// security findings, the warnings counted in a header card, and a switch for the user's
// own items. It keeps everything in its own state and reads it afresh each time it is
// shown (a showing while a load runs starts no second one); the reading and every switch
// run on the thread pool. The items are shared, never copied, by the rows and the work
// handed to the pool, however long an item's command line.
//
// The list follows the state a few rows at a time, one short slice of work per turn of the
// event loop, so that thousands of items never hold the window up: rows are made, taken
// out and deleted a few dozen a slice, and the list (a BlockColumn) lays out only the
// blocks of rows that changed. A row is made once for its item and kept while the item
// and its findings stay the same (a load that finds the same items, a switch): only its
// switch, the switch's waiting and "At login" follow the state, in place. So the
// keyboard's focus, the list's scrolling and the Tab order stay where the user left them,
// and the rows not yet made over never leave a gap.

#include <QString>
#include <QTimer>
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

class QScrollArea;

namespace korvane {

class BlockColumn;
class SymbolIcon;
class TextLabel;
class ViewPlace;

class StartupView : public QWidget {
    Q_OBJECT
public:
    // `home` is the user's home folder (the current one when empty).
    explicit StartupView(std::string home = {}, QWidget* parent = nullptr);
    ~StartupView() override;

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
    // Whether a load started by a showing has yet to deliver and show its rows.
    bool isLoading() const { return loading_; }

signals:
    // The items, then the disabled labels, arrived and every row shows them; a switch
    // finished and its row shows the outcome.
    void loaded();
    void toggled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Row;
    using Items = std::shared_ptr<const std::vector<StartupItem>>;

    // One line of the list as the state wants it: a section's heading, or an item's row.
    struct Line {
        QString key;  // the section, or the item's file (with its repeat, if any)
        bool heading = false;
        bool yours = false;     // a heading's section
        int count = 0;          // a heading's number of items
        std::size_t index = 0;  // a row's item, by its place in items()
        bool off = false;       // a row's switch: turned off
        bool waiting = false;   // a row's switch: waits for its change to be confirmed
        bool atLogin = false;   // a row's "At login"
    };
    // A line of the list as it stands.
    struct Shown {
        QString key;
        QWidget* widget = nullptr;
        Row* row = nullptr;  // none for a heading
    };

    // Sets the header at once and the list over the next slices.
    void rebuild();
    // Brings the list's next lines up to date, for as long as a slice lasts; in a turn of
    // its own (`ownTurn`), also deletes rows that went.
    void fill(bool ownTurn);
    struct Placed {
        bool made = false;     // a widget was made for the line
        bool dropped = false;  // and the one it replaces went
    };
    // Puts the line at `at`.
    Placed place(std::size_t at, const Line& line);
    bool current(const Shown& shown, const Line& line) const;
    void update(const Shown& shown, const Line& line);
    // Takes the line at `at` out of the list.
    void drop(std::size_t at);
    // Keeps the user's place around a line that holds the focus and is about to go.
    ViewPlace holdFocusAround(QWidget* line);
    // Gives the focus back after its row was made anew or went.
    void restoreWithin(ViewPlace& place);
    // Puts the switch of the row at `at` in the Tab order where the list shows it.
    void orderTab(std::size_t at);
    void announce();
    void readDisabled();
    // The switches' states read in the background: `asked` counts when they were asked.
    void takeStates(std::uint64_t asked, std::set<std::string> disabled);
    bool runsAtLoad(const StartupItem& item) const;
    // Items read from `readFrom` on (a moment of `moment_`).
    void takeItems(std::uint64_t readFrom, std::vector<StartupItem> items,
                   std::map<std::string, std::vector<SecurityFinding>> findings);
    void toggle(const Items& items, std::size_t index, bool on);

    std::string home_;
    Items items_ = std::make_shared<const std::vector<StartupItem>>();
    // Units switched here, by file, with the position confirmed: they start at login from
    // now on, or no longer do, whatever they were when read. Kept until items read after
    // the confirmation arrive.
    struct Switched {
        bool on = false;
        std::uint64_t confirmed = 0;  // the moment, counted by `moment_`
    };
    std::map<std::string, Switched> switchedUnits_;
    // Counts the moments a reading of the items starts and a switch is confirmed, to tell
    // which came first.
    std::uint64_t moment_ = 0;
    std::set<std::string> disabled_;
    std::optional<QString> toggleError_;
    std::vector<std::string> unanswered_;
    std::set<std::string> pending_;
    std::chrono::milliseconds toolTimeLimit_ = Shell::probeLimit;
    std::map<std::string, std::vector<SecurityFinding>> findings_;
    std::uint64_t generation_ = 0;
    std::uint64_t statesAsked_ = 0;
    std::uint64_t statesShown_ = 0;
    bool loadsOnShow_ = true;
    bool loading_ = false;
    std::vector<Line> wanted_;
    std::set<QString> wantedKeys_;
    std::uint64_t wantedGeneration_ = 0;
    std::size_t filled_ = 0;
    std::vector<Shown> shown_;
    // Rows out of the list, to be deleted.
    std::vector<QWidget*> gone_;
    QTimer nextSlice_;
    bool filling_ = false;
    // Signals owed once the list shows what they announce.
    bool owesLoaded_ = false;
    int owesToggled_ = 0;
    SymbolIcon* shield_;
    TextLabel* headline_;
    QWidget* errorRow_;
    TextLabel* error_;
    TextLabel* unansweredLine_;
    QScrollArea* scroll_;
    BlockColumn* list_;
};

}  // namespace korvane
