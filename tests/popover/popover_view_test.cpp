// The popover over a real main model on a temporary home with real caches (and a fake
// docker on the path where a test needs one): clicks as a user makes them, checked
// against what the model was asked and what the disk shows afterwards.

#include "popover/popover_view.h"

#include <QtTest/qtestspontaneevent.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "app/app_model_fixture.h"
#include "open_folds.h"
#include "platform/launch_at_login.h"
#include "popover/category_row_view.h"
#include "popover/changes_view.h"
#include "popover/clean_list.h"
#include "popover/clean_tab.h"
#include "popover/header_view.h"
#include "popover/history_view.h"
#include "popover/popover_state.h"
#include "popover/refresher.h"
#include "popover/selection_bar.h"
#include "popover/settings_view.h"
#include "popover/sized_item_row.h"
#include "popover/space_tab.h"
#include "popover/tab_bar.h"
#include "popover/usage_chips.h"
#include "support/focus_marks.h"
#include "support/patience.h"
#include "ui/appearance.h"
#include "ui/icons.h"
#include "ui/kit_style.h"
#include "ui/loading_line.h"
#include "ui/run_until.h"
#include "ui/segmented_control.h"
#include "ui/text_label.h"

namespace korvane::test {
namespace {

bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

class RecordingLogin final : public LaunchAtLogin {
public:
    bool isEnabled() const override { return enabled; }
    bool needsApproval() const override { return false; }
    void set(bool on) override {
        calls.push_back(on);
        if (refuse) throw std::runtime_error("The autostart folder is read-only.");
        enabled = on;
    }
    bool enabled = false;
    bool refuse = false;
    std::vector<bool> calls;
};

class PopoverViewTest : public AppModelFixture {
protected:
    void makeCaches() {
        tree.writeSize("home/.npm/_cacache/index-v5/a", 2'000'000);
        tree.writeSize("home/.cache/pip/http/c", 1'500'000);
        tree.writeSize("home/.ollama/models/blobs/m", 3'000'000);
    }

    // The model after its first rescan, and a popover over it on screen.
    PopoverView& open() {
        AppModel& model = makeModel();
        await([&](auto done) { model.rescan(done); });
        if (inHost) {
            // As the app shows it: the whole of a window of its own.
            host = std::make_unique<QWidget>();
            auto* layout = new QVBoxLayout(host.get());
            layout->setContentsMargins(0, 0, 0, 0);
            view = std::make_unique<PopoverView>(model, PopoverTab::clean, false, host.get());
            layout->addWidget(view.get());
        } else {
            view = std::make_unique<PopoverView>(model);
        }
        // As the tray opens it: a popup window.
        if (asPopup) view->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        view->setFixedHeight(900);
        view->window()->show();
        settle();
        openFolds();
        return *view;
    }

    // The popover made short enough that its clean list scrolls, active; its list.
    QScrollArea* openShort() {
        open();
        view->setFixedHeight(420);
        QApplication::setActiveWindow(view.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get(), patience));
        settle();
        return view->findChild<QScrollArea*>(QStringLiteral("scrollerClean"));
    }

    void openFolds() {
        test::openEveryFold(*view, [] { settle(); });
    }

    static void settle() {
        for (int round = 0; round < 4; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Waits until no row is cleaning or queued.
    void awaitQuiet() {
        QDeadlineTimer deadline(toolPatience);
        const auto busy = [this] {
            if (!owned->queuedCleans().empty()) return true;
            return std::any_of(owned->rows().begin(), owned->rows().end(),
                               [](const CategoryRow& r) { return r.isCleaning; });
        };
        while (busy() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(busy());
        settle();
    }

    CategoryRowView* rowView(const std::string& id) { return view->cleanTab()->cleanList()->rowView(id); }

    template <class Widget>
    Widget* find(QWidget* in, const char* name) {
        auto* found = in->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    void click(QAbstractButton* button) {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // Which rows each clean started with, in order, as the model reports them.
    std::vector<std::string> recordStarts() {
        started.clear();
        QObject::connect(owned.get(), &AppModel::rowsChanged, view.get(), [this] {
            for (const auto& r : owned->rows()) {
                if (r.isCleaning && std::find(started.begin(), started.end(), r.id()) == started.end()) {
                    started.push_back(r.id());
                }
            }
        });
        return started;
    }

    // The window the view fills, when it has one of its own (inHost): gone after the view.
    std::unique_ptr<QWidget> host;
    std::unique_ptr<PopoverView> view;
    std::vector<std::string> started;
    bool asPopup = false;
    bool inHost = false;
};

TEST_F(PopoverViewTest, ARowsCleanAsksForExactlyThatCleanInTheChosenMode) {
    makeCaches();
    tree.writeSize("home/Downloads/setup.zip", 2'000'000);
    tree.writeSize("home/Downloads/tool.dmg", 1'000'000);
    now = Date::now().adding(40 * 86'400.0);  // both downloads are then over 30 days old
    open();
    recordStarts();
    CategoryRowView* downloads = rowView("downloads");
    ASSERT_TRUE(downloads);
    EXPECT_FALSE(downloads->inputs().isSelected);  // cleans alone: a button, no tick box
    ASSERT_TRUE(downloads->inputs().picks);
    ASSERT_EQ(downloads->inputs().picks->size(), 2u);

    // Choose… then Cancel: nothing is cleaned and the confirmation closes.
    click(find<QPushButton>(downloads, "cleanButton"));
    EXPECT_EQ(view->state().confirming(), "downloads");
    auto* panel = find<QWidget>(rowView("downloads"), "confirmPanel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(find<TextLabel>(panel, "pickCount")->fullText(), "2 of 2 selected");
    click(find<QPushButton>(panel, "cancelButton"));
    EXPECT_FALSE(view->state().confirming());
    EXPECT_TRUE(started.empty());

    // Untick the zip, then Move to Trash: the confirmation closes first, then only the
    // ticked pick of that one category goes to the Trash.
    click(find<QPushButton>(rowView("downloads"), "cleanButton"));
    for (auto* box : rowView("downloads")->findChildren<QCheckBox*>("pickBox")) {
        if (box->property("url").toString().endsWith("setup.zip")) {
            click(box);  // the row is rebuilt: the other boxes are gone
            break;
        }
    }
    panel = find<QWidget>(rowView("downloads"), "confirmPanel");
    EXPECT_EQ(find<TextLabel>(panel, "pickCount")->fullText(), "1 of 2 selected");
    EXPECT_EQ(find<TextLabel>(panel, "confirmTitle")->fullText(), "Remove 1 MB?");
    click(find<QPushButton>(panel, "moveToTrashButton"));
    EXPECT_FALSE(view->state().confirming());
    awaitQuiet();
    EXPECT_EQ(started, std::vector<std::string>{"downloads"});
    EXPECT_TRUE(row("downloads")->trashed) << row("downloads")->message.value_or("(no message)");
    EXPECT_FALSE(exists(tree / "home/Downloads/tool.dmg"));
    EXPECT_TRUE(exists(tree / "home/Downloads/setup.zip"));
    EXPECT_TRUE(exists(tree / "home/.npm/_cacache/index-v5/a"));
    EXPECT_TRUE(find<QWidget>(rowView("downloads"), "undoButton"));

    // Delete Now removes the remaining pick for good, not into the Trash.
    started.clear();
    click(find<QPushButton>(rowView("downloads"), "cleanButton"));
    panel = find<QWidget>(rowView("downloads"), "confirmPanel");
    for (auto* box : panel->findChildren<QCheckBox*>("pickBox")) {
        if (!box->isChecked()) {
            click(box);
            break;
        }
    }
    click(find<QPushButton>(rowView("downloads"), "deleteNowButton"));
    awaitQuiet();
    EXPECT_EQ(started, std::vector<std::string>{"downloads"});
    EXPECT_FALSE(row("downloads")->trashed);
    EXPECT_GT(row("downloads")->lastFreed, 0);
    EXPECT_FALSE(exists(tree / "home/Downloads/setup.zip"));
}

TEST_F(PopoverViewTest, TickedRowsSurviveTabSwitchesAndCleanAsOneBatch) {
    makeCaches();
    open();
    recordStarts();
    std::vector<std::set<std::string>> queued;
    QObject::connect(owned.get(), &AppModel::queuedCleansChanged, view.get(),
                     [&] { queued.push_back(owned->queuedCleans()); });
    click(find<QCheckBox>(rowView("npm"), "selectBox"));
    click(find<QCheckBox>(rowView("pip"), "selectBox"));
    EXPECT_EQ(view->state().selection(), (std::set<std::string>{"npm", "pip"}));
    EXPECT_TRUE(view->selectionBar()->isVisible());

    click(view->tabBar()->button(PopoverTab::space));
    EXPECT_FALSE(view->selectionBar()->isVisible());
    click(view->tabBar()->button(PopoverTab::history));
    click(view->tabBar()->button(PopoverTab::clean));
    EXPECT_TRUE(view->selectionBar()->isVisible());
    EXPECT_EQ(view->state().selection(), (std::set<std::string>{"npm", "pip"}));
    EXPECT_EQ(find<TextLabel>(view->selectionBar(), "selectionSummary")->fullText(), "2 selected · 3.5 MB");

    click(find<QPushButton>(view->selectionBar(), "cleanSelection"));
    EXPECT_EQ(find<TextLabel>(view->selectionBar(), "batchTitle")->fullText(), "Clean 2 items and free 3.5 MB?");
    auto* toTrash = find<QPushButton>(view->selectionBar(), "batchToTrash");
    EXPECT_EQ(toTrash->toolTip(), "Can be undone, but frees no space until you empty the Trash");
    click(toTrash);
    // A second press after the confirmation closed starts nothing.
    view->selectionBar()->cleanSelected(CleanMode::moveToTrash);
    awaitQuiet();
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.front(), (std::set<std::string>{"npm", "pip"}));
    EXPECT_EQ(started, (std::vector<std::string>{"npm", "pip"}));
    EXPECT_TRUE(row("npm")->trashed && row("pip")->trashed);
    EXPECT_FALSE(row("aimodels")->message);
    EXPECT_TRUE(view->state().selection().empty());
    EXPECT_FALSE(view->selectionBar()->isVisible());
}

// Ticking a row rebuilds it and fills the selection bar anew; the list must stay where
// it is, also scrolled to its very end, where a moment's shorter list or taller view
// would pull it back. A clicked box takes the keyboard focus (in a window with focus, as
// on a desktop), which must stay on it rather than pass to the next control.
TEST_F(PopoverViewTest, TickingRowsLeavesTheListWhereItIs) {
    makeCaches();
    tree.writeSize("home/.cache/go-build/00/a", 1'200'000);
    tree.writeSize("home/.cargo/registry/cache/b", 1'100'000);
    open();
    view->setFixedHeight(480);
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), patience));
    settle();
    auto* scroller = find<QScrollArea>(view.get(), "scrollerClean");
    ASSERT_TRUE(scroller);
    QScrollBar* bar = scroller->verticalScrollBar();
    const std::vector<std::string> ids{"npm", "pip", "go", "cargo"};
    const auto places = [&] {
        std::vector<int> ys;
        for (const auto& id : ids) {
            if (CategoryRowView* row = rowView(id)) ys.push_back(row->mapTo(scroller->viewport(), QPoint()).y());
        }
        return ys;
    };
    const auto shownWhole = [&](QWidget* widget) {
        const int top = widget->mapTo(scroller->viewport(), QPoint()).y();
        return top >= 0 && top + widget->height() <= scroller->viewport()->height();
    };
    std::size_t ticked = 0;
    for (const auto& id : ids) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(rowView(id));
        QCheckBox* box = find<QCheckBox>(rowView(id), "selectBox");
        ASSERT_TRUE(box);
        bar->setValue(bar->maximum());
        settle();
        if (!shownWhole(box)) continue;
        ASSERT_GT(bar->value(), 0);
        const int value = bar->value();
        const std::vector<int> before = places();
        click(box);
        ++ticked;
        EXPECT_EQ(bar->value(), value);
        EXPECT_EQ(places(), before);
        QCheckBox* again = find<QCheckBox>(rowView(id), "selectBox");
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->isChecked());
        EXPECT_TRUE(again->hasFocus());
    }
    EXPECT_GE(ticked, 3u);
    EXPECT_EQ(view->state().selection().size(), ticked);
}

// The picks decide what is removed. A click on a pick's box rebuilds the row; the keyboard
// must stay on that pick, so that Space then changes the pick the user chose and no other
// (every pick's box carries the same object name).
TEST_F(PopoverViewTest, SpaceAfterClickingAPickTogglesThatPickOnly) {
    makeCaches();
    tree.writeSize("home/Downloads/first.zip", 1'000'000);
    tree.writeSize("home/Downloads/second.dmg", 1'100'000);
    tree.writeSize("home/Downloads/third.iso", 1'200'000);
    now = Date::now().adding(40 * 86'400.0);  // all three are then over 30 days old
    open();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), patience));
    settle();
    click(find<QPushButton>(rowView("downloads"), "cleanButton"));
    ASSERT_TRUE(find<QWidget>(rowView("downloads"), "confirmPanel"));
    // Each pick's tick, by the pick's url, as the boxes show it.
    const auto ticks = [&] {
        std::map<std::string, bool> shown;
        for (auto* box : rowView("downloads")->findChildren<QCheckBox*>(QStringLiteral("pickBox"))) {
            shown[box->property("url").toString().toStdString()] = box->isChecked();
        }
        return shown;
    };
    const auto boxOf = [&](const std::string& url) -> QCheckBox* {
        for (auto* box : rowView("downloads")->findChildren<QCheckBox*>(QStringLiteral("pickBox"))) {
            if (box->property("url").toString().toStdString() == url) return box;
        }
        return nullptr;
    };
    const std::map<std::string, bool> first = ticks();
    ASSERT_EQ(first.size(), 3u);
    for (const auto& pick : first) {
        const std::string& url = pick.first;
        SCOPED_TRACE(url);
        const std::map<std::string, bool> before = ticks();
        click(boxOf(url));
        std::map<std::string, bool> clicked = before;
        clicked[url] = !clicked[url];
        EXPECT_EQ(ticks(), clicked);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused, boxOf(url));
        QTest::keyClick(focused, Qt::Key_Space);
        settle();
        EXPECT_EQ(ticks(), before) << "Space toggles the clicked pick back and leaves the others";
        ASSERT_EQ(QApplication::focusWidget(), boxOf(url));
    }
}

