#include "apps/startup_view.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "apps/apps_text.h"
#include "apps/fitted_intro_view.h"
#include "apps/launch_control.h"
#include "apps/security_check.h"
#include "apps/startup_items.h"
#include "cleanup/path_display.h"
#include "platform/xdg.h"
#include "system/background_qt.h"
#include "ui/block_column.h"
#include "ui/card.h"
#include "ui/file_commands.h"
#include "ui/group_heading.h"
#include "ui/page_intro.h"
#include "ui/plain_tool_tip.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/toggle_switch.h"
#include "ui/type_scale.h"
#include "ui/view_place.h"

namespace korvane {

namespace {

// A slice of the list's work lasts about this long, once it has made or taken out a few
// rows or brought a few dozen up to date, and never makes, takes out or deletes more than
// a few dozen: a handful of items is shown in one go, hundreds or thousands over turns of
// the event loop, each leaving room for the window to draw, take keys and lay out what
// changed.
constexpr qint64 sliceMilliseconds = 20;
constexpr int leastRowsPerSlice = 8;
constexpr int leastLinesPerSlice = 64;
constexpr int mostRowsPerSlice = 64;

bool isTabStop(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

}  // namespace

// An item's row, with its context menu ("Show in Files", "Show Program in Files"). What
// the item is and what was found about it are made once; the switch's position, its
// waiting and "At login" follow the page's state in place.
class StartupView::Row : public QWidget {
public:
    Row(StartupView* view, std::size_t index);

    // Whether the row shows that item, with those findings.
    bool shows(const Items& items, std::size_t index, const std::vector<SecurityFinding>& findings) const {
        if (items == items_ && index == index_) return findings == findings_;
        return (*items)[index] == (*items_)[index_] && findings == findings_;
    }
    // Takes the item of a new list that is the same as its own.
    void adopt(const Items& items, std::size_t index) {
        items_ = items;
        index_ = index;
    }
    void apply(const Line& line);
    QWidget* tabStop() const { return switch_; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        menu.addAction(QObject::tr("Show in Files"), [file = item().url] { FileCommands::reveal(file); });
        if (program_) {
            menu.addAction(QObject::tr("Show Program in Files"), [path = *program_] { FileCommands::reveal(path); });
        }
        menu.exec(event->globalPos());
    }

private:
    const StartupItem& item() const { return (*items_)[index_]; }

