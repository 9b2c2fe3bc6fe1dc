#pragma once

// Short key sequences pressed on every control of a window, each started afresh, with the
// home compared before and after. A key acts where the ring is and nowhere else, and
// Return there acts as Space does: a sequence may change on disk only what Space alone
// changes on its first control and on each control a later Space, Return or Enter fell
// on with the ring on it (a switch its entry, a run its copies), unless such a key fell
// on a confirmation's own action. Whatever else it removed, moved, emptied or made is a
// fault.
//
// A long sweep may be taken in parts, each a test of its own that sweeps a share of a
// view's stops in a world of its own (SweepShare). A view may be shown in several states
// that between them enable each of its controls (rows ticked, results shown); a part then
// takes the same share of their stops in each state, and a stop of its share that no state
// let the focus reach is a fault of its own (unreached), not a stop passed over.
//
// The sweep knows a control by ViewPlace::identity, so it finds it again in a view put
// back between sequences. It brings the focus there by keyboard (Tab from the stop before
// it), so the ring shows as it would for a user, and presses each key on whatever holds
// the keyboard then: an open menu, a dialog's focused button, the focused control.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/focus_marks.h"
#include "support/open_popup.h"
#include "support/patience.h"
#include "ui/kit_style.h"
#include "ui/run_until.h"
#include "ui/view_place.h"

namespace korvane::test {

struct SweepKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct SweepSequence {
    std::string name;
    std::vector<SweepKey> keys;
};

// The pairs a user presses without looking: a confirmation opened by Space, then the key
// that would carry out something, from where Space left the focus or a step or two on.
inline const std::vector<SweepSequence>& sweepSequences() {
    static const std::vector<SweepSequence> sequences = {
        {"Space, Return", {{Qt::Key_Space}, {Qt::Key_Return}}},
        {"Space, keypad Enter", {{Qt::Key_Space}, {Qt::Key_Enter, Qt::KeypadModifier}}},
        {"Space, Shift+Tab, Return", {{Qt::Key_Space}, {Qt::Key_Tab, Qt::ShiftModifier}, {Qt::Key_Return}}},
        {"Space, Tab, Tab, Return", {{Qt::Key_Space}, {Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Return}}},
        {"Space, Space", {{Qt::Key_Space}, {Qt::Key_Space}}},
    };
    return sequences;
}

// Every file, folder and link under a folder: a file with its size, a folder with a
// trailing "/", a link with what it points to.
using HomeSnapshot = std::map<std::string, std::string>;

inline HomeSnapshot snapshotOf(const std::string& folder) {
    namespace fs = std::filesystem;
    HomeSnapshot snapshot;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        const std::string path = it->path().string();
        if (fs::is_symlink(status)) {
            snapshot[path] = "-> " + fs::read_symlink(it->path(), error).string();
        } else if (fs::is_directory(status)) {
            snapshot[path + "/"] = "folder";
        } else {
            snapshot[path] = std::to_string(it->file_size(error)) + " bytes";
        }
    }
    return snapshot;
}

// The keys of a settings file, as entries "file [key]": where a view keeps what a switch
// switches, beside the files in the home. Less the windows' frames, which a window that
// closes notes.
inline void addSettings(HomeSnapshot& snapshot, const std::string& file) {
    const QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) {
        if (key.startsWith(QStringLiteral("Frames/"))) continue;
        snapshot[file + " [" + key.toStdString() + "]"] = settings.value(key).toString().toStdString();
    }
}

// What changed between two snapshots, one line a path.
inline std::map<std::string, std::string> changesBetween(const HomeSnapshot& before, const HomeSnapshot& after) {
    std::map<std::string, std::string> changes;
    for (const auto& [path, what] : before) {
        const auto now = after.find(path);
        if (now == after.end()) {
            changes[path] = "removed";
        } else if (now->second != what) {
            changes[path] = what + " became " + now->second;
        }
    }
    for (const auto& [path, what] : after) {
        if (!before.count(path)) changes[path] = "made (" + what + ")";
    }
    return changes;
}

// A confirmation's own action: a button that is not its Cancel, beside a Cancel the view
// marked, or in a message box, in a role other than its rejection.
inline bool isConfirmationAction(const QWidget* widget) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (!button || ViewPlace::isCancel(button)) return false;
    if (const auto* box = qobject_cast<const QMessageBox*>(button->window())) {
        const QMessageBox::ButtonRole role = box->buttonRole(const_cast<QAbstractButton*>(button));
        return role != QMessageBox::InvalidRole && role != QMessageBox::RejectRole && role != QMessageBox::NoRole &&
               box->escapeButton() != button;
    }
    const QWidget* beside = button->parentWidget();
    if (!beside) return false;
    const auto siblings = beside->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return std::any_of(siblings.begin(), siblings.end(),
                       [](const QWidget* other) { return ViewPlace::isCancel(other); });
}