// The controls Tab should stop at inside `content`, as the eye reads them: line by line
// from the top (controls whose middles lie within a few pixels share a line), each line
// from the left. Scrolling areas are left out: they show no focus of their own.
std::vector<QWidget*> readingOrder(QWidget* content) {
    struct Placed {
        QWidget* widget;
        QPoint middle;
    };
    std::vector<Placed> placed;
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus) ||
            widget->focusProxy() || qobject_cast<QAbstractScrollArea*>(widget)) {
            continue;
        }
        placed.push_back({widget, widget->mapTo(content, widget->rect().center())});
    }
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return a.middle.y() < b.middle.y(); });
    std::vector<QWidget*> order;
    for (std::size_t start = 0; start < placed.size();) {
        std::size_t end = start + 1;
        while (end < placed.size() && placed[end].middle.y() - placed[end - 1].middle.y() <= 6) ++end;
        std::sort(placed.begin() + static_cast<std::ptrdiff_t>(start),
                  placed.begin() + static_cast<std::ptrdiff_t>(end),
                  [](const Placed& a, const Placed& b) { return a.middle.x() < b.middle.x(); });
        for (std::size_t i = start; i < end; ++i) order.push_back(placed[i].widget);
        start = end;
    }
    return order;
}

QString describe(const QWidget* widget) {
    if (!widget) return QStringLiteral("(nothing)");
    QString text = widget->objectName() + QLatin1Char('/') + widget->accessibleName();
    if (widget->parentWidget()) text += QStringLiteral(" in ") + widget->parentWidget()->objectName();
    return text;
}

TEST_F(PopoverViewTest, ATickKeepsThePickListWhereItIsAndThePickInView) {
    makeCaches();
    for (int i = 0; i < 14; ++i) {
        tree.writeSize("home/Downloads/file-" + std::to_string(10 + i) + ".zip", 1'000'000 + i * 1000);
    }
    now = Date::now().adding(40 * 86'400.0);  // all of them are then over 30 days old
    open();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), patience));
    click(find<QPushButton>(rowView("downloads"), "cleanButton"));
    const auto picks = [&] { return find<QScrollArea>(rowView("downloads"), "picks"); };
    const auto boxes = [&] { return picks()->widget()->findChildren<QCheckBox*>(QStringLiteral("pickBox")); };
    ASSERT_EQ(boxes().size(), 14);
    const auto inView = [&](QWidget* box) {
        const QRect shown = picks()->viewport()->rect();
        const QRect at(box->mapTo(picks()->viewport(), QPoint(0, 0)), box->size());
        return shown.contains(at);
    };

    struct Case {
        const char* name;
        int scrolledTo;  // -1: the end of the list
        int box;         // which box is clicked, in the list's order (-1: the last)
    };
    for (const Case& c : {Case{"at the end", -1, -1}, Case{"half way", 0, 6}}) {
        SCOPED_TRACE(c.name);
        QScrollBar* bar = picks()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the list scrolls";
        const int position = c.scrolledTo < 0 ? bar->maximum() : bar->maximum() / 2;
        bar->setValue(position);
        settle();
        const auto all = boxes();
        QCheckBox* box = nullptr;
        if (c.box < 0) {
            box = all.back();
        } else {
            for (QCheckBox* candidate : all) {
                if (inView(candidate)) box = candidate;  // the last one wholly shown
            }
        }
        ASSERT_TRUE(box && inView(box));
        const QString url = box->property("url").toString();
        const bool ticked = box->isChecked();
        click(box);
        for (const bool expected : {!ticked, ticked}) {
            QScrollBar* after = picks()->verticalScrollBar();
            EXPECT_EQ(after->value(), position) << "the list stays where the user left it";
            auto* focused = qobject_cast<QCheckBox*>(QApplication::focusWidget());
            ASSERT_TRUE(focused) << describe(QApplication::focusWidget()).toStdString();
            EXPECT_EQ(focused->property("url").toString(), url);
            EXPECT_EQ(focused->isChecked(), expected);
            EXPECT_TRUE(inView(focused)) << "the focused pick is in view";
            if (expected != ticked) {
                // Space changes the pick the user sees focused, and nothing else.
                QTest::keyClick(focused, Qt::Key_Space);
                settle();
            }
        }
    }
}

TEST_F(PopoverViewTest, TabAndShiftTabFollowTheLayoutThroughARebuiltRow) {
    makeCaches();
    // Larger than the AI models, so their row comes below this one.
    tree.writeSize("home/Downloads/first.zip", 2'500'000);
    tree.writeSize("home/Downloads/second.dmg", 2'600'000);
    now = Date::now().adding(40 * 86'400.0);
    open();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), patience));
    click(find<QPushButton>(rowView("downloads"), "cleanButton"));
    // A tick builds the row anew, and the list around it twice more: it stays put.
    for (int i = 0; i < 3; ++i) {
        click(rowView("downloads")->findChildren<QCheckBox*>(QStringLiteral("pickBox")).front());
    }
    QWidget* content = view->cleanTab();
    const std::vector<QWidget*> order = readingOrder(content);
    CategoryRowView* row = rowView("downloads");
    std::vector<std::size_t> inRow;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (row->isAncestorOf(order[i])) inRow.push_back(i);
    }
    ASSERT_GE(inRow.size(), 4u);
    ASSERT_GT(inRow.front(), 0u) << "a control above the row";
    ASSERT_LT(inRow.back() + 1, order.size()) << "a control below the row";
    // From the control above the row through every control of it to the one below, and back.
    const auto walk = [&](std::size_t from, std::size_t to, bool forward) {
        order[from]->setFocus(Qt::TabFocusReason);
        settle();
        for (std::size_t i = from; i != to;) {
            i = forward ? i + 1 : i - 1;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            settle();
            ASSERT_EQ(QApplication::focusWidget(), order[i])
                << (forward ? "Tab" : "Shift+Tab") << " reached " << describe(QApplication::focusWidget()).toStdString()
                << ", not " << describe(order[i]).toStdString();
        }
    };
    walk(inRow.front() - 1, inRow.back() + 1, true);
    walk(inRow.back() + 1, inRow.front() - 1, false);
}

// Every file under a folder with its size, the Trash's included: what a key press may have
// removed, moved or emptied.
std::map<std::string, std::uintmax_t> filesUnder(const std::string& folder) {
    std::map<std::string, std::uintmax_t> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path().string()] = entry.file_size();
    }
    return files;
}

// What the rows show of their cleans.
std::vector<std::string> rowStates(const AppModel& model) {
    std::vector<std::string> states;
    for (const auto& row : model.rows()) {
        states.push_back(row.id() + " " + std::to_string(row.bytes.value_or(-1)) + " " + row.message.value_or("-") +
                         (row.trashed ? " trashed" : "") + (row.isCleaning ? " cleaning" : ""));
    }
    return states;
}

