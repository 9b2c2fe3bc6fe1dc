#include "apps/startup_view.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

#include "apps/apps_text.h"
#include "apps/fitted_intro_view.h"
#include "apps/launch_control.h"
#include "apps/security_check.h"
#include "apps/startup_items.h"
#include "cleanup/path_display.h"
#include "platform/xdg.h"
#include "system/background_qt.h"
#include "ui/card.h"
#include "ui/file_commands.h"
#include "ui/group_heading.h"
#include "ui/layout_clear.h"
#include "ui/page_intro.h"
#include "ui/plain_tool_tip.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/toggle_switch.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// A row with the item's context menu ("Show in Files", "Show Program in Files"): it
// keeps the two paths, not the item.
class ItemRow : public QWidget {
public:
    ItemRow(std::string file, std::optional<std::string> program)
        : file_(std::move(file)), program_(std::move(program)) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        menu.addAction(QObject::tr("Show in Files"), [file = file_] { FileCommands::reveal(file); });
        if (program_) {
            menu.addAction(QObject::tr("Show Program in Files"), [path = *program_] { FileCommands::reveal(path); });
        }
        menu.exec(event->globalPos());
    }

private:
    std::string file_;
    std::optional<std::string> program_;
};

}  // namespace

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

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    sections_ = new QVBoxLayout(list);
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(4);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    rebuild();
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
        [this, generation](Loaded loaded) {
            if (generation != generation_) return;
            unanswered_ = std::move(loaded.unanswered);
            setItems(std::move(loaded.items), std::move(loaded.findings));
            readDisabled();
        });
}

void StartupView::readDisabled() {
    struct Read {
        std::set<std::string> labels;
        std::vector<std::string> unanswered;
    };
    runInBackground(
        this,
        [home = home_, limit = toolTimeLimit_, items = items_, silent = unanswered_] {
            Read read;
            // systemctl already let this load down: the files alone tell the states.
            const bool systemctlSilent = std::find(silent.begin(), silent.end(), "systemctl") != silent.end();
            read.labels = LaunchControl::disabledLabels(
                home, systemctlSilent ? std::chrono::milliseconds::zero() : limit, &read.unanswered, *items);
            return read;
        },
        [this](Read read) {
            for (auto& tool : read.unanswered) {
                if (std::find(unanswered_.begin(), unanswered_.end(), tool) == unanswered_.end())
                    unanswered_.push_back(std::move(tool));
            }
            loading_ = false;
            setDisabled(std::move(read.labels));
            emit loaded();
        });
}

void StartupView::setUnanswered(std::vector<std::string> tools) {
    unanswered_ = std::move(tools);
    rebuild();
}

void StartupView::setItems(std::vector<StartupItem> items,
                           std::map<std::string, std::vector<SecurityFinding>> findings) {
    items_ = std::make_shared<const std::vector<StartupItem>>(std::move(items));
    switchedUnits_.clear();
    findings_ = std::move(findings);
    rebuild();
}

void StartupView::setDisabled(std::set<std::string> disabled) {
    disabled_ = std::move(disabled);
    rebuild();
}

