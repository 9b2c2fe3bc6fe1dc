#pragma once

// Short key sequences pressed on every control of a window, each started afresh, with the
// home compared before and after. A key acts where the ring is and nowhere else: a
// sequence may change on disk only what Space alone on its first control changes (a
// switch its entry, a run its copies), unless its last key fell with the ring on a
// confirmation's own action. Whatever else it removed, moved, emptied or made is a fault.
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
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/focus_marks.h"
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
    std::size_t mostPerPage = 0;                    // 0: every stop; else this many, evenly spread
};

struct SweepFault {
    std::string control;
    std::string sequence;
    std::string lastKeyOn;  // what held the keyboard when the last key fell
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
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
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
};

inline std::vector<Stop> stopsOf(QWidget* window) {
    std::vector<Stop> stops;
    std::map<QString, int> seen;
    for (QWidget* widget : ViewPlace::tabStops(window)) {
        const QString identity = ViewPlace::identity(widget, window);
        stops.push_back({identity, seen[identity]++, describe(widget)});
    }
    return stops;
}

// The stop now, and the one before it in the chain (to Tab from).
inline std::pair<QWidget*, QWidget*> find(QWidget* window, const Stop& stop) {
    const std::vector<QWidget*> all = ViewPlace::tabStops(window);
    int occurrence = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (ViewPlace::identity(all[i], window) != stop.identity || occurrence++ != stop.occurrence) continue;
        return {all[i], i > 0 ? all[i - 1] : nullptr};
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
    bool lastOnAction = false;
    std::map<std::string, std::string> changes;
};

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
        if (next == keys.size()) {
            outcome.lastKeyOn = describe(holder);
            outcome.lastOnAction = isConfirmationAction(holder) && KitStyle::showsFocusRing(holder);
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
        30'000);
    closeOpenedWindows(shownBefore);
    world.awaitQuiet();
    outcome.changes = changesBetween(before, world.snapshot());
    world.putBack(!outcome.changes.empty());
    settleSweep();
    return outcome;
}

}  // namespace sweep_detail

// Sweeps the window as it shows now: every stop (or an even spread of them), Space alone
// first to learn what the control does by itself, then each sequence. Returns every
// sequence that changed more than that without ending on a confirmation's action.
inline std::vector<SweepFault> sweepKeyboard(SweepWorld& world,
                                             const std::vector<SweepSequence>& sequences = sweepSequences()) {
    std::vector<sweep_detail::Stop> stops;
    {
        QWidget* window = world.window();
        const std::vector<QWidget*> widgets = ViewPlace::tabStops(window);
        const std::vector<sweep_detail::Stop> all = sweep_detail::stopsOf(window);
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (!world.sweeps || world.sweeps(widgets[i])) stops.push_back(all[i]);
        }
    }
    if (world.mostPerPage > 0 && stops.size() > world.mostPerPage) {
        std::vector<sweep_detail::Stop> spread;
        for (std::size_t i = 0; i < world.mostPerPage; ++i)
            spread.push_back(stops[i * stops.size() / world.mostPerPage]);
        stops = spread;
    }
    std::vector<SweepFault> faults;
    for (const sweep_detail::Stop& stop : stops) {
        const sweep_detail::Outcome alone = sweep_detail::press(world, stop, {{Qt::Key_Space}});
        if (!alone.reached) continue;  // gone with a rebuild; its place is swept by what took it
        for (const SweepSequence& sequence : sequences) {
            sweep_detail::Outcome outcome = sweep_detail::press(world, stop, sequence.keys);
            if (!outcome.reached || outcome.lastOnAction) continue;
            std::map<std::string, std::string> beyond;
            for (const auto& change : outcome.changes) {
                if (!alone.changes.count(change.first)) beyond.insert(change);
            }
            if (!beyond.empty()) faults.push_back({stop.name, sequence.name, outcome.lastKeyOn, std::move(beyond)});
        }
    }
    return faults;
}

// Every fault in one message.
inline std::string describeFaults(const std::vector<SweepFault>& faults) {
    std::string text;
    for (const SweepFault& fault : faults) {
        text += fault.sequence + " on " + fault.control + ", the last key on " + fault.lastKeyOn + ":\n";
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