// A control that asks before it removes, and the Cancel of the confirmation it opens.
struct AsksFirst {
    const char* name;
    std::function<QWidget*()> control;
    std::function<QWidget*()> cancel;
};

// A popover over a home where every control that asks first is on show: a row's Clean and
// Choose…, a row's and the Trash card's Empty Trash (something in the Trash, moved there by
// a row), and the selection bar's Clean… (two rows ticked).
class AsksFirstTest : public PopoverViewTest {
protected:
    // The caches and two old downloads, the popover open and active.
    void openActive() {
        makeCaches();
        tree.writeSize("home/Downloads/old.zip", 2'500'000);
        tree.writeSize("home/Downloads/older.iso", 2'600'000);
        now = Date::now().adding(40 * 86'400.0);  // both downloads are then over 30 days old
        open();
        QApplication::setActiveWindow(view->window());
        EXPECT_TRUE(QTest::qWaitForWindowActive(view->window(), patience));
    }

    std::vector<AsksFirst> openWithEveryControlThatAsksFirst() {
        openActive();
        click(find<QPushButton>(rowView("downloads"), "cleanButton"));
        click(rowView("downloads")->findChildren<QCheckBox*>(QStringLiteral("pickBox")).front());
        click(find<QPushButton>(rowView("downloads"), "moveToTrashButton"));
        awaitQuiet();
        EXPECT_TRUE(row("downloads")->trashed);
        EXPECT_TRUE(runUntil([&] {
            settle();
            return emptyTrashButton() != nullptr;
        }));
        // A cleaned row is arranged as a small one: its group's rows may now sit in a fold.
        openFolds();
        click(find<QCheckBox>(rowView("npm"), "selectBox"));
        click(find<QCheckBox>(rowView("pip"), "selectBox"));
        const auto inTrashCard = [this](const char* name) {
            return find<QPushButton>(view->findChild<QWidget*>(QStringLiteral("trashCard")), name);
        };
        return {
            {"a row's Clean", [this] { return find<QPushButton>(rowView("aimodels"), "cleanButton"); },
             [this] { return find<QPushButton>(rowView("aimodels"), "cancelButton"); }},
            {"a row's Choose…", [this] { return find<QPushButton>(rowView("downloads"), "cleanButton"); },
             [this] { return find<QPushButton>(rowView("downloads"), "cancelButton"); }},
            {"a row's Empty Trash…", [this] { return find<QPushButton>(rowView("downloads"), "emptyTrashButton"); },
             [this] { return find<QPushButton>(rowView("downloads"), "cancelEmptyButton"); }},
            {"the Trash card's Empty…", [this] { return emptyTrashButton(); },
             [inTrashCard] { return inTrashCard("cancelEmpty"); }},
            {"the selection bar's Clean…", [this] { return find<QPushButton>(view->selectionBar(), "cleanSelection"); },
             [this] { return find<QPushButton>(view->selectionBar(), "cancelBatch"); }},
        };
    }

    QPushButton* emptyTrashButton() {
        for (auto* button : view->findChildren<QPushButton*>(QStringLiteral("emptyTrash"))) {
            if (button->isVisible()) return button;
        }
        return nullptr;
    }

    // A key on the control that holds the focus, as a user presses it.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, key, modifiers);
        settle();
    }
};

// Space, then Space again, on a control that asks before it removes: the first press opens
// the confirmation with the focus on its Cancel, the second cancels it, and the focus is
// back on the control. Nothing on disk or in the rows changes.
TEST_F(AsksFirstTest, SpaceTwiceOnAControlThatAsksFirstRemovesNothing) {
    for (const AsksFirst& c : openWithEveryControlThatAsksFirst()) {
        SCOPED_TRACE(c.name);
        const auto files = filesUnder(tree / "home");
        const auto rows = rowStates(*owned);
        QWidget* control = c.control();
        ASSERT_TRUE(control && control->isEnabled());
        control->setFocus(Qt::TabFocusReason);
        settle();
        QTest::keyClick(control, Qt::Key_Space);
        settle();
        QWidget* cancel = c.cancel();
        ASSERT_TRUE(cancel);
        EXPECT_EQ(QApplication::focusWidget(), cancel) << describe(QApplication::focusWidget()).toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        awaitQuiet();
        EXPECT_EQ(filesUnder(tree / "home"), files);
        EXPECT_EQ(rowStates(*owned), rows);
        EXPECT_EQ(QApplication::focusWidget(), c.control())
            << "closed, the confirmation gives the focus back: " << describe(QApplication::focusWidget()).toStdString();
    }

    // Return and Enter act where the ring is, on Cancel, not on "Clean · free …".
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
        QWidget* clean = find<QPushButton>(view->selectionBar(), "cleanSelection");
        clean->setFocus(Qt::TabFocusReason);
        QTest::keyClick(clean, Qt::Key_Space);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), find<QPushButton>(view->selectionBar(), "cancelBatch"));
        press(key, modifiers);
        awaitQuiet();
        EXPECT_TRUE(exists(tree / "home/.npm/_cacache/index-v5/a"));
        EXPECT_TRUE(exists(tree / "home/.cache/pip/http/c"));
        EXPECT_EQ(QApplication::focusWidget(), find<QPushButton>(view->selectionBar(), "cleanSelection"));
    }
}

// Escape in a confirmation closes it as its Cancel does: the focus goes back to the control
// that opened it, and nothing on disk or in the rows changes.
TEST_F(AsksFirstTest, EscapeInAConfirmationCancelsIt) {
    for (const AsksFirst& c : openWithEveryControlThatAsksFirst()) {
        SCOPED_TRACE(c.name);
        const auto files = filesUnder(tree / "home");
        const auto rows = rowStates(*owned);
        c.control()->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Space);
        ASSERT_EQ(QApplication::focusWidget(), c.cancel());
        // From another control of the confirmation too, where there is one.
        press(Qt::Key_Tab, Qt::ShiftModifier);
        if (!c.cancel()->parentWidget()->isAncestorOf(QApplication::focusWidget())) press(Qt::Key_Tab);
        press(Qt::Key_Escape);
        awaitQuiet();
        EXPECT_EQ(filesUnder(tree / "home"), files);
        EXPECT_EQ(rowStates(*owned), rows);
        EXPECT_EQ(QApplication::focusWidget(), c.control()) << describe(QApplication::focusWidget()).toStdString();
    }
}

// What a confirmation carries out: a key pressed with the ring on one of these may remove.
bool isConfirmationsAction(const QWidget* widget) {
    static const QStringList actions = {
        QStringLiteral("batchClean"),        QStringLiteral("batchToTrash"),          QStringLiteral("deleteNowButton"),
        QStringLiteral("moveToTrashButton"), QStringLiteral("emptyEverythingButton"), QStringLiteral("confirmEmpty")};
    return widget && actions.contains(widget->objectName());
}

// Keys after a Space that opened a confirmation (the focus on its Cancel).
struct KeysAfter {
    const char* name;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
};

const std::vector<KeysAfter> keysAfterSpace = {
    {"Return", {{Qt::Key_Return, Qt::NoModifier}}},
    {"keypad Enter", {{Qt::Key_Enter, Qt::KeypadModifier}}},
    {"Shift+Tab, Return", {{Qt::Key_Tab, Qt::ShiftModifier}, {Qt::Key_Return, Qt::NoModifier}}},
    {"Tab, Tab, Return",
     {{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}}},
};

class KeysOnAControlThatAsksFirstTest : public AsksFirstTest,
                                        public ::testing::WithParamInterface<std::tuple<int, int>> {};

// Space on a control that asks first, after the mouse was in use, then keys: the last one
// acts where the ring is, and only a confirmation's own action removes anything. With the
// ring on "Clean · free …" (Space, Tab, Tab, Return) the selection is cleaned.
TEST_P(KeysOnAControlThatAsksFirstTest, ActWhereTheRingIs) {
    const auto [controlAt, keysAt] = GetParam();
    const std::vector<AsksFirst> controls = openWithEveryControlThatAsksFirst();
    const AsksFirst& c = controls[static_cast<std::size_t>(controlAt)];
    const KeysAfter& after = keysAfterSpace[static_cast<std::size_t>(keysAt)];
    SCOPED_TRACE(std::string(c.name) + ": Space, " + after.name);
    const auto files = filesUnder(tree / "home");
    const auto rows = rowStates(*owned);
    c.control()->setFocus(Qt::OtherFocusReason);
    ASSERT_FALSE(KitStyle::showsFocusRing(c.control())) << "the mouse in use";
    press(Qt::Key_Space);
    ASSERT_EQ(QApplication::focusWidget(), c.cancel());
    QWidget* lastOn = nullptr;
    for (const auto& [key, modifiers] : after.keys) {
        lastOn = QApplication::focusWidget();
        ASSERT_TRUE(KitStyle::showsFocusRing(lastOn)) << describe(lastOn).toStdString();
        press(key, modifiers);
    }
    awaitQuiet();
    const bool removes = isConfirmationsAction(lastOn);
    EXPECT_EQ(filesUnder(tree / "home") != files, removes) << "the last key fell on " << describe(lastOn).toStdString();
    if (!removes) {
        EXPECT_EQ(rowStates(*owned), rows);
    }
    if (std::string(c.name) == "the selection bar's Clean…" && keysAt == 3) {
        EXPECT_EQ(lastOn->objectName(), QStringLiteral("batchClean"));
        EXPECT_FALSE(exists(tree / "home/.npm/_cacache/index-v5/a"));
        EXPECT_FALSE(exists(tree / "home/.cache/pip/http/c"));
        EXPECT_TRUE(exists(tree / "home/.ollama/models/blobs/m"));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryControlAndKeys, KeysOnAControlThatAsksFirstTest,
                         ::testing::Combine(::testing::Range(0, 5), ::testing::Range(0, 4)));

// Whether the widget stands whole inside every scrolling area around it.
bool wholeInView(const QWidget* widget) {
    for (const QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
        const auto* area = qobject_cast<const QScrollArea*>(at);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget)) continue;
        const QRect there(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        if (!area->viewport()->rect().contains(there)) return false;
    }
    return true;
}

