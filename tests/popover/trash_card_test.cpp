// The Trash card's "Open": the Trash as the file manager lists it ("trash:///", where
// items can be put back), through the file manager's bus service, else "gio open", and a
// line saying so when nothing on the system could open it.

#include "popover/trash_card.h"

#include <gtest/gtest.h>

#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "support/background.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "ui/file_commands.h"
#include "ui/private_bus.h"
#include "ui/run_until.h"
#include "ui/text_label.h"

namespace korvane::test {

namespace {

class StandInFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList folders;
public slots:
    void ShowFolders(const QStringList& uris, const QString& startup) {
        (void)startup;
        folders += uris;
    }
};

// The card's bus for the test's length.
class CardBus {
public:
    explicit CardBus(QDBusConnection bus) : saved_(FileCommands::services()) { FileCommands::services().bus = bus; }
    ~CardBus() { FileCommands::services() = saved_; }

private:
    FileCommands::Services saved_;
};

QString failureShown(TrashCard& card) {
    auto* line = card.findChild<TextLabel*>(QStringLiteral("openTrashFailure"));
    return line ? line->fullText() : QString();
}

// The plain objects the application holds that `before` did not: a gio run belongs to the
// application, not to the card that started it, and goes once how gio ended has been dealt
// with. Objects of Qt's own kinds (the pointing device the test's first click makes) stay.
std::vector<QPointer<QObject>> heldSince(const QObjectList& before) {
    std::vector<QPointer<QObject>> added;
    for (QObject* child : QCoreApplication::instance()->children()) {
        if (!before.contains(child) && child->metaObject() == &QObject::staticMetaObject) added.emplace_back(child);
    }
    return added;
}

bool allGone(const std::vector<QPointer<QObject>>& objects) {
    return std::all_of(objects.begin(), objects.end(), [](const QPointer<QObject>& object) { return !object; });
}

void clickOpen(TrashCard& card) {
    auto* open = card.findChild<QPushButton*>(QStringLiteral("openTrash"));
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
}

}  // namespace

TEST(TrashCardOpen, TheFileManagerShowsTheTrashLocation) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    StandInFileManager manager;
    bus.service().registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                 QDBusConnection::ExportAllSlots);
    bus.service().registerService(QStringLiteral("org.freedesktop.FileManager1"));
    CardBus using_(bus.client());
    // No gio to fall back on: a card that took the answer for a failure would say so.
    TempTree tools;
    ScopedEnvironment environment;
    environment.set("PATH", tools.mkdir("bin"));
    TrashCard card({});
    card.setValues(3'000'000'000, 0, std::nullopt);
    clickOpen(card);
    ASSERT_TRUE(runUntil([&] { return !manager.folders.isEmpty(); }, patience));
    EXPECT_EQ(manager.folders, QStringList{QStringLiteral("trash:///")});
    // The card has the file manager's answer once its call's watcher has gone, and has
    // shown what it made of it once the rebuild it may have queued has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.findChildren<QDBusPendingCallWatcher*>().isEmpty(); }, patience));
    ASSERT_TRUE(settleBackground());
    EXPECT_TRUE(failureShown(card).isEmpty());
}

// Without a file manager on the bus, "gio open trash:///" is the fallback; when gio is
// missing or fails, the card says that nothing could open the Trash.
TEST(TrashCardOpen, WithoutAFileManagerGioOpensItOrTheCardSaysSo) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    CardBus using_(bus.client());
    struct Case {
        const char* what;
        const char* gio;  // how the stand-in ends, or nullptr for none on PATH
        bool opened;
    };
    const std::vector<Case> cases = {
        {"gio opens it", "exit 0", true},
        {"gio finds no handler", "exit 2", false},
        {"no gio at all", nullptr, false},
    };
    for (const auto& entry : cases) {
        TempTree tools;
        tools.mkdir("bin");
        if (entry.gio) {
            // It logs its arguments beside itself (PATH holds nothing else to call).
            tools.write("bin/gio", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " + shellQuote(tools / "bin/asked") + "\n" +
                                       entry.gio + "\n");
            tools.chmod("bin/gio", 0755);
        }
        ScopedEnvironment environment;
        environment.set("PATH", tools / "bin");
        TrashCard card({});
        card.setValues(3'000'000'000, 0, QStringLiteral("Emptied the Trash."));
        const QObjectList before = QCoreApplication::instance()->children();
        clickOpen(card);
        if (entry.opened) {
            ASSERT_TRUE(runUntil([&] { return readFile(tools / "bin/asked") == "open\ntrash:///\n"; }, patience))
                << entry.what;
            // How gio ended has reached the card once its run has gone.
            const auto runs = heldSince(before);
            ASSERT_FALSE(runs.empty()) << entry.what;
            ASSERT_TRUE(QTest::qWaitFor([&] { return allGone(runs); }, patience)) << entry.what;
            ASSERT_TRUE(settleBackground());
            EXPECT_TRUE(failureShown(card).isEmpty()) << entry.what;
            continue;
        }
        ASSERT_TRUE(runUntil([&] { return !failureShown(card).isEmpty(); }, patience)) << entry.what;
        EXPECT_EQ(failureShown(card), FileCommands::cannotOpenTrashText());
        if (entry.gio) {
            EXPECT_EQ(readFile(tools / "bin/asked"), "open\ntrash:///\n");
        }
        // The result message stays beside it.
        EXPECT_NE(card.findChild<TextLabel*>(QStringLiteral("trashMessage")), nullptr);
    }
}

// A card closed while gio still runs (rebuilt, or its popover gone) is never told how gio
// ended, and gio is left to end on its own.
TEST(TrashCardOpen, ACardClosedWhileGioRunsHearsNothingOfIt) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    CardBus using_(bus.client());
    TempTree tools;
    const std::string started = tools / "started";
    const std::string release = tools / "release";
    const std::string ended = tools / "ended";
    tools.write("bin/gio", "#!/bin/sh\n: > " + shellQuote(started) + "\nwhile [ ! -e " + shellQuote(release) +
                               " ]; do sleep 0.05; done\n: > " + shellQuote(ended) + "\nexit 2\n");
    tools.chmod("bin/gio", 0755);
    ScopedEnvironment environment;
    environment.set("PATH", tools / "bin" + ":" + std::getenv("PATH"));

    auto* card = new TrashCard({});
    card->setValues(3'000'000'000, 0, QStringLiteral("Emptied the Trash."));
    const QObjectList before = QCoreApplication::instance()->children();
    clickOpen(*card);
    ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(started); }, patience));
    const auto runs = heldSince(before);
    ASSERT_FALSE(runs.empty());
    delete card;
    EXPECT_FALSE(std::filesystem::exists(ended));  // gio runs on
    tools.write("release");
    // Its end is dealt with, with nobody left to tell, before its run goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return allGone(runs); }, patience));
    EXPECT_TRUE(std::filesystem::exists(ended));

    // A card open now hears its own gio's answer.
    TrashCard other({});
    other.setValues(3'000'000'000, 0, QStringLiteral("Emptied the Trash."));
    clickOpen(other);
    ASSERT_TRUE(runUntil([&] { return !failureShown(other).isEmpty(); }, patience));
}

}  // namespace korvane::test

#include "trash_card_test.moc"