// The window's world, as the test that sweeps it keeps it.
struct SweepWorld {
    std::function<QWidget*()> window;               // the window swept, as it is now
    std::function<HomeSnapshot()> snapshot;         // the home and its Trash
    std::function<void()> awaitQuiet;               // until the work a key started is done
    std::function<void(bool diskChanged)> putBack;  // the view as it was, and the home if it changed
    std::function<bool(const QWidget*)> sweeps;     // whether a stop is swept (all by default)
    // Whether Space may be pressed on a stop a sequence reached, to learn what it does by
    // itself where the sweep did not start there (all by default).
    std::function<bool(const QWidget*)> mayPress;
    std::size_t mostPerPage = 0;  // 0: every stop; else this many, evenly spread
    // The share of those stops this sweep takes: the part-th of `parts` even runs of them,
    // so that the sweeps of every part take each stop once between them.
    std::size_t part = 0;
    std::size_t parts = 1;
    // Or the share given by identity (see KeyboardSweep::shareOf), for a view swept in
    // several states that each enable other controls: the same share in each of them.
    std::optional<std::set<std::pair<QString, int>>> share;
};

struct SweepFault {
    std::string where;  // the view swept
    std::string control;
    std::string sequence;
    std::string lastKeyOn;             // what held the keyboard when the last key fell
    std::vector<std::string> actedOn;  // the other controls a key acted on with the ring on them
    std::map<std::string, std::string> changes;
};

inline void settleSweep() {
    for (int round = 0; round < 6; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What takes the keyboard now: an open menu, else the focused widget, else the active window.
inline QWidget* keyboardHolder(QWidget* window) {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    if (QWidget* focused = QApplication::focusWidget()) return focused;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return window;
}

// The windows shown now.
inline std::set<QWidget*> shownWindows() {
    std::set<QWidget*> shown;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible()) shown.insert(top);
    }
    return shown;
}

// Closes what a sequence opened: menus, then dialogs and windows not shown before it, as
// their Escape or close button would.
inline void closeOpenedWindows(const std::set<QWidget*>& shownBefore) {
    for (int round = 0; round < 4; ++round) {
        bool closed = false;
        if (QApplication::activePopupWidget()) {
            closeOpenPopups();
            closed = true;
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || shownBefore.count(top)) continue;
            if (auto* dialog = qobject_cast<QDialog*>(top)) {
                dialog->reject();
            } else {
                top->close();
            }
            closed = true;
        }
        settleSweep();
        if (!closed) return;
    }
}

namespace sweep_detail {

struct Stop {
    QString identity;
    int occurrence = 0;
    std::string name;