// Through a popover short enough to scroll, every control Tab and Shift+Tab reach stands
// whole in view, and so does a box ticked with Space at the foot of the list as the
// selection bar comes and takes room from the list.
TEST_F(PopoverViewTest, TheFocusedControlStaysWholeInView) {
    makeCaches();
    tree.writeSize("home/Downloads/old.zip", 2'500'000);
    now = Date::now().adding(40 * 86'400.0);
    QScrollArea* scroller = openShort();
    ASSERT_TRUE(scroller);
    ASSERT_GT(scroller->verticalScrollBar()->maximum(), 0) << "the list scrolls";
    const std::size_t stops = test::focusStops(view.get()).size();
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        for (std::size_t i = 0; i < stops + 2; ++i) {
            QWidget* from = QApplication::focusWidget();
            QTest::keyClick(from ? from : view.get(), Qt::Key_Tab, modifiers);
            settle();
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused);
            EXPECT_TRUE(wholeInView(focused)) << describe(focused).toStdString();
        }
    }

    // The box at the foot of the list, the keyboard in use.
    QCheckBox* box = find<QCheckBox>(rowView("pip"), "selectBox");
    box->setFocus(Qt::OtherFocusReason);
    settle();
    const int bottom = box->mapTo(scroller->widget(), QPoint(0, box->height())).y();
    scroller->verticalScrollBar()->setValue(bottom - scroller->viewport()->height());
    settle();
    ASSERT_TRUE(wholeInView(box));
    const int listHeight = scroller->viewport()->height();
    QTest::keyClick(box, Qt::Key_Space);
    settle();
    ASSERT_TRUE(view->selectionBar()->isVisible());
    ASSERT_LT(scroller->viewport()->height(), listHeight) << "the bar took room from the list";
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QCheckBox*>(focused) && static_cast<QCheckBox*>(focused)->isChecked());
    EXPECT_TRUE(wholeInView(focused));
}

// The wheel took the ringed control out of sight: the next Space or Return brings it back
// into view and presses nothing; the one after presses it.
TEST_F(PopoverViewTest, AKeyOnAControlTheWheelTookOutOfSightShowsItFirst) {
    makeCaches();
    QScrollArea* scroller = openShort();
    ASSERT_TRUE(scroller);
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Space, Qt::KeyboardModifiers()}, std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
          std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
        SCOPED_TRACE(key);
        QCheckBox* box = find<QCheckBox>(rowView("pip"), "selectBox");
        const bool ticked = box->isChecked();
        // Reached by the keyboard: there and back with Shift+Tab and Tab.
        box->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(box, Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), box);
        scroller->ensureWidgetVisible(box);
        settle();
        ASSERT_TRUE(wholeInView(box));
        ASSERT_TRUE(KitStyle::showsFocusRing(box));
        // Far up with the wheel, as a user reading the top of the list.
        QWheelEvent wheel(QPointF(10, 10), scroller->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, 120 * 40), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroller->viewport(), &wheel);
        settle();
        ASSERT_FALSE(wholeInView(box)) << "the wheel scrolled the box away";
        QTest::keyClick(box, key, modifiers);
        settle();
        // A tick builds the row anew: the box is looked up again after each key.
        box = find<QCheckBox>(rowView("pip"), "selectBox");
        EXPECT_EQ(box->isChecked(), ticked) << "the first key pressed nothing";
        EXPECT_TRUE(wholeInView(box)) << "and brought the box back";
        ASSERT_EQ(QApplication::focusWidget(), box);
        QTest::keyClick(box, key, modifiers);
        settle();
        box = find<QCheckBox>(rowView("pip"), "selectBox");
        EXPECT_NE(box->isChecked(), ticked) << "the next one presses it";
    }
}

// Clicked rather than reached by the keyboard, the box is no more pressed unseen: the
// first Space after the wheel brings it back, ringed, and the next one ticks it.
TEST_F(PopoverViewTest, SpaceOnAClickedControlTheWheelTookOutOfSightShowsItFirst) {
    makeCaches();
    QScrollArea* scroller = openShort();
    ASSERT_TRUE(scroller);
    QCheckBox* box = find<QCheckBox>(rowView("pip"), "selectBox");
    scroller->ensureWidgetVisible(box);
    settle();
    click(box);
    box = find<QCheckBox>(rowView("pip"), "selectBox");
    ASSERT_EQ(QApplication::focusWidget(), box);
    ASSERT_FALSE(KitStyle::showsFocusRing(box)) << "the mouse is in use";
    const bool ticked = box->isChecked();
    QWheelEvent wheel(QPointF(10, 10), scroller->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, 120 * 40), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scroller->viewport(), &wheel);
    settle();
    ASSERT_FALSE(wholeInView(box)) << "the wheel scrolled the box away";
    QTest::keyClick(box, Qt::Key_Space);
    settle();
    box = find<QCheckBox>(rowView("pip"), "selectBox");
    EXPECT_EQ(box->isChecked(), ticked) << "the first Space pressed nothing";
    EXPECT_TRUE(wholeInView(box)) << "and brought the box back";
    EXPECT_TRUE(KitStyle::showsFocusRing(box)) << "ringed, so the next key's target shows";
    QTest::keyClick(box, Qt::Key_Space);
    settle();
    box = find<QCheckBox>(rowView("pip"), "selectBox");
    EXPECT_NE(box->isChecked(), ticked) << "the next one presses it";
}

// With the mouse in use (no ring), Return answers the batch confirmation as its default
// action: "Clean · free …".
TEST_F(PopoverViewTest, WithTheMouseReturnCleansTheConfirmedSelection) {
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
        SCOPED_TRACE(key);
        tree.writeSize("home/.npm/_cacache/index-v5/a", 2'000'000);
        tree.writeSize("home/.cache/pip/http/c", 1'500'000);
        if (!view) open();
        owned->rescan([] {});
        awaitQuiet();
        ASSERT_TRUE(runUntil([&] {
            settle();
            return !owned->isScanning() && rowView("npm") && rowView("pip");
        }));
        openFolds();
        click(find<QCheckBox>(rowView("npm"), "selectBox"));
        click(find<QCheckBox>(rowView("pip"), "selectBox"));
        click(find<QPushButton>(view->selectionBar(), "cleanSelection"));
        ASSERT_TRUE(find<QPushButton>(view->selectionBar(), "batchClean"));
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : view.get(), key, modifiers);
        awaitQuiet();
        EXPECT_FALSE(exists(tree / "home/.npm/_cacache/index-v5/a"));
        EXPECT_FALSE(exists(tree / "home/.cache/pip/http/c"));
    }
}

// With a tray the popover is a popup window: the keys act there as in a window of its own.
// Return, keypad Enter and Escape close each confirmation from its Cancel and leave the
// popup open; Return and Enter tick a box the ring is on; with the mouse in use Return
// still cleans.
TEST_F(AsksFirstTest, InTheTraysPopupTheKeysActWhereTheRingIs) {
    asPopup = true;
    const std::vector<AsksFirst> controls = openWithEveryControlThatAsksFirst();
    ASSERT_EQ(view->windowType(), Qt::Popup);
    for (const AsksFirst& c : controls) {
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                             std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)},
                                             std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()}}) {
            SCOPED_TRACE(std::string(c.name) + ", key " + std::to_string(key));
            const auto files = filesUnder(tree / "home");
            const auto rows = rowStates(*owned);
            c.control()->setFocus(Qt::OtherFocusReason);
            press(Qt::Key_Space);
            ASSERT_EQ(QApplication::focusWidget(), c.cancel());
            ASSERT_TRUE(KitStyle::showsFocusRing(c.cancel()));
            press(key, modifiers);
            awaitQuiet();
            ASSERT_TRUE(view->isVisible()) << "the popup stays open";
            EXPECT_EQ(filesUnder(tree / "home"), files);
            EXPECT_EQ(rowStates(*owned), rows);
            EXPECT_EQ(QApplication::focusWidget(), c.control()) << describe(QApplication::focusWidget()).toStdString();
        }
    }

    // The row is built again at each tick.
    const auto box = [this] { return find<QCheckBox>(rowView("npm"), "selectBox"); };
    ASSERT_TRUE(box()->isChecked());
    box()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_FALSE(box()->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), box());
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(box()->isChecked());

    click(find<QPushButton>(view->selectionBar(), "cleanSelection"));
    ASSERT_FALSE(KitStyle::showsFocusRing(QApplication::focusWidget())) << "the mouse in use";
    press(Qt::Key_Return);
    awaitQuiet();
    EXPECT_FALSE(exists(tree / "home/.npm/_cacache/index-v5/a"));
    EXPECT_FALSE(exists(tree / "home/.cache/pip/http/c"));
    EXPECT_TRUE(exists(tree / "home/.ollama/models/blobs/m"));
}

// A row's confirmation carried out from the keyboard ends with the focus on the row's
// button again, once the clean is done and the button is back, not on another row's.
TEST_F(PopoverViewTest, ARowsConfirmationEndsWithTheFocusOnTheRowsButton) {
    makeCaches();
    tree.writeSize("home/Downloads/first.zip", 2'500'000);
    // Big enough for the row to stay in view after its clean rather than go into a fold.
    tree.writeSize("home/Downloads/big.iso", 52'000'000);
    now = Date::now().adding(40 * 86'400.0);
    open();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), patience));
    const auto focusedName = []() -> std::string {
        QWidget* focused = QApplication::focusWidget();
        return focused ? focused->objectName().toStdString() : std::string();
    };
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        settle();
    };
    QWidget* choose = find<QPushButton>(rowView("downloads"), "cleanButton");
    choose->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    ASSERT_EQ(focusedName(), "cancelButton");
    // Back to the big file's pick, untick it, and on to Move to Trash.
    const QString kept = QString::fromStdString(tree / "home/Downloads/big.iso");
    for (int i = 0; i < 8 && QApplication::focusWidget()->property("url").toString() != kept; ++i) {
        press(Qt::Key_Tab, Qt::ShiftModifier);
    }
    ASSERT_EQ(focusedName(), "pickBox");
    press(Qt::Key_Space);
    ASSERT_EQ(QApplication::focusWidget()->property("url").toString(), kept);
    for (int i = 0; i < 8 && focusedName() != "moveToTrashButton"; ++i) press(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), "moveToTrashButton");
    press(Qt::Key_Space);
    awaitQuiet();
    ASSERT_TRUE(runUntil(
        [&] {
            settle();
            return QApplication::focusWidget() == find<QPushButton>(rowView("downloads"), "cleanButton");
        },
        patience))
        << describe(QApplication::focusWidget()).toStdString();
    EXPECT_TRUE(row("downloads")->trashed);
    EXPECT_TRUE(exists(kept.toStdString()));
    EXPECT_FALSE(exists(tree / "home/Downloads/first.zip"));
}

// What holds the focus after an action carried out from the keyboard, and where Tab and
// Shift+Tab go on from it.
struct AfterAction {
    const char* name;
    // The keys that carry the action out; the focus is then where it stays.
    std::function<void()> act;
    // The item that holds the focus itself, else none: a control of the page that starts nothing.
    std::function<QWidget*()> holder;
};

