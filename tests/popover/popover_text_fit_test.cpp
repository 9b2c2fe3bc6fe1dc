// Every text of the popover, in every tab and confirmation, at the popover's width and
// height, over a real main model on a temporary home, with the desktop's font anywhere
// from 9 to 14 points: each fits its room, wraps, or ends in "…" where it is made to;
// none is cut off at an edge or squeezed below its line's height.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/app_model_fixture.h"
#include "cleanup/store.h"
#include "popover/category_row_view.h"
#include "popover/clean_list.h"
#include "popover/clean_tab.h"
#include "popover/history_view.h"
#include "popover/popover_state.h"
#include "popover/popover_view.h"
#include "popover/refresher.h"
#include "popover/space_tab.h"
#include "popover/stats_strip.h"
#include "popover/tab_bar.h"
#include "popover/trash_card.h"
#include "support/patience.h"
#include "support/text_fit.h"
#include "system/monitor_model.h"
#include "ui/appearance.h"
#include "ui/run_until.h"

namespace korvane::test {
namespace {

// The desktop's font, in points: 10 on KDE, 11 on GNOME and Ubuntu, more with large text.
class PopoverTextFitTest : public AppModelFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        // The family the pictures are drawn in, at the size under test; the kit's sizes
        // follow it.
        savedFont = QApplication::font();
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), GetParam()));
        Appearance::apply(QStringLiteral("light"));
    }
    void TearDown() override {
        view.reset();
        settle();
        QApplication::setFont(savedFont);
    }

    static void settle() {
        for (int round = 0; round < 6; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The model after its first rescan and the popover over it, with the live figures of
    // this machine in its stats strip, at the height it takes on a usual screen (so the
    // tab scrolls and its scroll bar takes its room).
    PopoverView& open() {
        AppModel& model = makeModel();
        explorer->monitorModel = &monitor;
        await([&](auto done) { model.rescan(done); });
        await([&](auto done) { model.refreshTrash(done); });
        view = std::make_unique<PopoverView>(model);
        view->setFixedHeight(660);
        view->show();
        settle();
        return *view;
    }

    // Records what does not fit in the popover as it stands, under the state's name: a
    // text, or a tick box narrower than the box the style draws.
    void check(const std::string& state) {
        settle();
        for (const UnfitText& unfit : unfitTexts(view.get())) {
            found += state + ": " + describe({unfit});
        }
        for (const QCheckBox* box : view->findChildren<QCheckBox*>()) {
            if (!box->isVisible()) continue;
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect mark = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            if (!box->rect().contains(mark)) {
                found += state + ": tick box " + box->accessibleName().toStdString() + " is " +
                         std::to_string(box->width()) + " px wide for a " + std::to_string(mark.width()) + " px box\n";
            }
        }
    }

    // A file whose disk space is taken without writing it.
    void reserve(const std::string& relative, std::int64_t bytes) {
        const std::string path = tree.write(relative);
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0) << path;
        EXPECT_EQ(::posix_fallocate(descriptor, 0, bytes), 0) << path;
        ::close(descriptor);
    }

    void click(QAbstractButton* button) {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    QAbstractButton* button(QWidget* in, const char* name) {
        for (auto* candidate : in->findChildren<QAbstractButton*>(QString::fromLatin1(name))) {
            if (candidate->isVisible()) return candidate;
        }
        ADD_FAILURE() << "no shown button " << name;
        return nullptr;
    }

    void openEveryFold() {
        for (int round = 0; round < 8; ++round) {
            CleanList* list = view->cleanTab()->cleanList();
            QAbstractButton* closed = nullptr;
            for (auto* fold : list->findChildren<QAbstractButton*>(QStringLiteral("smallItems"))) {
                if (fold->isVisible() && !list->expandedSmall().contains(fold->property("foldKey").toString())) {
                    closed = fold;
                }
            }
            if (!closed) return;
            click(closed);
        }
    }

    QFont savedFont;
    MonitorModel monitor;
    std::unique_ptr<PopoverView> view;
    std::string found;
};

TEST_P(PopoverTextFitTest, EveryTabAndConfirmationFitsThePopover) {
    // Big enough for a plan to take them.
    reserve("home/.npm/_cacache/index-v5/a", 120'000'000);
    reserve("home/.cache/pip/http/c", 60'000'000);
    reserve("home/Downloads/an-installer-with-a-long-name-1.2.3-x86_64.AppImage", 80'000'000);
    reserve("home/Downloads/tool.tar.gz", 55'000'000);
    tree.writeSize("home/.ollama/models/blobs/m", 3'000'000);
    tree.writeSize("home/Videos/Family albums exported for printing/Spring, edited and smaller/clip.mkv", 4'000'000);
    tree.writeSize("home/.local/share/Trash/files/old-backup.tar", 3'000'000);
    tree.write("home/.local/share/Trash/info/old-backup.tar.trashinfo",
               "[Trash Info]\nPath=/tmp/old-backup.tar\nDeletionDate=2024-03-01T10:00:00\n");
    now = Date::now().adding(100 * 86'400.0);  // the downloads are then old enough for the plan
    Store store(tree / "data");
    store.addRecord(CleanRecord{now.adding(-3 * 86'400.0), "Cleaned pip cache", 1'500'000'000, false,
                                CleanSource::cleanup, std::nullopt});
    store.addRecord(CleanRecord{now.adding(-86'400.0), "Moved old ISO images to the Trash", 2'100'000'000, true,
                                CleanSource::cleanup, std::nullopt});
    open();

    // Clean: the usage question, the Trash card, the free-up card and the rows.
    openEveryFold();
    check("clean");
    click(button(view->cleanTab(), "emptyTrash"));
    check("clean, the Trash card confirming");
    click(button(view->cleanTab(), "cancelEmpty"));

    // A row's confirmation, and one with a pick list.
    const auto confirmShown = [this](const std::string& id, const char* part) {
        view->state().setConfirming(id);
        settle();
        CategoryRowView* row = view->cleanTab()->cleanList()->rowView(id);
        ASSERT_TRUE(row) << id;
        auto* shown = row->findChild<QWidget*>(QString::fromLatin1(part));
        ASSERT_TRUE(shown && shown->isVisible()) << id << " " << part;
    };
    confirmShown("aimodels", "confirmPanel");
    check("clean, a row confirming");
    confirmShown("downloads", "pickBox");
    check("clean, a pick list");
    view->state().setConfirming(std::nullopt);

    // The selection bar, summing up and confirming.
    view->state().setSelection({"npm", "pip"});
    check("clean, two rows ticked");
    view->state().setConfirmingBatch(true);
    check("clean, the batch confirming");
    view->state().setSelection({});
    settle();

    // A plan.
    click(button(view->cleanTab(), "makePlan"));
    QDeadlineTimer deadline(patience);
    while (owned->plan().empty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(owned->plan().empty());
    check("clean, a plan");

    click(view->tabBar()->button(PopoverTab::space));
    check("space, folders");
    view->spaceTab()->setShowFiles(true);
    check("space, files");
    view->spaceTab()->setShowFiles(false);
    await([&](auto done) {
        owned->browse(tree / "home/Videos/Family albums exported for printing/Spring, edited and smaller", done);
    });
    view->spaceTab()->refreshNow();
    check("space, a deep folder");

    click(view->tabBar()->button(PopoverTab::history));
    check("history");
    auto* filter = view->historyView()->findChild<QToolButton*>(QStringLiteral("historyFilter"));
    ASSERT_TRUE(filter && filter->menu());
    auto* clear = filter->menu()->findChild<QAction*>(QStringLiteral("clearHistory"));
    ASSERT_TRUE(clear);
    clear->trigger();
    check("history, clear confirming");

    click(view->tabBar()->button(PopoverTab::settings));
    check("settings");

    // The stats strip's details: the busiest processes (this test among them) and the
    // listening ports.
    ASSERT_TRUE(view->statsStrip());
    view->statsStrip()->toggleDetails();
    monitor.refresh();
    ASSERT_TRUE(runUntil([&] { return !monitor.processes().empty(); }));
    settle();
    check("settings, the stats strip's details");
    view->statsStrip()->toggleDetails();

    // A Trash that cannot be measured (root reads it all the same): the card and the
    // History tab offer what they can.
    if (::geteuid() != 0) {
        tree.chmod("home/.local/share/Trash/files", 0);
        await([&](auto done) { owned->refreshTrash(done); });
        ASSERT_FALSE(owned->trashBytes());
        click(view->tabBar()->button(PopoverTab::clean));
        check("clean, the Trash not measurable");
        click(view->tabBar()->button(PopoverTab::history));
        check("history, the Trash not measurable");
        tree.chmod("home/.local/share/Trash/files", 0755);
    }
    EXPECT_TRUE(found.empty()) << found;
}

// Without the settings folder and the Trash, Full Disk Access is missing: its card stands
// above the usage question, and after "Open Settings" it waits.
TEST_P(PopoverTextFitTest, TheAccessCardFitsAsked) {
    environment.set("XDG_CURRENT_DESKTOP", std::nullopt);  // "Open Settings" then starts no program
    std::filesystem::remove_all(tree / "home/.config");
    open();
    ASSERT_TRUE(view->cleanTab()->findChild<QWidget*>(QStringLiteral("accessNudge")));
    check("clean, access missing");
    click(button(view->cleanTab(), "openSettings"));
    ASSERT_TRUE(view->cleanTab()->findChild<QWidget*>(QStringLiteral("waiting")));
    check("clean, access waiting");
    settings->setValue(QStringLiteral("hadFullDiskAccess"), true);
    owned->checkFullDiskAccess();
    settle();
    check("clean, access lost");

    EXPECT_TRUE(found.empty()) << found;
}

// The Trash card while the Trash cannot be measured, made as the Clean tab makes it (first
// at a new window's width, before it has its place) and then put in the popover's column
// beside the scroll bar: it fits, whatever width it had before.
TEST_P(PopoverTextFitTest, TheUnmeasuredTrashCardFitsThePopoversColumn) {
    QScrollArea list;
    list.setWidgetResizable(true);
    list.setFrameShape(QFrame::NoFrame);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list.setFixedSize(PopoverView::pixelWidth(), 300);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* card = new TrashCard({});
    card->setValues(std::nullopt, 2'100'000'000, QStringLiteral("Couldn't empty the Trash."));
    QWidget* frame = Layouts::card(card, 12);
    layout->addWidget(frame);
    layout->addStretch(1);
    list.setWidget(column);
    list.setAttribute(Qt::WA_DontShowOnScreen);
    list.show();
    settle();
    const int room = list.viewport()->width();
    EXPECT_LE(column->width(), room);
    EXPECT_LE(frame->geometry().right() + 1, room - 16);
    EXPECT_TRUE(unfitTexts(&list).empty()) << describe(unfitTexts(&list));
}

INSTANTIATE_TEST_SUITE_P(DesktopFonts, PopoverTextFitTest, ::testing::Values(9, 10, 11, 12, 14),
                         [](const ::testing::TestParamInfo<int>& points) {
                             return std::to_string(points.param) + "pt";
                         });

}  // namespace
}  // namespace korvane::test
