#include "apps/leftovers_view.h"

#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include "apps/apps_model.h"
#include "support/patience.h"
#include "ui/check_row.h"
#include "ui/file_commands.h"
#include "ui/private_bus.h"

namespace korvane::test {

namespace {

// The file manager on a private bus, recording what it was asked to show.
class ShowingFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Holds one entry per ShowItems call with that call's URIs, so one call can be told from
    // several.
    QList<QStringList> calls;
public slots:
    void ShowItems(const QStringList& uris, const QString& startup) {
        (void)startup;
        calls << uris;
    }
};

}  // namespace

TEST(LeftoversView, ShowInFilesRevealsEveryItemOfTheGroupAtOnce) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    ShowingFileManager manager;
    bus.service().registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                 QDBusConnection::ExportAllSlots);
    bus.service().registerService(QStringLiteral("org.freedesktop.FileManager1"));
    // The services are saved so that the client bus can be put back once the call has arrived.
    const FileCommands::Services saved = FileCommands::services();
    FileCommands::services().bus = bus.client();

    AppsModel::Options options;
    options.home = "/home/someone";
    AppsModel model(options);
    AppsModel::State state;
    // The items are given in the order config, cache, share, while the expected URIs come sorted
    // by path.
    state.leftovers = {{"/home/someone/.config/org.gone.Tool", "org.gone.Tool", 10},
                       {"/home/someone/.cache/org.gone.Tool", "org.gone.Tool", 20},
                       {"/home/someone/.local/share/org.gone.Tool", "org.gone.Tool", 30}};
    model.setState(state);
    LeftoversView view(model);
    view.resize(700, 400);
    view.show();
    auto groups = view.findChildren<CheckRow*>(QStringLiteral("group"));
    ASSERT_EQ(groups.size(), 1);
    QToolButton* reveal = nullptr;
    for (auto* button : groups[0]->findChildren<QToolButton*>())
        if (button->toolTip() == "Show in Files") reveal = button;
    ASSERT_TRUE(reveal);
    reveal->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.calls.isEmpty(); }, patience));
    FileCommands::services() = saved;
    ASSERT_EQ(manager.calls.size(), 1);
    QStringList shown;
    for (const auto& uri : manager.calls.first()) shown << QUrl(uri).toLocalFile();
    EXPECT_EQ(shown, (QStringList{"/home/someone/.cache/org.gone.Tool", "/home/someone/.config/org.gone.Tool",
                                  "/home/someone/.local/share/org.gone.Tool"}));
}

}  // namespace korvane::test

#include "leftovers_view_test.moc"