class AfterAnActionTest : public AsksFirstTest, public ::testing::WithParamInterface<std::tuple<int, bool, bool>> {
protected:
    // Space on a row's button, Shift+Tab from the confirmation's Cancel to one of its
    // actions, then Space on it.
    void confirmInRow(const char* id, const char* action) {
        find<QPushButton>(rowView(id), "cleanButton")->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Space);
        for (int i = 0; i < 4 && QApplication::focusWidget()->objectName() != QLatin1String(action); ++i) {
            press(Qt::Key_Tab, Qt::ShiftModifier);
        }
        ASSERT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(action));
        press(Qt::Key_Space);
    }

    std::vector<AfterAction> cases() {
        return {
            {"a pick list moved to the Trash", [this] { confirmInRow("downloads", "moveToTrashButton"); },
             [this] { return rowView("downloads"); }},
            {"a row cleaned, the list re-sorting", [this] { confirmInRow("aimodels", "deleteNowButton"); },
             [this] { return rowView("aimodels"); }},
            {"the selection bar's clean",
             [this] {
                 for (const char* id : {"npm", "pip"}) {
                     find<QCheckBox>(rowView(id), "selectBox")->setFocus(Qt::OtherFocusReason);
                     press(Qt::Key_Space);
                 }
                 find<QPushButton>(view->selectionBar(), "cleanSelection")->setFocus(Qt::OtherFocusReason);
                 press(Qt::Key_Space);
                 press(Qt::Key_Tab);
                 press(Qt::Key_Tab);
                 ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("batchClean"));
                 press(Qt::Key_Space);
             },
             [] { return nullptr; }},
        };
    }
};

// After an action confirmed from the keyboard, the focus is on something shown of the same
// item or page, with the ring around it: the row itself when the control that acted is gone
// and its own button can't take the focus, else the page's first control that starts
// nothing; never the window as a whole. From a row that holds it, Tab goes on into the
// row's own controls (else past it) and Shift+Tab to what stands before it, as shown now;
// from a control, to its neighbours as shown. The other key goes back the way it came. The
// same with the view alone and as the whole of a window of its own.
TEST_P(AfterAnActionTest, TheFocusStaysWithTheItemOrPageRingedAndTabGoesOnInTheOrderShown) {
    const auto [at, backFirst, hosted] = GetParam();
    inHost = hosted;
    openActive();
    const AfterAction c = cases()[static_cast<std::size_t>(at)];
    SCOPED_TRACE(std::string(c.name) + (backFirst ? ", Shift+Tab first" : ", Tab first") +
                 (hosted ? ", in a window of its own" : ""));
    c.act();
    awaitQuiet();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    ASSERT_FALSE(focused->isWindow()) << "the focus is on something of the page";
    if (QWidget* holder = c.holder()) {
        EXPECT_EQ(focused, holder) << describe(focused).toStdString();
    } else {
        EXPECT_TRUE(view->findChild<QScrollArea*>(QStringLiteral("scrollerClean"))->isAncestorOf(focused))
            << describe(focused).toStdString();
        EXPECT_FALSE(qobject_cast<QAbstractButton*>(focused)) << describe(focused).toStdString();
    }
    focused = QApplication::focusWidget();
    ASSERT_TRUE(KitStyle::showsFocusRing(focused));
    auto* ring = view->window()->findChild<QWidget*>(QStringLiteral("focusRing"));
    ASSERT_TRUE(ring && ring->isVisible()) << "the ring shows";
    const int margin = KitStyle::focusRingMargin();
    const QRect shape(focused->mapTo(view->window(), QPoint(0, 0)), focused->size());
    EXPECT_TRUE(shape.adjusted(-margin, -margin, margin, margin).contains(ring->geometry()))
        << "the ring goes round what holds the focus";
    EXPECT_TRUE(ring->geometry().contains(shape.center()));

    // Where Tab and Shift+Tab go, as the eye reads the popover now.
    const std::vector<QWidget*> order = readingOrder(view.get());
    const auto index = [&](const QWidget* widget) {
        return std::distance(order.begin(), std::find(order.begin(), order.end(), widget));
    };
    QWidget* next = nullptr;
    QWidget* previous = nullptr;
    if (const auto i = index(focused); i < static_cast<std::ptrdiff_t>(order.size())) {
        ASSERT_GT(i, 0);
        ASSERT_LT(i + 1, static_cast<std::ptrdiff_t>(order.size()));
        next = order[static_cast<std::size_t>(i + 1)];
        previous = order[static_cast<std::size_t>(i - 1)];
    } else {
        // A row: its own controls, else what stands below it; before it, what stands above.
        const int top = focused->mapTo(view.get(), QPoint(0, 0)).y();
        const int bottom = top + focused->height();
        for (QWidget* stop : order) {
            const int middle = stop->mapTo(view.get(), stop->rect().center()).y();
            if (middle < top) previous = stop;
            if (!next && (focused->isAncestorOf(stop) || middle > bottom)) next = stop;
        }
    }
    ASSERT_TRUE(next && previous);
    const auto expectFocusOn = [](const QWidget* expected, const char* after) {
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << after << " reached " << describe(QApplication::focusWidget()).toStdString() << ", not "
            << describe(expected).toStdString();
    };
    const bool held = index(focused) == static_cast<std::ptrdiff_t>(order.size());
    if (backFirst) {
        press(Qt::Key_Tab, Qt::ShiftModifier);
        expectFocusOn(previous, "Shift+Tab");
        press(Qt::Key_Tab);
        expectFocusOn(held ? next : focused, "Tab back");
    } else {
        press(Qt::Key_Tab);
        expectFocusOn(next, "Tab");
        press(Qt::Key_Tab, Qt::ShiftModifier);
        expectFocusOn(held ? previous : focused, "Shift+Tab back");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCaseBothWays, AfterAnActionTest,
                         ::testing::Combine(::testing::Range(0, 3), ::testing::Bool(), ::testing::Bool()));

// Rescan is disabled in place while it runs; the next control along is Quit. Space twice,
// both before the window catches up, rescans once and quits nothing, and the focus is on
// Rescan again once the scan is done.
TEST_F(PopoverViewTest, SpaceTwiceOnRescanNeverReachesQuit) {
    makeCaches();
    open();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), patience));
    auto* rescan = find<QPushButton>(view.get(), "rescanButton");
    auto* quit = find<QPushButton>(view.get(), "quit");
    QSignalSpy quits(quit, &QPushButton::clicked);
    QSignalSpy scans(owned.get(), &AppModel::scanningChanged);
    rescan->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rescan, Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(owned->isScanning());
    EXPECT_NE(QApplication::focusWidget(), quit);
    ASSERT_TRUE(runUntil([&] { return !owned->isScanning(); }));
    settle();
    EXPECT_EQ(quits.count(), 0);
    EXPECT_EQ(scans.count(), 2) << "one scan started and ended";
    EXPECT_EQ(QApplication::focusWidget(), rescan) << describe(QApplication::focusWidget()).toStdString();
}

TEST_F(PopoverViewTest, ChooseScrollsThePanelItOpensIntoView) {
    makeCaches();
    for (int i = 0; i < 6; ++i) tree.writeSize("home/Downloads/old-" + std::to_string(i) + ".zip", 1'000'000);
    now = Date::now().adding(40 * 86'400.0);
    open();
    view->setFixedHeight(420);
    settle();
    auto* scroller = view->findChild<QScrollArea*>(QStringLiteral("scrollerClean"));
    ASSERT_TRUE(scroller);
    CategoryRowView* downloads = rowView("downloads");
    // The row's button in view at the bottom edge, as a user scrolls to reach it.
    scroller->ensureWidgetVisible(find<QPushButton>(downloads, "cleanButton"), 0, 0);
    settle();
    click(find<QPushButton>(rowView("downloads"), "cleanButton"));
    settle();
    auto* panel = find<QWidget>(rowView("downloads"), "confirmPanel");
    ASSERT_TRUE(panel);
    const QRect shown = scroller->viewport()->rect();
    const QRect at(panel->mapTo(scroller->viewport(), QPoint(0, 0)), panel->size());
    if (at.height() <= shown.height()) {
        EXPECT_TRUE(shown.contains(at)) << "panel at " << at.top() << "–" << at.bottom() << ", view 0–"
                                        << shown.bottom();
    } else {
        EXPECT_EQ(at.top(), 0) << "a panel taller than the view shows its top";
    }
}

// Where a button's symbol and its label lie, read from the rendered button: the columns
// that hold ink (pixels far from the button's face), the first run of them the symbol.
struct SymbolAndLabel {
    int symbolWidth = 0;
    int symbolHeight = 0;
    int gap = 0;  // empty columns between the symbol's last and the label's first
};

SymbolAndLabel measureSymbolAndLabel(QWidget* button) {
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor face = image.pixelColor(5, image.height() / 2);
    const auto inked = [&](int x, int y) {
        const QColor pixel = image.pixelColor(x, y);
        return std::abs(pixel.lightness() - face.lightness()) > 60;
    };
    const int top = 4;
    const int bottom = image.height() - 4;
    std::vector<bool> columns(static_cast<std::size_t>(image.width()), false);
    for (int x = 4; x < image.width() - 4; ++x) {
        for (int y = top; y < bottom && !columns[static_cast<std::size_t>(x)]; ++y) {
            columns[static_cast<std::size_t>(x)] = inked(x, y);
        }
    }
    SymbolAndLabel found;
    int x = 0;
    while (x < image.width() && !columns[static_cast<std::size_t>(x)]) ++x;
    const int symbolLeft = x;
    while (x < image.width() && columns[static_cast<std::size_t>(x)]) ++x;
    const int symbolRight = x;
    while (x < image.width() && !columns[static_cast<std::size_t>(x)]) ++x;
    if (x >= image.width()) return found;
    found.symbolWidth = symbolRight - symbolLeft;
    found.gap = x - symbolRight;
    int highest = bottom;
    int lowest = top - 1;
    for (int column = symbolLeft; column < symbolRight; ++column) {
        for (int y = top; y < bottom; ++y) {
            if (!inked(column, y)) continue;
            highest = std::min(highest, y);
            lowest = std::max(lowest, y);
        }
    }
    found.symbolHeight = lowest - highest + 1;
    return found;
}

// GNOME's Adwaita draws its symbols from edge to edge of their box, Breeze leaves a
// margin: under either, the footer's symbols are of one size, at the kit's size (13 of
// every 16 pixels), and stand apart from their labels.
TEST_F(PopoverViewTest, TheFootersSymbolsAreOfOneSizeAndStandApartFromTheirLabels) {
    Icons::useFallbackTheme();
    // The theme goes back to what it was however the test ends: the tests after it draw with it.
    struct KeptTheme {
        QString name = QIcon::themeName();
        ~KeptTheme() { QIcon::setThemeName(name); }
    } const kept;
    int checked = 0;
    for (const char* name : {"Adwaita", "breeze"}) {
        SCOPED_TRACE(name);
        bool installed = false;
        for (const QString& path : QIcon::themeSearchPaths()) {
            installed = installed || QFileInfo::exists(path + QLatin1Char('/') + QLatin1String(name) + "/index.theme");
        }
        if (!installed) continue;
        ++checked;
        QIcon::setThemeName(QString::fromLatin1(name));
        view.reset();
        open();
        for (const char* button : {"rescanButton", "quit"}) {
            SCOPED_TRACE(button);
            auto* widget = find<QPushButton>(view.get(), button);
            ASSERT_TRUE(widget);
            const SymbolAndLabel measured = measureSymbolAndLabel(widget);
            const int box = widget->iconSize().height();
            EXPECT_GE(measured.gap, 4);
            EXPECT_GE(measured.symbolHeight, box * 10 / 16);
            EXPECT_LE(measured.symbolHeight, (box * 13 + 15) / 16);
            EXPECT_LE(measured.symbolWidth, (box * 13 + 15) / 16);
        }
    }
    if (checked == 0) GTEST_SKIP() << "neither Adwaita nor breeze is installed: install an icon theme to check it";
}

TEST_F(PopoverViewTest, DockerIsLeftOutOfATrashBatchAndUnticked) {
    makeCaches();
    const std::string tools = tree.mkdir("tools");
    tree.write("tools/docker",
               "#!/bin/sh\n"
               "case \"$1 $2\" in\n"
               "  'system df') echo 'Images|1.5GB (100%)' ;;\n"
               "  'system prune') echo pruned >> \"$HOME/pruned\" ;;\n"
               "  info) exit 0 ;;\n"
               "esac\n");
    tree.chmod("tools/docker", 0755);
    environment.set("PATH", tools + ":/usr/bin:/bin");
    // Tool commands run in a login shell, which sets its own PATH before reading this.
    tree.write("home/.profile", "PATH=\"" + tools + ":$PATH\"\nexport PATH\n");
    open();
    ASSERT_TRUE(row("docker")) << "no docker row";
    ASSERT_TRUE(row("docker")->canClean()) << row("docker")->bytes.value_or(-1) << row("docker")->message.value_or("");
    std::vector<std::set<std::string>> queued;
    QObject::connect(owned.get(), &AppModel::queuedCleansChanged, view.get(),
                     [&] { queued.push_back(owned->queuedCleans()); });
    click(find<QCheckBox>(rowView("docker"), "selectBox"));
    click(find<QCheckBox>(rowView("npm"), "selectBox"));
    click(find<QPushButton>(view->selectionBar(), "cleanSelection"));
    auto* toTrash = find<QPushButton>(view->selectionBar(), "batchToTrash");
    EXPECT_EQ(
        toTrash->toolTip(),
        "Can be undone, but frees no space until you empty the Trash. Docker is skipped: it can only be deleted.");
    click(toTrash);
    awaitQuiet();
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.front(), std::set<std::string>{"npm"});
    EXPECT_TRUE(view->state().selection().empty());
    EXPECT_FALSE(exists(tree / "home/pruned"));
    EXPECT_FALSE(row("docker")->message);
}