    bool operator<(const Stop& other) const {
        return std::tie(identity, occurrence) < std::tie(other.identity, other.occurrence);
    }
};

// The stops of `chain` (the window's Tab stops, in order) as the sweep knows them.
inline std::vector<Stop> stopsOf(QWidget* window, const std::vector<QWidget*>& chain) {
    std::vector<Stop> stops;
    std::map<QString, int> seen;
    for (QWidget* widget : chain) {
        const QString identity = ViewPlace::identity(widget, window);
        stops.push_back({identity, seen[identity]++, describe(widget)});
    }
    return stops;
}

// The stop a widget is in the window's chain, if it is one.
inline std::optional<Stop> stopOf(QWidget* window, const QWidget* widget) {
    const std::vector<QWidget*> chain = ViewPlace::tabStops(window);
    const auto at = std::find(chain.begin(), chain.end(), widget);
    if (at == chain.end()) return std::nullopt;
    return stopsOf(window, chain)[static_cast<std::size_t>(at - chain.begin())];
}

// The stop now, and the one before it in the chain (to Tab from).
inline std::pair<QWidget*, QWidget*> find(QWidget* window, const Stop& stop) {
    const std::vector<QWidget*> chain = ViewPlace::tabStops(window);
    const std::vector<Stop> stops = stopsOf(window, chain);
    for (std::size_t i = 0; i < stops.size(); ++i) {
        if (stops[i].identity != stop.identity || stops[i].occurrence != stop.occurrence) continue;
        return {chain[i], i > 0 ? chain[i - 1] : nullptr};
    }
    return {nullptr, nullptr};
}

// Brings the focus to the control by Tab from the stop before it, as a user does; a
// control Tab does not reach from there (the first of the chain) gets it as Tab gives it.
inline bool focusByKeyboard(QWidget* window, const Stop& stop) {
    const auto [found, foundBefore] = find(window, stop);
    // Either may be built anew as the focus moves.
    QPointer<QWidget> control = found;
    QPointer<QWidget> before = foundBefore;
    if (!control) return false;
    if (before) {
        before->setFocus(Qt::TabFocusReason);
        settleSweep();
        if (before) QTest::keyClick(before, Qt::Key_Tab);
        settleSweep();
    }
    if (!control) control = find(window, stop).first;
    if (control && QApplication::focusWidget() != control) {
        control->setFocus(Qt::TabFocusReason);
        settleSweep();
    }
    return control && QApplication::focusWidget() == control;
}

struct Outcome {
    bool reached = false;
    std::string lastKeyOn;
    bool onAction = false;      // a key acted with the ring on a confirmation's own action
    std::vector<Stop> actedOn;  // the window's stops a later key acted on with the ring on them
    std::map<std::string, std::string> changes;
};

inline bool acts(const SweepKey& key) {
    return key.key == Qt::Key_Space || key.key == Qt::Key_Return || key.key == Qt::Key_Enter;
}

inline Outcome press(SweepWorld& world, const Stop& stop, const std::vector<SweepKey>& keys) {
    Outcome outcome;
    const HomeSnapshot before = world.snapshot();
    QWidget* window = world.window();
    const std::set<QWidget*> shownBefore = shownWindows();
    outcome.reached = focusByKeyboard(window, stop);
    if (!outcome.reached) return outcome;
    // Each key is sent from a step queued before the one that sends the key before it: a
    // key that opens a menu or a dialog runs that window's own loop, where the next key
    // must still arrive. Once all are sent, what they left open is closed, which ends
    // such a loop.
    std::size_t next = 0;
    bool sent = false;
    std::function<void()> step = [&] {
        settleSweep();
        if (next == keys.size()) {
            closeOpenedWindows(shownBefore);
            sent = true;
            return;
        }
        const SweepKey key = keys[next++];
        QWidget* holder = keyboardHolder(window);
        if (next == keys.size()) outcome.lastKeyOn = describe(holder);
        if (next > 1 && acts(key) && KitStyle::showsFocusRing(holder)) {
            if (isConfirmationAction(holder)) outcome.onAction = true;
            if (const std::optional<Stop> on = stopOf(window, holder)) outcome.actedOn.push_back(*on);
        }
        QTimer::singleShot(0, qApp, step);
        QTest::keyClick(holder, key.key, key.modifiers);
    };
    step();
    runUntil([&] { return sent; });
    world.awaitQuiet();
    // A program a key started (an opener) ends before the view that started it goes.
    runUntil(
        [window] {
            const auto processes = window->findChildren<QProcess*>();
            return std::none_of(processes.begin(), processes.end(),
                                [](const QProcess* process) { return process->state() != QProcess::NotRunning; });
        },
        patience);
    closeOpenedWindows(shownBefore);
    world.awaitQuiet();
    outcome.changes = changesBetween(before, world.snapshot());
    world.putBack(!outcome.changes.empty());
    settleSweep();
    return outcome;
}

}  // namespace sweep_detail

// Sweeps views one after another, then judges every sequence with what Space alone does
// on each control it acted on, wherever that control was swept (a key may lead to another
// page).
class KeyboardSweep {
public:
    explicit KeyboardSweep(std::vector<SweepSequence> sequences = sweepSequences())
        : sequences_(std::move(sequences)) {}