bool StartupView::runsAtLoad(const StartupItem& item) const {
    const auto switched = switchedUnits_.find(item.url);
    return switched != switchedUnits_.end() ? switched->second : item.runsAtLoad;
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
                if (shared->kind != StartupKind::autostart) switchedUnits_[shared->url] = on;
            }
            rebuild();
            runInBackground(
                this,
                [home = home_, limit = toolTimeLimit_, items = items_] {
                    return LaunchControl::disabledLabels(home, limit, nullptr, *items);
                },
                [this, url = shared->url](std::set<std::string> labels) {
                    pending_.erase(url);
                    setDisabled(std::move(labels));
                    emit toggled();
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
    // A switch the user just flipped is made anew with the rest: the focus stays on it.
    refillLayout(sections_, [this] {
        for (const bool yours : {true, false}) {
            std::vector<const StartupItem*> members;
            for (const auto& item : *items_) {
                if ((item.scope == "You") == yours) members.push_back(&item);
            }
            if (members.empty()) continue;
            auto* heading =
                new GroupHeading(yours ? tr("Yours") : tr("All Users and System"), QString::number(members.size()));
            heading->setObjectName(yours ? QStringLiteral("yoursHeading") : QStringLiteral("othersHeading"));
            sections_->addWidget(heading);
            for (const auto* item : members) sections_->addWidget(row(*item));
        }
        sections_->addStretch(1);
    });
}

QWidget* StartupView::row(const StartupItem& item) {
    auto program = SecurityCheck::programPath(item);
    auto* widget = new ItemRow(item.url, program);
    widget->setObjectName(QStringLiteral("startupRow"));
    widget->setAccessibleName(QString::fromStdString(item.label));
    widget->setProperty("url", QString::fromStdString(item.url));
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(4, 2, 4, 2);
    line->setSpacing(10);
    const bool yours = item.scope == "You";
    auto* symbol = new SymbolIcon(yours ? QStringLiteral("person.crop.circle") : QStringLiteral("gearshape.2"), 18,
                                  Tone::secondary);
    symbol->setFixedWidth(TypeScale::pixels(24));
    line->addWidget(symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // The entry's file id or the unit's name: what the item is switched and found by.
    auto* label = new TextLabel(QString::fromStdString(item.label));
    label->setObjectName(QStringLiteral("label"));
    label->setElideMiddle(true);
    texts->addWidget(label);
    auto* programLine =
        new TextLabel(program ? QString::fromStdString(PathDisplay::tilde(*program, home_)) : tr("No program listed"),
                      TextStyle::callout, Tone::secondary);
    programLine->setObjectName(QStringLiteral("program"));
    programLine->setElideMiddle(true);
    texts->addWidget(programLine);
    if (auto found = findings_.find(item.url); found != findings_.end()) {
        for (const auto& finding : found->second) {
            const bool warning = finding.severity == SecurityFinding::Severity::warning;
            auto* findingRow = new QHBoxLayout;
            findingRow->setSpacing(4);
            findingRow->addWidget(new SymbolIcon(
                warning ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("info.circle"), 10,
                warning ? Tone::warning : Tone::secondary));
            auto* text = new TextLabel(QString::fromStdString(finding.message), TextStyle::caption,
                                       warning ? Tone::warning : Tone::secondary);
            text->setObjectName(QStringLiteral("finding"));
            findingRow->addWidget(text, 1);
            texts->addLayout(findingRow);
        }
    }
    const auto refusal = LaunchControl::switchRefusal(item);
    if (yours && refusal) {
        // Why an item of the user's own has no switch, where the eye reads the item.
        auto* reason = new TextLabel(QString::fromStdString(*refusal), TextStyle::caption, Tone::secondary);
        reason->setObjectName(QStringLiteral("noSwitch"));
        reason->setElideMiddle(true);
        texts->addWidget(reason);
    }
    line->addLayout(texts, 1);
    // The user's switch decides, as last confirmed, whatever the item said when it was read;
    // an entry for another desktop (or without its TryExec program) starts in neither state.
    const bool switchable = yours && !refusal;
    const bool switchedOff = switchable && disabled_.contains(LaunchControl::switchName(item));
    if (switchable ? (runsAtLoad(item) || item.startsWhenOn) && !switchedOff : runsAtLoad(item)) {
        auto* atLogin = new TextLabel(tr("At login"), TextStyle::caption, Tone::secondary);
        atLogin->setObjectName(QStringLiteral("atLogin"));
        line->addWidget(atLogin);
    }
    if (yours && !refusal) {
        const bool off = disabled_.contains(LaunchControl::switchName(item));
        const bool waiting = pending_.contains(item.url);
        auto* toggle = new ToggleSwitch;
        toggle->setObjectName(QStringLiteral("switch"));
        toggle->setAccessibleName(QString::fromStdString(item.label));
        toggle->setChecked(!off);
        // While a switch waits for its change to be read back it stays enabled, so it keeps
        // the keyboard focus, and a flip meanwhile is ignored.
        toggle->setToolTip(off ? tr("Turned off: won't start") : tr("Turned on: starts automatically"));
        // The switch holds the page's items, and its item by its place among them.
        const auto index = static_cast<std::size_t>(&item - items_->data());
        connect(toggle, &QCheckBox::clicked, this, [this, items = items_, index, toggle, waiting](bool on) {
            toggle->setChecked(!on);  // flips only once the change is confirmed
            if (!waiting) this->toggle(items, index, on);
        });
        line->addWidget(toggle);
    } else if (yours) {
        auto* lock = new SymbolIcon(QStringLiteral("lock.fill"), 12, Tone::secondary);
        lock->setObjectName(QStringLiteral("lock"));
        lock->setToolTip(plainToolTip(QString::fromStdString(*refusal)));
        line->addWidget(lock);
    } else {
        auto* lock = new SymbolIcon(QStringLiteral("lock.fill"), 12, Tone::secondary);
        lock->setObjectName(QStringLiteral("lock"));
        lock->setToolTip(QString::fromStdString(item.scope) + tr(": only changeable with an admin password"));
        line->addWidget(lock);
    }
    return widget;
}

}  // namespace korvane