TEST_F(PopoverViewTest, TheBatchRereadsTheRowsAtTheClick) {
    makeCaches();
    open();
    click(find<QCheckBox>(rowView("npm"), "selectBox"));
    click(find<QCheckBox>(rowView("pip"), "selectBox"));
    click(find<QPushButton>(view->selectionBar(), "cleanSelection"));
    std::vector<std::set<std::string>> queued;
    QObject::connect(owned.get(), &AppModel::queuedCleansChanged, view.get(),
                     [&] { queued.push_back(owned->queuedCleans()); });
    // pip starts cleaning on its own while the confirmation is open.
    owned->clean("pip", CleanMode::deleteNow);
    auto* clean = find<QPushButton>(view->selectionBar(), "batchClean");
    QTest::mouseClick(clean, Qt::LeftButton);
    awaitQuiet();
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.front(), std::set<std::string>{"npm"});
    // The row that could not be cleaned then stays ticked.
    EXPECT_EQ(view->state().selection(), std::set<std::string>{"pip"});
}

TEST_F(PopoverViewTest, SettingsWidgetsWriteTheirKeys) {
    auto login = std::make_shared<RecordingLogin>();
    SettingsView::launchAtLoginSource() = [login](const AppModel&) -> std::unique_ptr<LaunchAtLogin> {
        struct Shared final : LaunchAtLogin {
            std::shared_ptr<RecordingLogin> inner;
            bool isEnabled() const override { return inner->isEnabled(); }
            bool needsApproval() const override { return false; }
            void set(bool on) override { inner->set(on); }
        };
        auto shared = std::make_unique<Shared>();
        shared->inner = login;
        return shared;
    };
    open();
    click(view->tabBar()->button(PopoverTab::settings));
    SettingsView* settingsView = view->settingsView();
    ASSERT_TRUE(settingsView);

    click(find<QCheckBox>(settingsView, "menuBarCPU"));
    click(find<QCheckBox>(settingsView, "menuBarNetwork"));
    click(find<QCheckBox>(settingsView, "showSystemStats"));
    click(find<QCheckBox>(settingsView, "autoCleanEnabled"));
    click(find<SegmentedControl>(settingsView, "appearance")->segment(2));
    EXPECT_EQ(settings->boolValue("menuBarCPU"), true);
    EXPECT_EQ(settings->boolValue("menuBarNetwork"), true);
    EXPECT_EQ(settings->boolValue("menuBarMemory"), std::nullopt);
    EXPECT_EQ(settings->boolValue("showSystemStats"), false);
    EXPECT_EQ(settings->boolValue("autoCleanEnabled"), true);
    EXPECT_EQ(settings->stringValue("appearance"), "dark");
    EXPECT_TRUE(explorer->menuBarStats);

    auto* threshold = find<QSpinBox>(settingsView, "threshold");
    threshold->stepUp();
    EXPECT_EQ(settings->integerValue("thresholdGB"), 16);
    threshold->setValue(500);
    EXPECT_EQ(settings->integerValue("thresholdGB"), 200);

    auto* interval = find<QComboBox>(settingsView, "backgroundInterval");
    EXPECT_EQ(interval->currentText(), "Every minute");
    interval->setCurrentIndex(0);
    emit interval->activated(0);
    EXPECT_EQ(settings->doubleValue("backgroundUpdateInterval"), 3);
    EXPECT_EQ(explorer->backgroundIntervalChanges, 1);
    EXPECT_EQ(find<TextLabel>(settingsView, "intervalCaption")->tone(), Tone::warning);

    auto* chips = find<UsageChips>(settingsView, "usageChips");
    click(chips->chip(UsageProfile::gaming));
    click(chips->chip(UsageProfile::everyday));
    EXPECT_EQ(settings->stringValue("usageProfiles"), "Everyday,Gaming");
    click(chips->chip(UsageProfile::gaming));
    EXPECT_EQ(settings->stringValue("usageProfiles"), "Everyday");

    auto* loginBox = find<QCheckBox>(settingsView, "launchAtLogin");
    click(loginBox);
    EXPECT_EQ(login->calls, std::vector<bool>{true});
    EXPECT_TRUE(loginBox->isChecked());
    login->refuse = true;
    click(loginBox);
    // Refused: the message shows, the switch returns to what the system reports, and the
    // service was asked once.
    EXPECT_EQ(login->calls, (std::vector<bool>{true, false}));
    EXPECT_TRUE(loginBox->isChecked());
    EXPECT_EQ(settingsView->errorMessage(), "The autostart folder is read-only.");
    SettingsView::launchAtLoginSource() = [](const AppModel& model) -> std::unique_ptr<LaunchAtLogin> {
        return std::make_unique<AutostartLaunchAtLogin>(model.home());
    };
}

// The wheel as the window system delivers it: over the widget under the pointer, with
// Qt's own focus giving and passing on to the parents.
void turnWheel(QWidget* control, int notches) {
    const QPoint centre = control->rect().center();
    QWidget* under = control->childAt(centre) ? control->childAt(centre) : control;
    const QPoint at = under->mapFrom(control, centre);
    QWheelEvent wheel(QPointF(at), QPointF(under->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // As QTest sends a spontaneous event: sendEvent() would make it a synthetic one.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(under, &wheel);
}

TEST_F(PopoverViewTest, TheWheelScrollsTheSettingsPastEveryPickerAndFieldUntilOneIsFocused) {
    Appearance::apply(QStringLiteral("light"));  // the application's style, as at start
    open();
    view->setFixedHeight(420);  // short enough that the Settings tab scrolls
    click(view->tabBar()->button(PopoverTab::settings));
    settle();
    auto* scroller = find<QScrollArea>(view.get(), "scrollerSettings");
    ASSERT_TRUE(scroller);
    QScrollBar* bar = scroller->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QList<QWidget*> controls;
    for (auto* combo : view->settingsView()->findChildren<QComboBox*>()) controls.append(combo);
    for (auto* spin : view->settingsView()->findChildren<QAbstractSpinBox*>()) controls.append(spin);
    ASSERT_EQ(controls.size(), 2);  // "Background updates" and the low-space alert

    const auto stored = [&] {
        return std::make_tuple(settings->integerValue("thresholdGB"), settings->doubleValue("backgroundUpdateInterval"),
                               owned->thresholdGB(), explorer->backgroundIntervalChanges);
    };
    const auto shown = [](QWidget* control) {
        if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText().toStdString();
        return static_cast<QAbstractSpinBox*>(control)->text().toStdString();
    };
    // The picker shows each of its choices whole.
    auto* interval = find<QComboBox>(view->settingsView(), "backgroundInterval");
    for (int i = 0; i < interval->count(); ++i) {
        QStyleOptionComboBox option;
        option.initFrom(interval);
        option.currentText = interval->itemText(i);
        const QRect field =
            interval->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, interval);
        EXPECT_GE(field.width(), interval->fontMetrics().horizontalAdvance(interval->itemText(i)))
            << interval->itemText(i).toStdString();
    }

    const auto before = stored();
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        for (const int notches : {-2, 2}) {
            // Start where the page can move the wheel's way with the control under the pointer.
            scroller->ensureWidgetVisible(control, 0, 0);
            if (notches < 0 && bar->value() == bar->maximum()) bar->setValue(bar->maximum() - 40);
            if (notches > 0 && bar->value() == bar->minimum()) bar->setValue(bar->minimum() + 40);
            scroller->ensureWidgetVisible(control, 0, 0);
            settle();
            const int scrolled = bar->value();
            const std::string text = shown(control);
            turnWheel(control, notches);
            settle();
            EXPECT_EQ(shown(control), text);
            EXPECT_EQ(stored(), before);
            EXPECT_FALSE(control->hasFocus());
            if (notches < 0) {
                EXPECT_GT(bar->value(), scrolled);
            } else {
                EXPECT_LT(bar->value(), scrolled);
            }
        }
    }

    // Once the user has given it focus, the wheel changes the control.
    QWidget* threshold = find<QSpinBox>(view->settingsView(), "threshold");
    view->activateWindow();
    threshold->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(threshold->hasFocus());
    scroller->ensureWidgetVisible(threshold, 0, 0);
    settle();
    turnWheel(threshold, 1);
    settle();
    EXPECT_EQ(settings->integerValue("thresholdGB"), 16);
}