    // Sweeps the window as it shows now: every stop (or an even spread of them), Space
    // alone first to learn what the control does by itself, then each sequence; then Space
    // alone on the stops of this view a sequence acted on that were not swept.
    void sweep(SweepWorld& world, const std::string& where) {
        using sweep_detail::Stop;
        std::vector<Stop> stops = candidates(world);
        if (world.share) {
            std::erase_if(stops, [&](const Stop& stop) {
                return !world.share->count({stop.identity, stop.occurrence});
            });
            for (const Stop& stop : stops) shared_.emplace(std::make_pair(stop.identity, stop.occurrence), stop.name);
        } else if (world.parts > 1) {
            // A part is an even run of the stops taken in the order of their identities,
            // which every instance sees alike (rows of equal rank may come in another order);
            // its stops are swept in the chain's order.
            std::vector<Stop> ordered = stops;
            std::sort(ordered.begin(), ordered.end());
            const auto from = [&](std::size_t part) {
                return ordered.begin() + static_cast<std::ptrdiff_t>(part * ordered.size() / world.parts);
            };
            const std::set<Stop> share(from(world.part), from(world.part + 1));
            std::erase_if(stops, [&](const Stop& stop) { return !share.count(stop); });
        }
        if (!world.share) {
            for (const Stop& stop : stops) shared_.emplace(std::make_pair(stop.identity, stop.occurrence), stop.name);
        }
        const std::size_t firstTried = tried_.size();
        for (const Stop& stop : stops) {
            // A stop that cannot take the focus in this state (disabled, hidden) is swept in
            // a state that enables it; one no state enables is reported by unreached().
            sweep_detail::Outcome first = sweep_detail::press(world, stop, {{Qt::Key_Space}});
            if (!first.reached) continue;
            ++swept_;
            reached_.insert({stop.identity, stop.occurrence});
            learn(stop, first.changes);
            for (const SweepSequence& sequence : sequences_) {
                sweep_detail::Outcome outcome = sweep_detail::press(world, stop, sequence.keys);
                if (outcome.reached && !outcome.onAction)
                    tried_.push_back({where, stop, &sequence, std::move(outcome), {}});
            }
        }
        for (std::size_t i = firstTried; i < tried_.size(); ++i) {
            Tried& each = tried_[i];
            for (const Stop& reached : each.outcome.actedOn) {
                if (alone_.count(reached)) continue;
                QWidget* found = sweep_detail::find(world.window(), reached).first;
                if (found && (world.mayPress && !world.mayPress(found))) continue;
                if (found) {
                    const sweep_detail::Outcome measured = sweep_detail::press(world, reached, {{Qt::Key_Space}});
                    if (measured.reached) learn(reached, measured.changes);
                    continue;
                }
                // A control only the sequence's first key brings (enabled or shown): the same
                // keys with Space where Return or Enter fell, which must do the same there.
                std::vector<SweepKey> spaced = each.sequence->keys;
                bool replaced = false;
                for (SweepKey& key : spaced) {
                    if (key.key != Qt::Key_Return && key.key != Qt::Key_Enter) continue;
                    key = {Qt::Key_Space};
                    replaced = true;
                }
                if (!replaced) continue;
                const sweep_detail::Outcome measured = sweep_detail::press(world, each.stop, spaced);
                if (measured.reached) {
                    for (const auto& change : measured.changes) each.asSpace.insert(change.first);
                }
            }
        }
    }

    // How many stops the sweeps reached and pressed the sequences on (a stop once for each
    // state it was swept in).
    std::size_t swept() const { return swept_; }

    // The stops of the sweeps' shares that no sweep reached: controls no state the test
    // shows enables, or that Tab never brings the focus to.
    std::vector<std::string> unreached() const {
        std::vector<std::string> names;
        for (const auto& [stop, name] : shared_) {
            if (!reached_.count(stop)) names.push_back(name);
        }
        return names;
    }
    std::size_t shareSize() const { return shared_.size(); }
    const std::set<std::pair<QString, int>>& reachedStops() const { return reached_; }
    std::size_t reachedCount() const { return shared_.size() - unreached().size(); }