    StartupView* view_;
    // The row holds the page's items, and its item by its place among them.
    Items items_;
    std::size_t index_;
    std::vector<SecurityFinding> findings_;
    std::optional<std::string> program_;
    QHBoxLayout* line_ = nullptr;
    ToggleSwitch* switch_ = nullptr;
    TextLabel* atLogin_ = nullptr;
    bool waiting_ = false;
};

StartupView::Row::Row(StartupView* view, std::size_t index)
    : view_(view), items_(view->items_), index_(index), program_(SecurityCheck::programPath(item())) {
    const StartupItem& entry = item();
    if (auto found = view->findings_.find(entry.url); found != view->findings_.end()) findings_ = found->second;
    setObjectName(QStringLiteral("startupRow"));
    setAccessibleName(QString::fromStdString(entry.label));
    setProperty("url", QString::fromStdString(entry.url));
    line_ = new QHBoxLayout(this);
    line_->setContentsMargins(4, 2, 4, 2);
    line_->setSpacing(10);
    const bool yours = entry.scope == "You";
    auto* symbol = new SymbolIcon(yours ? QStringLiteral("person.crop.circle") : QStringLiteral("gearshape.2"), 18,
                                  Tone::secondary);
    symbol->setFixedWidth(TypeScale::pixels(24));
    line_->addWidget(symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // The entry's file id or the unit's name: what the item is switched and found by.
    auto* label = new TextLabel(QString::fromStdString(entry.label));
    label->setObjectName(QStringLiteral("label"));
    label->setElideMiddle(true);
    texts->addWidget(label);
    auto* programLine = new TextLabel(program_ ? QString::fromStdString(PathDisplay::tilde(*program_, view->home_))
                                               : StartupView::tr("No program listed"),
                                      TextStyle::callout, Tone::secondary);
    programLine->setObjectName(QStringLiteral("program"));
    programLine->setElideMiddle(true);
    texts->addWidget(programLine);
    for (const auto& finding : findings_) {
        const bool warning = finding.severity == SecurityFinding::Severity::warning;
        auto* findingRow = new QHBoxLayout;
        findingRow->setSpacing(4);
        findingRow->addWidget(
            new SymbolIcon(warning ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("info.circle"),
                           10, warning ? Tone::warning : Tone::secondary));
        auto* text = new TextLabel(QString::fromStdString(finding.message), TextStyle::caption,
                                   warning ? Tone::warning : Tone::secondary);
        text->setObjectName(QStringLiteral("finding"));
        findingRow->addWidget(text, 1);
        texts->addLayout(findingRow);
    }
    const auto refusal = LaunchControl::switchRefusal(entry);
    if (yours && refusal) {
        // Why an item of the user's own has no switch, where the eye reads the item.
        auto* reason = new TextLabel(QString::fromStdString(*refusal), TextStyle::caption, Tone::secondary);
        reason->setObjectName(QStringLiteral("noSwitch"));
        reason->setElideMiddle(true);
        texts->addWidget(reason);
    }
    line_->addLayout(texts, 1);
    if (yours && !refusal) {
        switch_ = new ToggleSwitch;
        switch_->setObjectName(QStringLiteral("switch"));
        switch_->setAccessibleName(QString::fromStdString(entry.label));
        connect(switch_, &QCheckBox::clicked, this, [this](bool on) {
            switch_->setChecked(!on);  // flips only once the change is confirmed
            // While a switch waits for its change to be read back it stays enabled, so it
            // keeps the keyboard focus, and a flip meanwhile is ignored.
            if (!waiting_) view_->toggle(items_, index_, on);
        });
        line_->addWidget(switch_);
    } else {
        auto* lock = new SymbolIcon(QStringLiteral("lock.fill"), 12, Tone::secondary);
        lock->setObjectName(QStringLiteral("lock"));
        lock->setToolTip(yours ? plainToolTip(QString::fromStdString(*refusal))
                               : QString::fromStdString(entry.scope) +
                                     StartupView::tr(": only changeable with an admin password"));
        line_->addWidget(lock);
    }
}

void StartupView::Row::apply(const Line& line) {
    if (switch_) {
        if (switch_->isChecked() == line.off) switch_->setChecked(!line.off);
        const QString tip =
            line.off ? StartupView::tr("Turned off: won't start") : StartupView::tr("Turned on: starts automatically");
        if (switch_->toolTip() != tip) switch_->setToolTip(tip);
        waiting_ = line.waiting;
    }
    if (line.atLogin == (atLogin_ != nullptr)) return;
    if (!line.atLogin) {
        delete atLogin_;
        atLogin_ = nullptr;
        return;
    }
    // Between the texts and the switch (or the lock).
    atLogin_ = new TextLabel(StartupView::tr("At login"), TextStyle::caption, Tone::secondary);
    atLogin_->setObjectName(QStringLiteral("atLogin"));
    line_->insertWidget(line_->count() - 1, atLogin_);
    if (isVisible()) atLogin_->show();
}

StartupView::StartupView(std::string home, QWidget* parent)
    : QWidget(parent), home_(home.empty() ? currentHome() : std::move(home)) {
    setObjectName(QStringLiteral("startupPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setSpacing(14);
    layout->addWidget(
        fittedIntro(tr("Autostart entries and services. Switch your own on or off; system-wide ones "
                       "need an admin. Your desktop's settings list the apps that start at login too.")));
    auto* summary = new QWidget;
    auto* summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(0, 0, 0, 0);
    summaryRow->setSpacing(10);
    shield_ = new SymbolIcon(QStringLiteral("checkmark.shield.fill"), 22, Tone::success);
    summaryRow->addWidget(shield_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    headline_ = new TextLabel(QString());
    headline_->setObjectName(QStringLiteral("headline"));
    headline_->setTextStyle(TextStyle::body, QFont::Medium);
    texts->addWidget(headline_);
    texts->addWidget(new TextLabel(tr("Basic security check: looks for red flags only; it isn't an antivirus."),
                                   TextStyle::callout, Tone::secondary));
    summaryRow->addLayout(texts, 1);
    layout->addWidget(new Card(summary, 12));

    errorRow_ = new QWidget;
    auto* errorLine = new QHBoxLayout(errorRow_);
    errorLine->setContentsMargins(0, 0, 0, 0);
    errorLine->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), 12, Tone::warning));
    error_ = new TextLabel(QString(), TextStyle::callout, Tone::warning);
    error_->setObjectName(QStringLiteral("toggleError"));
    error_->setWordWrap(true);
    errorLine->addWidget(error_, 1);
    layout->addWidget(errorRow_);
    unansweredLine_ = new TextLabel(QString(), TextStyle::callout, Tone::secondary);
    unansweredLine_->setObjectName(QStringLiteral("unanswered"));
    unansweredLine_->setWordWrap(true);
    layout->addWidget(unansweredLine_);

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    list_ = new BlockColumn;
    list_->setSpacing(4);
    scroll_->setWidget(list_);
    layout->addWidget(scroll_, 1);
    nextSlice_.setSingleShot(true);
    nextSlice_.setInterval(0);
    connect(&nextSlice_, &QTimer::timeout, this, [this] { fill(true); });
    // Rows hidden while the page was hidden show again over a few turns; what is owed is
    // announced once they have.
    connect(list_, &BlockColumn::woken, this, [this] {
        if (!filling_) nextSlice_.start();
    });
    rebuild();
}

StartupView::~StartupView() {
    // Thousands of rows deleted at once would hold the window as the page goes.
    scroll_->takeWidget();
    list_->dismantle();
}

int StartupView::warningCount() const {
    int count = 0;
    for (const auto& [url, list] : findings_) {
        for (const auto& finding : list) count += finding.severity == SecurityFinding::Severity::warning ? 1 : 0;
    }
    return count;
}

void StartupView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A showing while a load runs gets that load's answer: a second one would only read
    // the same files again beside it.
    if (!loadsOnShow_ || loading_) return;
    loading_ = true;
    const std::uint64_t generation = ++generation_;
    // What was confirmed before this moment, the reading sees on disk.
    const std::uint64_t readFrom = ++moment_;
    const std::string home = home_;
    const auto limit = toolTimeLimit_;
    // Each tool has a limit of its own: one that never answers holds the page up once and
    // is never asked again in this load, and never takes the time of another, which would
    // then count as silent without having been asked.
    struct Loaded {
        std::vector<StartupItem> items;
        std::map<std::string, std::vector<SecurityFinding>> findings;
        std::vector<std::string> unanswered;
    };
    runInBackground(
        this,
        [home, limit] {
            Loaded loaded;
            auto reading = StartupItems::read(StartupItems::defaultFolders(home), home, limit);
            loaded.items = std::move(reading.items);
            loaded.unanswered = std::move(reading.unanswered);
            const auto packaged = SecurityCheck::packageTest(loaded.items, home, limit, &loaded.unanswered);
            for (const auto& item : loaded.items)
                loaded.findings[item.url] = SecurityCheck::findings(item, packaged, home);
            return loaded;
        },
        [this, generation, readFrom](Loaded loaded) {
            if (generation != generation_) return;
            unanswered_ = std::move(loaded.unanswered);
            takeItems(readFrom, std::move(loaded.items), std::move(loaded.findings));
            readDisabled();
        });
}

void StartupView::readDisabled() {
    struct Read {
        std::set<std::string> labels;
        std::vector<std::string> unanswered;
        std::uint64_t asked = 0;
    };
    runInBackground(
        this,
        [home = home_, limit = toolTimeLimit_, items = items_, silent = unanswered_, asked = ++statesAsked_] {
            Read read;
            // systemctl already let this load down: the files alone tell the states.
            const bool systemctlSilent = std::find(silent.begin(), silent.end(), "systemctl") != silent.end();
            read.labels = LaunchControl::disabledLabels(
                home, systemctlSilent ? std::chrono::milliseconds::zero() : limit, &read.unanswered, *items);
            read.asked = asked;
            return read;
        },
        [this](Read read) {
            for (auto& tool : read.unanswered) {
                if (std::find(unanswered_.begin(), unanswered_.end(), tool) == unanswered_.end())
                    unanswered_.push_back(std::move(tool));
            }
            owesLoaded_ = true;
            takeStates(read.asked, std::move(read.labels));
        });
}

void StartupView::setUnanswered(std::vector<std::string> tools) {
    unanswered_ = std::move(tools);
    rebuild();
}

void StartupView::setItems(std::vector<StartupItem> items,
                           std::map<std::string, std::vector<SecurityFinding>> findings) {
    takeItems(++moment_, std::move(items), std::move(findings));
}

void StartupView::takeItems(std::uint64_t readFrom, std::vector<StartupItem> items,
                            std::map<std::string, std::vector<SecurityFinding>> findings) {
    items_ = std::make_shared<const std::vector<StartupItem>>(std::move(items));
    // A switch confirmed while the items were read may have come too late for the reading.
    std::erase_if(switchedUnits_, [readFrom](const auto& switched) { return switched.second.confirmed < readFrom; });
    findings_ = std::move(findings);
    rebuild();
}

void StartupView::setDisabled(std::set<std::string> disabled) {
    disabled_ = std::move(disabled);
    rebuild();
}

void StartupView::takeStates(std::uint64_t asked, std::set<std::string> disabled) {
    // States read before those already shown were asked (the load's, while a switch was
    // flipped and read back) would undo what the user just saw confirmed.
    if (asked < statesShown_) {
        rebuild();
        return;
    }
    statesShown_ = asked;
    setDisabled(std::move(disabled));
}

bool StartupView::runsAtLoad(const StartupItem& item) const {
    const auto switched = switchedUnits_.find(item.url);
    return switched != switchedUnits_.end() ? switched->second.on : item.runsAtLoad;
}

void StartupView::toggle(std::size_t index, bool on) {
    if (index < items_->size()) toggle(items_, index, on);
}

void StartupView::toggle(const Items& items, std::size_t index, bool on) {
    // The item is shared with the work, not copied: it keeps the list it belongs to.
    const std::shared_ptr<const StartupItem> shared(items, &(*items)[index]);
    // The switch keeps showing the confirmed state until the change has been read back.
    pending_.insert(shared->url);
    rebuild();
    runInBackground(
        this,
        [shared, on, home = home_, limit = toolTimeLimit_] {
            return LaunchControl::setEnabled(*shared, on, home, "/etc/xdg/autostart", limit);
        },
        [this, shared, on](const std::optional<std::string>& failure) {
            if (failure) {
                QString text = QString::fromStdString(*failure).trimmed();
                toggleError_ = QString::fromStdString(shared->label) + QStringLiteral(": ") + text;
            } else {
                toggleError_.reset();
                // A unit switched on is enabled from now on, whatever it was when read.
                if (shared->kind != StartupKind::autostart) switchedUnits_[shared->url] = {on, ++moment_};
            }
            rebuild();
            runInBackground(
                this,
                [home = home_, limit = toolTimeLimit_, items = items_, asked = ++statesAsked_] {
                    return std::make_pair(asked, LaunchControl::disabledLabels(home, limit, nullptr, *items));
                },
                [this, url = shared->url](std::pair<std::uint64_t, std::set<std::string>> read) {
                    pending_.erase(url);
                    ++owesToggled_;
                    takeStates(read.first, std::move(read.second));
                });
        });
}

void StartupView::rebuild() {
    const int warnings = warningCount();
    headline_->setFullText(QString::fromStdString(AppsText::startupHeadline(warnings)));
    shield_->setSymbol(warnings > 0 ? QStringLiteral("exclamationmark.shield.fill")
                                    : QStringLiteral("checkmark.shield.fill"));
    shield_->setTone(warnings > 0 ? Tone::warning : Tone::success);
    errorRow_->setVisible(toggleError_.has_value());
    error_->setFullText(toggleError_.value_or(QString()));
    QStringList silent;
    for (const auto& tool : unanswered_)
        silent << tr("%1 did not answer in time; some items or their states may be missing.")
                      .arg(QString::fromStdString(tool));
    unansweredLine_->setFullText(silent.join(QLatin1Char('\n')));
    unansweredLine_->setVisible(!silent.isEmpty());

    wanted_.clear();
    wantedKeys_.clear();
    std::map<std::string, int> seen;  // a file listed twice is two rows
    for (const bool yours : {true, false}) {
        std::vector<std::size_t> members;
        for (std::size_t i = 0; i < items_->size(); ++i) {
            if (((*items_)[i].scope == "You") == yours) members.push_back(i);
        }
        if (members.empty()) continue;
        Line heading;
        heading.key = yours ? QStringLiteral("yoursHeading") : QStringLiteral("othersHeading");
        heading.heading = true;
        heading.yours = yours;
        heading.count = static_cast<int>(members.size());
        wanted_.push_back(std::move(heading));
        for (const std::size_t index : members) {
            const StartupItem& item = (*items_)[index];
            Line line;
            const int repeat = seen[item.url]++;
            line.key = QString::fromStdString(item.url);
            if (repeat > 0) line.key += QLatin1Char('\n') + QString::number(repeat);
            line.index = index;
            // The user's switch decides, as last confirmed, whatever the item said when it
            // was read; an entry for another desktop (or without its TryExec program) starts
            // in neither state.
            const bool switchable = yours && !LaunchControl::switchRefusal(item);
            line.off = switchable && disabled_.contains(LaunchControl::switchName(item));
            line.waiting = switchable && pending_.contains(item.url);
            line.atLogin = switchable ? (runsAtLoad(item) || item.startsWhenOn) && !line.off : runsAtLoad(item);
            wanted_.push_back(std::move(line));
        }
    }
    for (const Line& line : wanted_) wantedKeys_.insert(line.key);
    ++wantedGeneration_;
    filled_ = 0;
    // The first slice at once: a few items, or the row a switch changed, show without a
    // turn of the event loop in between.
    if (!filling_) fill(false);
}

void StartupView::fill(bool ownTurn) {
    nextSlice_.stop();
    filling_ = true;
    QElapsedTimer clock;
    clock.start();
    int made = 0;
    int looked = 0;
    int dropped = 0;
    // Each row shown would lay out its block again; what changed is laid out once, as the
    // slice ends.
    list_->holdLayout(true);
    const auto over = [&] {
        if (made >= mostRowsPerSlice || dropped >= mostRowsPerSlice) return true;
        return (made + dropped >= leastRowsPerSlice || looked >= leastLinesPerSlice) &&
               clock.elapsed() >= sliceMilliseconds;
    };
    while (!over()) {
        if (filled_ < wanted_.size()) {
            // A line no longer wanted where this one goes leaves first, one a step.
            if (filled_ < shown_.size() && !wantedKeys_.contains(shown_[filled_].key)) {
                drop(filled_);
                ++dropped;
                continue;
            }
            const std::uint64_t generation = wantedGeneration_;
            const Line line = wanted_[filled_];
            const Placed placed = place(filled_, line);
            made += placed.made ? 1 : 0;
            dropped += placed.dropped ? 1 : 0;
            ++looked;
            // A state that changed meanwhile (a focus change that led to a switch) starts over.
            if (generation == wantedGeneration_) ++filled_;
            continue;
        }
        if (shown_.size() <= wanted_.size()) break;
        drop(shown_.size() - 1);
        ++dropped;
    }
    // The rows that went are deleted a few at a time too, and only in a turn of their own:
    // the signal of one of them may have led here.
    if (ownTurn) {
        int deleted = 0;
        while (!gone_.empty() && deleted < mostRowsPerSlice &&
               !(deleted >= leastRowsPerSlice && clock.elapsed() >= sliceMilliseconds)) {
            delete gone_.back();
            gone_.pop_back();
            ++deleted;
        }
    }
    list_->holdLayout(false);
    filling_ = false;
    if (filled_ < wanted_.size() || shown_.size() > wanted_.size() || !gone_.empty()) {
        nextSlice_.start();
        return;
    }
    // Rows hidden while the page was are not shown yet: announced once they are.
    if (list_->isWaking()) return;
    announce();
}

void StartupView::announce() {
    if (owesLoaded_) {
        owesLoaded_ = false;
        loading_ = false;
        emit loaded();
    }
    for (; owesToggled_ > 0; --owesToggled_) emit toggled();
}

bool StartupView::current(const Shown& shown, const Line& line) const {
    if (shown.key != line.key) return false;
    if (line.heading) return true;
    const auto found = findings_.find((*items_)[line.index].url);
    static const std::vector<SecurityFinding> none;
    return shown.row->shows(items_, line.index, found == findings_.end() ? none : found->second);
}

void StartupView::update(const Shown& shown, const Line& line) {
    if (line.heading) {
        auto* heading = static_cast<GroupHeading*>(shown.widget);
        const QString count = QString::number(line.count);
        if (heading->trailing() != count) heading->setTrailing(count);
        return;
    }
    shown.row->adopt(items_, line.index);
    shown.row->apply(line);
}

StartupView::Placed StartupView::place(std::size_t at, const Line& line) {
    const auto same = std::find_if(shown_.begin() + static_cast<std::ptrdiff_t>(at), shown_.end(),
                                   [&line](const Shown& shown) { return shown.key == line.key; });
    if (same != shown_.end() && current(*same, line)) {
        // Kept; moved up when what stood before it went or comes later.
        if (same != shown_.begin() + static_cast<std::ptrdiff_t>(at)) {
            const int from = static_cast<int>(same - shown_.begin());
            const Shown kept = *same;
            shown_.erase(same);
            shown_.insert(shown_.begin() + static_cast<std::ptrdiff_t>(at), kept);
            list_->moveWidget(from, static_cast<int>(at));
            orderTab(at);
        }
        update(shown_[at], line);
        return {};
    }
    // Made anew: a new item, or one that changed since its row was made.
    Shown made;
    made.key = line.key;
    if (line.heading) {
        auto* heading =
            new GroupHeading(line.yours ? tr("Yours") : tr("All Users and System"), QString::number(line.count));
        heading->setObjectName(line.key);
        made.widget = heading;
    } else {
        made.row = new Row(this, line.index);
        made.row->apply(line);
        made.widget = made.row;
    }
    const std::ptrdiff_t old = same == shown_.end() ? -1 : same - shown_.begin();
    // Where the focus was on the row it replaces, it goes to the same control of the new one.
    QWidget* focus = window()->focusWidget();
    QWidget* was = old >= 0 ? shown_[static_cast<std::size_t>(old)].widget : nullptr;
    const bool focused = was && focus && was->isVisible() && (focus == was || was->isAncestorOf(focus));
    QWidget* sameControl = nullptr;
    QPointer<QWidget> block;
    std::optional<ViewPlace> kept;
    if (focused) {
        const Row* wasRow = shown_[static_cast<std::size_t>(old)].row;
        // The switch, by far the most common: given to the new switch at once. The line
        // itself, holding the focus for its item: the new line holds it. Anything else is
        // found again the long way round.
        if (wasRow && focus == wasRow->tabStop() && made.row && made.row->tabStop() && isTabStop(made.row->tabStop())) {
            sameControl = made.row->tabStop();
        } else if (focus == was) {
            sameControl = made.widget;
        } else {
            block = was->parentWidget();
            kept = holdFocusAround(was);
        }
    }
    shown_.insert(shown_.begin() + static_cast<std::ptrdiff_t>(at), made);
    list_->insertWidget(static_cast<int>(at), made.widget);
    orderTab(at);
    if (sameControl) sameControl->setFocus(Qt::OtherFocusReason);
    if (old >= 0) drop(static_cast<std::size_t>(old) + 1);
    if (sameControl == made.widget) {
        list_->layOut();
        ViewPlace::holdOn(made.widget);
    }
    if (kept) {
        restoreWithin(*kept);
        // The block only held the focus meanwhile: it starts nothing, but shows no ring and
        // may be left empty. The new line holds it for its item.
        if (block && window()->focusWidget() == block) {
            list_->layOut();
            ViewPlace::holdOn(made.widget);
        }
    }
    return {true, old >= 0};
}

void StartupView::drop(std::size_t at) {
    QWidget* widget = shown_[at].widget;
    QWidget* focus = window()->focusWidget();
    // Its item goes for good: the focus goes to the line that stands in its place once it
    // has gone (the one before it at the list's end), as an item that starts nothing, before
    // its control is hidden and would pass the focus on to the next one. Where that line
    // goes too, the focus moves on with the lines that go, to the first one that stays.
    QWidget* heir = nullptr;
    if (focus && widget->isVisible() && (focus == widget || widget->isAncestorOf(focus))) {
        // A line not shown yet (the list shows its rows again over a few turns) can't take
        // it; nor can anything, with no line left, but the list's area itself.
        for (const std::size_t line : {at + 1, at - 1}) {
            if (line < shown_.size() && shown_[line].widget->isVisible()) {
                heir = shown_[line].widget;
                break;
            }
        }
        if (!heir) heir = scroll_;
        heir->setFocus(Qt::OtherFocusReason);
    }
    shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(at));
    // It leaves the list at once and is deleted in a later turn of the event loop. Until
    // then it is no row of the list.
    list_->takeWidget(static_cast<int>(at));
    widget->setObjectName(QString());
    // Nor does Tab stop there: the Tab chain is put in the order of the list without it.
    for (QWidget* control : widget->findChildren<QWidget*>()) control->setFocusPolicy(Qt::NoFocus);
    gone_.push_back(widget);
    if (heir) {
        // Brought into view where it stands once the list is laid out without the line.
        list_->layOut();
        ViewPlace::holdOn(heir);
    }
}

ViewPlace StartupView::holdFocusAround(QWidget* line) {
    // The user's place within the line's block of the list: within the whole list, it
    // would be looked for among thousands of rows. The block holds the focus meanwhile,
    // so that a control hidden with its line passes it on to no other, and stays as long
    // as it holds it.
    QWidget* block = line->parentWidget();
    ViewPlace place = ViewPlace::keep(block);
    block->setFocus(Qt::OtherFocusReason);
    return place;
}

void StartupView::restoreWithin(ViewPlace& place) {
    // The list is laid out first, so the focus is brought into view where its row stands.
    list_->layOut();
    place.restore();
}

void StartupView::orderTab(std::size_t at) {
    if (!shown_[at].row) return;
    QWidget* stop = shown_[at].row->tabStop();
    if (!stop || !isTabStop(stop)) return;
    const auto stopOf = [this](std::size_t i) -> QWidget* {
        QWidget* found = shown_[i].row ? shown_[i].row->tabStop() : nullptr;
        return found && isTabStop(found) ? found : nullptr;
    };
    // After the switch of the nearest row above.
    for (std::size_t before = at; before-- > 0;) {
        if (QWidget* previous = stopOf(before)) {
            // Qt looks for the control before the switch in the Tab chain through every
            // widget there that takes no focus. A row made now stands at the chain's end,
            // after what every row made before it left there: thousands of widgets once a
            // reload has made every row over. The row stands in for a control for the
            // length of the call, so the look ends at the row.
            QWidget* row = shown_[at].widget;
            const Qt::FocusPolicy policy = row->focusPolicy();
            row->setFocusPolicy(Qt::TabFocus);
            QWidget::setTabOrder(previous, stop);
            row->setFocusPolicy(policy);
            return;
        }
    }
    // Else before the switch of the nearest row below, after what Tab reaches before that.
    for (std::size_t after = at + 1; after < shown_.size(); ++after) {
        QWidget* next = stopOf(after);
        if (!next) continue;
        for (QWidget* previous = next->previousInFocusChain(); previous && previous != next;
             previous = previous->previousInFocusChain()) {
            if (previous->isWindow()) break;
            if (previous != stop && isTabStop(previous)) {
                QWidget::setTabOrder(previous, stop);
                return;
            }
        }
        break;
    }
    // The list's only switch: in the window's order, while the list holds little else.
    ViewPlace::followLayout(this);
}

}  // namespace korvane