// The weekly auto-clean's caption is one fixed sentence naming every cache it covers:
// neither a rescan that finds another cache nor npm's clean emptying its own changes it;
// the tray figures are said to be in the tool tip.
TEST_F(PopoverViewTest, TheSettingsCaptionsSayWhereTheFiguresAreAndNameEveryWeeklyCache) {
    makeCaches();
    open();
    click(view->tabBar()->button(PopoverTab::settings));
    SettingsView* settingsView = view->settingsView();
    ASSERT_TRUE(settingsView);
    EXPECT_EQ(find<TextLabel>(settingsView, "trayStatsCaption")->fullText(),
              "Shown in the tray icon's tool tip, updated every 2 seconds. Uses well under 1% CPU.");
    auto* detail = find<TextLabel>(settingsView, "autoCleanDetail");
    const QString sentence = QStringLiteral(
        "npm, uv, Yarn, pnpm, Homebrew, pip, Gradle, Go and CocoaPods only. Never projects, downloads, app data or "
        "models.");
    EXPECT_EQ(detail->fullText(), sentence);

    tree.writeSize("home/.cache/go-build/00/a", 1'000'000);
    await([&](auto done) { owned->rescan(done); });
    settle();
    EXPECT_EQ(detail->fullText(), sentence);

    // npm's clean, then its folder gone as `npm cache clean` leaves it: npm's row goes
    // after the next rescan, but the weekly clean still covers npm.
    await([&](auto done) { owned->clean("npm", CleanMode::deleteNow, done); });
    std::filesystem::remove_all(tree / "home/.npm/_cacache");
    await([&](auto done) { owned->rescan(done); });
    settle();
    EXPECT_TRUE(std::none_of(owned->rows().begin(), owned->rows().end(),
                             [](const CategoryRow& row) { return row.id() == "npm"; }));
    EXPECT_EQ(detail->fullText(), sentence);
}

TEST_F(PopoverViewTest, TheSpaceTabPickerSwitchesBetweenFoldersAndFiles) {
    makeCaches();
    open();
    click(view->tabBar()->button(PopoverTab::space));
    SpaceTab* space = view->spaceTab();
    auto* picker = find<SegmentedControl>(space, "showPicker");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title(picker->currentIndex()), "Folders");
    const auto shown = [&] {
        space->refreshNow();
        settle();
        QStringList notes;
        for (auto* note : space->findChildren<TextLabel*>(QStringLiteral("spaceNote"))) {
            if (note->isVisibleTo(space)) notes.append(note->fullText());
        }
        qsizetype rows = 0;
        for (auto* row : space->findChildren<SizedItemRow*>()) rows += row->isVisibleTo(space) ? 1 : 0;
        return std::make_pair(notes, rows);
    };
    ASSERT_FALSE(owned->topFolders().empty());
    EXPECT_EQ(shown(), std::make_pair(QStringList(), qsizetype(owned->topFolders().size())));

    click(picker->segment(1));
    EXPECT_TRUE(space->showFiles());
    EXPECT_EQ(shown(), std::make_pair(QStringList{"No files over 100 MB."}, qsizetype(0)));

    // The keyboard chooses too: one step left is Folders again.
    QTest::keyClick(picker, Qt::Key_Left);
    EXPECT_FALSE(space->showFiles());
    EXPECT_EQ(shown().second, qsizetype(owned->topFolders().size()));
}

TEST_F(PopoverViewTest, UsageQuestionStoresEveryClickAndDone) {
    open();
    auto* done = find<QPushButton>(view->cleanTab(), "usageDone");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text(), "Skip");
    auto* chips = find<UsageChips>(view->cleanTab(), "usageChips");
    click(chips->chip(UsageProfile::developer));
    EXPECT_EQ(settings->stringValue("usageProfiles"), "Coding");
    EXPECT_EQ(done->text(), "Done");
    click(done);
    EXPECT_EQ(settings->boolValue("usageAsked"), true);
    EXPECT_FALSE(view->cleanTab()->findChild<QWidget*>("usageQuestion"));
}

TEST_F(PopoverViewTest, EmptyHomeSaysNothingToClean) {
    open();
    auto* text = view->cleanTab()->findChild<TextLabel*>("emptyText");
    if (owned->rows().empty()) {
        ASSERT_TRUE(text);
        EXPECT_EQ(text->fullText(), "Nothing to clean.");
    }
    EXPECT_EQ(view->tab(), PopoverTab::clean);
}

TEST_F(PopoverViewTest, TheBrowserWaitsForTheFolderLastOpenedAndShowsTheEndOfALongPath) {
    tree.writeSize("home/Projects/first/a.bin", 3'000'000);
    const std::string deep = "home/Music/a-folder-with-a-rather-long-name/and-another-long-one-below-it";
    tree.writeSize(deep + "/track.flac", 2'000'000);
    open();
    click(view->tabBar()->button(PopoverTab::space));
    SpaceTab* space = view->spaceTab();
    ASSERT_TRUE(space);
    const auto rowFor = [&](const std::string& path) -> QWidget* {
        for (auto* row : space->findChildren<SizedItemRow*>()) {
            if (row->isVisible() && row->property("path").toString().toStdString() == path) return row;
        }
        ADD_FAILURE() << "no row for " << path;
        return nullptr;
    };
    const auto openRow = [&](const std::string& path) {
        QWidget* row = rowFor(path);
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(4, row->height() / 2));
        settle();
    };
    const auto awaitListing = [&] {
        QDeadlineTimer deadline(patience);
        while ((owned->isBrowsing() || owned->browseItems().empty()) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        settle();
    };
    // Every moment the model calls a folder listed while it has no items.
    std::vector<std::string> listedEmpty;
    QObject::connect(owned.get(), &AppModel::browseChanged, view.get(), [&] {
        if (!owned->browsePath().empty() && !owned->isBrowsing() && owned->browseItems().empty()) {
            listedEmpty.push_back(owned->browsePath().back());
        }
    });

    {
        // One worker, held until the clicks are done: the listings then finish in the order
        // they were asked for, the abandoned one first. Drawing may use the same workers,
        // so nothing is drawn meanwhile.
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        view->setUpdatesEnabled(false);
        pool->setMaxThreadCount(1);
        QSemaphore gate;
        pool->start([&gate] { gate.acquire(); });
        struct Reopen {
            QThreadPool* pool;
            QSemaphore& gate;
            int threads;
            QWidget* view;
            ~Reopen() {
                gate.release();
                pool->waitForDone();
                pool->setMaxThreadCount(threads);
                view->setUpdatesEnabled(true);
            }
        } reopen{pool, gate, threads, view.get()};

        openRow(tree / "home/Projects");
        ASSERT_TRUE(space->findChild<LoadingLine*>());
        EXPECT_EQ(space->findChild<LoadingLine*>()->text(), "Measuring…");
        click(find<QPushButton>(space, "browseBack"));
        EXPECT_FALSE(owned->isBrowsing());
        openRow(tree / "home/Music");
    }
    awaitListing();
    EXPECT_TRUE(listedEmpty.empty()) << listedEmpty.front();
    EXPECT_EQ(owned->browsePath(), std::vector<std::string>{tree / "home/Music"});

    openRow(tree / "home/Music/a-folder-with-a-rather-long-name");
    awaitListing();
    openRow(tree / deep);
    awaitListing();
    auto* where = find<TextLabel>(space, "browseFolder");
    ASSERT_TRUE(where);
    EXPECT_EQ(where->fullText(), "~/Music/a-folder-with-a-rather-long-name/and-another-long-one-below-it");
    EXPECT_TRUE(where->text().startsWith(QStringLiteral("…"))) << where->text().toStdString();
    EXPECT_TRUE(where->text().endsWith(QStringLiteral("/and-another-long-one-below-it")))
        << where->text().toStdString();
    // Files are not opened: a click on one keeps the browser where it is.
    openRow(tree / (deep + "/track.flac"));
    EXPECT_EQ(owned->browsePath().size(), 3u);
}

TEST_F(PopoverViewTest, TheAccessCardSpeaksOfTheStateAndNotNowPutsItOffAWeek) {
    struct Case {
        bool hadAccess;
        const char* title;
        const char* text;
        bool offersNotNow;
    };
    const Case cases[] = {
        {false, "Let Korvane see everything",
         "With Full Disk Access, Korvane can measure and empty the Trash, and see Mail downloads, device backups and "
         "app data the system otherwise hides. Nothing leaves your computer.",
         true},
        {true, "Full Disk Access stopped working",
         "The system stopped honouring it, usually after Korvane updates. In Settings, switch Korvane off and on "
         "again (or remove it with – and add it back).",
         false},
    };
    // The probe reads the settings folder and the Trash: without either, access is missing.
    std::filesystem::remove_all(tree / "home/.config");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        settings->setValue(QStringLiteral("hadFullDiskAccess"), c.hadAccess);
        view.reset();
        open();
        auto* card = view->cleanTab()->findChild<QWidget*>(QStringLiteral("accessNudge"));
        ASSERT_TRUE(card);
        EXPECT_EQ(find<TextLabel>(card, "accessTitle")->fullText(), c.title);
        bool textShown = false;
        for (auto* label : card->findChildren<TextLabel*>()) textShown = textShown || label->fullText() == c.text;
        EXPECT_TRUE(textShown);
        auto* notNow = card->findChild<QPushButton*>(QStringLiteral("notNow"));
        EXPECT_EQ(notNow != nullptr, c.offersNotNow);
        if (!notNow) continue;
        const Date before = Date::now();
        click(notNow);
        ASSERT_TRUE(owned->accessNudgeSnoozedUntil());
        EXPECT_NEAR(owned->accessNudgeSnoozedUntil()->unixSeconds() - before.unixSeconds(), 604'800, 5);
        EXPECT_FALSE(owned->showsAccessNudge());
        EXPECT_FALSE(view->cleanTab()->findChild<QWidget*>(QStringLiteral("accessNudge")));
    }
}