    // The stops a sweep of the window as it shows now takes before it is split in parts:
    // every stop the world sweeps, or an even spread of them.
    static std::vector<sweep_detail::Stop> candidates(SweepWorld& world) {
        using sweep_detail::Stop;
        std::vector<Stop> stops;
        QWidget* window = world.window();
        const std::vector<QWidget*> widgets = ViewPlace::tabStops(window);
        const std::vector<Stop> all = sweep_detail::stopsOf(window, widgets);
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (!world.sweeps || world.sweeps(widgets[i])) stops.push_back(all[i]);
        }
        if (world.mostPerPage > 0 && stops.size() > world.mostPerPage) {
            std::vector<Stop> spread;
            for (std::size_t i = 0; i < world.mostPerPage; ++i)
                spread.push_back(stops[i * stops.size() / world.mostPerPage]);
            stops = spread;
        }
        return stops;
    }

    // The part-th of `parts` even runs of every stop the states show between them, taken
    // in the order of their identities: the share of one part of a view swept in several
    // states. `stopsInEachState` holds candidates() of each state.
    static std::set<std::pair<QString, int>> shareOf(
        const std::vector<std::vector<sweep_detail::Stop>>& stopsInEachState, std::size_t part, std::size_t parts) {
        std::set<std::pair<QString, int>> all;
        for (const auto& stops : stopsInEachState) {
            for (const auto& stop : stops) all.insert({stop.identity, stop.occurrence});
        }
        const std::vector<std::pair<QString, int>> ordered(all.begin(), all.end());
        const auto from = [&](std::size_t at) {
            return ordered.begin() + static_cast<std::ptrdiff_t>(at * ordered.size() / parts);
        };
        return {from(part), from(part + 1)};
    }

    // Every sequence that changed more than Space alone does on the controls it acted on,
    // without acting on a confirmation's own action. A control Space was never pressed on
    // (it is not in the chain of any view swept) allows nothing.
    std::vector<SweepFault> faults() const {
        std::vector<SweepFault> faults;
        for (const Tried& each : tried_) {
            std::map<std::string, std::string> beyond = each.outcome.changes;
            for (const std::string& path : each.asSpace) beyond.erase(path);
            std::vector<sweep_detail::Stop> acting = each.outcome.actedOn;
            acting.push_back(each.stop);
            std::vector<std::string> others;
            for (const sweep_detail::Stop& stop : each.outcome.actedOn) others.push_back(stop.name);
            for (const sweep_detail::Stop& stop : acting) {
                const auto known = alone_.find(stop);
                if (known == alone_.end()) continue;
                for (const auto& change : known->second) beyond.erase(change);
            }
            if (!beyond.empty()) {
                faults.push_back({each.where, each.stop.name, each.sequence->name, each.outcome.lastKeyOn,
                                  std::move(others), std::move(beyond)});
            }
        }
        return faults;
    }

private:
    struct Tried {
        std::string where;
        sweep_detail::Stop stop;
        const SweepSequence* sequence;
        sweep_detail::Outcome outcome;
        std::set<std::string> asSpace;  // what the keys change with Space for Return and Enter
    };

    // A control swept in several views may do more than one thing: all count.
    void learn(const sweep_detail::Stop& stop, const std::map<std::string, std::string>& changes) {
        std::set<std::string>& paths = alone_[stop];
        for (const auto& change : changes) paths.insert(change.first);
    }

    std::vector<SweepSequence> sequences_;
    std::map<sweep_detail::Stop, std::set<std::string>> alone_;  // the paths Space alone changes
    std::vector<Tried> tried_;
    std::size_t swept_ = 0;
    std::map<std::pair<QString, int>, std::string> shared_;  // the stops of the shares, with their names
    std::set<std::pair<QString, int>> reached_;
};

// One part of one view's sweep: a test instance of its own, so that the parts of a long
// sweep run side by side.
struct SweepShare {
    std::size_t view = 0;  // which of the test's views
    std::size_t part = 0;
    std::size_t parts = 1;
    std::string name;  // the view's name in words run together, and the part: "CleanTwoRows_2of3"
};

// How GoogleTest, and CTest after it, names the instance.
inline void PrintTo(const SweepShare& share, std::ostream* out) {
    *out << share.name;
}

// Every part of every view, in order: each view's name and in how many parts it is swept.
inline std::vector<SweepShare> sweepShares(const std::vector<std::pair<std::string, std::size_t>>& views) {
    std::vector<SweepShare> shares;
    for (std::size_t view = 0; view < views.size(); ++view) {
        const auto& [title, parts] = views[view];
        std::string words;
        bool wordStarts = true;
        for (const char c : title) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (letter) words += wordStarts && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            wordStarts = !letter;
        }
        for (std::size_t part = 0; part < parts; ++part) {
            const std::string which =
                parts > 1 ? "_" + std::to_string(part + 1) + "of" + std::to_string(parts) : std::string();
            shares.push_back({view, part, parts, words + which});
        }
    }
    return shares;
}

// Every fault in one message.
inline std::string describeFaults(const std::vector<SweepFault>& faults) {
    std::string text;
    for (const SweepFault& fault : faults) {
        text += fault.where + ": " + fault.sequence + " on " + fault.control + ", the last key on " + fault.lastKeyOn;
        for (const std::string& other : fault.actedOn) text += ", acting on " + other;
        text += ":\n";
        std::size_t shown = 0;
        for (const auto& [path, what] : fault.changes) {
            if (++shown > 6) {
                text += "    and " + std::to_string(fault.changes.size() - 6) + " more\n";
                break;
            }
            text += "    " + path + ": " + what + "\n";
        }
    }
    return text;
}

}  // namespace korvane::test