// The popover window is kept between openings, but each opening shows what holds now:
// the login item as the system reports it, no waiting line from an earlier "Open
// Settings", and the History tab's latest records without scans or a picked day.
TEST_F(PopoverViewTest, EachOpeningShowsTheCurrentState) {
    qunsetenv("XDG_CURRENT_DESKTOP");  // "Open Settings" then starts no program
    auto login = std::make_shared<RecordingLogin>();
    SettingsView::launchAtLoginSource() = [login](const AppModel&) -> std::unique_ptr<LaunchAtLogin> {
        struct Shared final : LaunchAtLogin {
            std::shared_ptr<RecordingLogin> inner;
            bool isEnabled() const override { return inner->isEnabled(); }
            bool needsApproval() const override { return false; }
            void set(bool on) override { inner->set(on); }
        };
        auto shared = std::make_unique<Shared>();
        shared->inner = login;
        return shared;
    };
    // Without the settings folder and the Trash, access is missing and the card shows.
    std::filesystem::remove_all(tree / "home/.config");
    open();
    const auto reopen = [this] {
        view->hide();
        settle();
        view->show();
        settle();
    };

    auto* card = view->cleanTab()->findChild<QWidget*>(QStringLiteral("accessNudge"));
    ASSERT_TRUE(card);
    click(find<QPushButton>(card, "openSettings"));
    EXPECT_TRUE(card->findChild<QWidget*>(QStringLiteral("waiting")));

    click(view->tabBar()->button(PopoverTab::settings));
    auto* loginBox = find<QCheckBox>(view->settingsView(), "launchAtLogin");
    EXPECT_FALSE(loginBox->isChecked());
    login->refuse = true;
    click(loginBox);
    EXPECT_TRUE(view->settingsView()->errorMessage());

    click(view->tabBar()->button(PopoverTab::history));
    HistoryView* history = view->historyView();
    ASSERT_TRUE(history);
    history->setShowScans(true);
    history->setDay(QDate(2024, 3, 15));
    settle();

    // Switched on elsewhere (the desktop's startup settings) while the popover was closed.
    login->refuse = false;
    login->enabled = true;
    reopen();

    EXPECT_TRUE(loginBox->isChecked());
    EXPECT_FALSE(view->settingsView()->errorMessage());
    EXPECT_FALSE(find<QWidget>(view->settingsView(), "loginError")->isVisible());
    EXPECT_FALSE(history->showScans());
    EXPECT_FALSE(history->day());
    card = view->cleanTab()->findChild<QWidget*>(QStringLiteral("accessNudge"));
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->findChild<QWidget*>(QStringLiteral("waiting")));
    // Reading the login item again called nothing.
    EXPECT_EQ(login->calls, std::vector<bool>{true});
    SettingsView::launchAtLoginSource() = [](const AppModel& model) -> std::unique_ptr<LaunchAtLogin> {
        return std::make_unique<AutostartLaunchAtLogin>(model.home());
    };
}

// What Changed at the History tab's width, with a scroll bar beside it and a summary that
// wraps: every row stands whole inside its card.
TEST(ChangesCardTest, EveryRowStandsWholeInsideTheCard) {
    const std::string home = "/home/someone";
    std::vector<FolderChange> changes;
    for (const char* name : {"Videos", "Downloads", ".ollama", ".npm", "Pictures",
                             "a-folder-with-a-very-long-name-that-never-fits-on-one-line"}) {
        changes.push_back({home + "/" + name, 1'000'000'000, 2'500'000'000});
    }
    changes.push_back({home + "/Library/Application Support/Some Long Vendor Name/Caches", std::nullopt, 760'000'000});
    const Date now = Date::fromUnix(1'710'504'000);
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(16, 0, 16, 16);
    auto* card = Layouts::card(
        new ChangesView(changes, now.adding(-4 * 86'400.0),
                        QStringLiteral("Free space went down by 5.2 GB this week, most of it in Videos and Downloads, "
                                       "which grew by more than they have in any week this month."),
                        home, now),
        12);
    layout->addWidget(card);
    layout->addStretch(1);
    column.resize(386, 900);
    column.show();
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
    const auto rows = card->findChildren<QWidget*>(QStringLiteral("change"));
    ASSERT_EQ(rows.size(), 6);
    for (QWidget* row : rows) {
        SCOPED_TRACE(row->findChild<TextLabel*>()->fullText().toStdString());
        const QRect inCard(row->mapTo(card, QPoint(0, 0)), row->size());
        EXPECT_LE(inCard.bottom(), card->height() - 12);
        EXPECT_LE(inCard.right(), card->width() - 12);
        EXPECT_GE(row->height(), row->minimumSizeHint().height());
        for (auto* label : row->findChildren<TextLabel*>()) {
            EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
            const QRect inRow(label->mapTo(row, QPoint(0, 0)), label->size());
            EXPECT_LE(inRow.right(), row->width() - 1) << label->text().toStdString();
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
        }
    }
}

TEST(HistoryDatesTest, APickedDayIsWrittenInTheLocalesOrder) {
    struct Case {
        QLocale locale;
        const char* title;
    };
    const Case cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "Activity on Mar 15, 2024"},
                          {QLocale(QLocale::English, QLocale::UnitedKingdom), "Activity on 15 Mar 2024"}};
    const QLocale saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QLocale::setDefault(c.locale);
        HistoryView history({});
        HistoryView::Values values;
        const Date noon = Date::fromUnix(1'710'504'000);  // 15 March 2024, 12:00 UTC
        values.history = {CleanRecord{noon, "Cleaned npm cache", 2'000'000, false, CleanSource::cleanup, std::nullopt}};
        values.now = noon.adding(3600);
        history.setValues(values, new QWidget);
        // The day as the filter menu offers it.
        auto* filter = history.findChild<QToolButton*>(QStringLiteral("historyFilter"));
        ASSERT_TRUE(filter && filter->menu());
        auto* days = filter->menu()->findChild<QMenu*>(QStringLiteral("dayPicker"));
        ASSERT_TRUE(days);
        ASSERT_EQ(days->actions().size(), 2);  // "Latest", then the one day
        days->actions().at(1)->trigger();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* title = history.findChild<TextLabel*>(QStringLiteral("recentTitle"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->fullText().toStdString(), c.title);
    }
    QLocale::setDefault(saved);
}

// "Clear History…" is chosen from the filter menu, whose button keeps the focus; the
// confirmation it opens takes the focus on its Cancel, and either answer gives it back to
// the menu's button. Space twice clears nothing.
TEST(HistoryClearTest, TheConfirmationTakesTheFocusOnCancelAndGivesItBack) {
    int clears = 0;
    HistoryView history({[&] { ++clears; }, nullptr});
    HistoryView::Values values;
    const Date noon = Date::fromUnix(1'710'504'000);
    values.history = {CleanRecord{noon, "Cleaned npm cache", 2'000'000, false, CleanSource::cleanup, std::nullopt}};
    values.now = noon.adding(3600);
    history.setValues(values, new QWidget);
    history.resize(360, 700);
    history.show();
    QApplication::setActiveWindow(&history);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&history, patience));
    const auto settle = [] {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    const auto named = [&](const char* name) { return history.findChild<QWidget*>(QString::fromLatin1(name)); };
    // Clear or Cancel, reached from the keyboard.
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "Clear" : "Cancel");
        auto* filter = qobject_cast<QToolButton*>(named("historyFilter"));
        ASSERT_TRUE(filter && filter->menu());
        filter->setFocus(Qt::TabFocusReason);
        filter->menu()->findChild<QAction*>(QStringLiteral("clearHistory"))->trigger();
        settle();
        ASSERT_TRUE(history.confirmingClear());
        ASSERT_EQ(QApplication::focusWidget(), named("cancelClear"));
        if (clear) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), named(clear ? "confirmClear" : "cancelClear"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        EXPECT_FALSE(history.confirmingClear());
        EXPECT_EQ(clears, clear ? 1 : 0);
        EXPECT_EQ(QApplication::focusWidget(), named("historyFilter"));
    }
}

// The header fits its line whenever the words change, not only when the popover is
// resized: first by shrinking (to 0.8 at most), and only then by ending in "…".
TEST(HeaderFitTest, ANewTextIsFittedWithoutResizingAndCutWithAnEllipsisLast) {
    constexpr std::int64_t GB = 1'000'000'000;
    const DiskStatus shortStatus{500 * GB, 120 * GB};
    const DiskStatus longStatus{500 * GB, 42'850'000'000};
    const std::int64_t reclaimable = 42'810'000'000;
    const auto settle = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    // The room the long line needs at full size.
    int natural = 0;
    {
        QWidget wide;
        auto* header = new HeaderView(nullptr, &wide);
        header->setGeometry(0, 0, 2000, 40);
        wide.show();
        settle();
        header->setValues(longStatus, DiskLevel::ok, reclaimable);
        natural = header->findChild<QLabel*>(QStringLiteral("headerText"))->sizeHint().width();
    }
    ASSERT_GT(natural, 100);
    struct Case {
        const char* name;
        double room;  // share of the natural width
        bool shrunk;
        bool cut;
    };
    for (const Case& c : {Case{"fits once shrunk", 0.9, true, false}, Case{"cut at the end", 0.5, true, true}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* header = new HeaderView(nullptr, &window);
        // The ring (30) and the spacing (10 and 6) come before and after the words.
        header->setGeometry(0, 0, static_cast<int>(natural * c.room) + 46, 40);
        window.show();
        header->setValues(shortStatus, DiskLevel::ok, 0);
        settle();
        auto* label = header->findChild<QLabel*>(QStringLiteral("headerText"));
        ASSERT_TRUE(label);
        header->setValues(longStatus, DiskLevel::ok, reclaimable);
        settle();
        EXPECT_LE(label->sizeHint().width(), label->contentsRect().width());
        EXPECT_EQ(header->textScale() < 1, c.shrunk);
        EXPECT_GE(header->textScale(), 0.8);
        const QString full = QStringLiteral("42.85 GB available  ·  +42.81 GB more by cleaning");
        const QString shown = header->shownText();
        if (c.cut) {
            ASSERT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
            EXPECT_TRUE(full.startsWith(shown.chopped(1))) << shown.toStdString();
            EXPECT_LT(shown.size(), full.size());
        } else {
            EXPECT_EQ(shown, full);
        }
        // Shorter words again: the whole line, nothing cut.
        header->setValues(shortStatus, DiskLevel::ok, 0);
        settle();
        EXPECT_EQ(header->shownText(), "120 GB available of 500 GB");
        EXPECT_LE(label->sizeHint().width(), label->contentsRect().width());
    }
}

}  // namespace
}  // namespace korvane::test
