#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDBusMessage>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "private_bus.h"
#include "support/temp_tree.h"
#include "ui/file_actions.h"
#include "ui/file_commands.h"
#include "ui/preview_window.h"
#include "ui/quick_look.h"

namespace korvane::test {

namespace {

// Stand-ins for the file manager and the GNOME previewer that record what they were
// asked.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList& uris, const QString& startup) {
        (void)startup;
        shown += uris;
        emit asked();
    }
signals:
    void asked();
};

class FakePreviewer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.NautilusPreviewer")
public:
    QStringList files;
public slots:
    void ShowFile(const QString& uri, int window, bool close) {
        (void)window;
        (void)close;
        files << uri;
        emit asked();
    }
signals:
    void asked();
};

// Points FileCommands at the private bus and records what would be opened; restores the
// real services afterwards.
class RecordingServices {
public:
    explicit RecordingServices(QDBusConnection bus) {
        saved_ = FileCommands::services();
        FileCommands::services().bus = bus;
        FileCommands::services().openUrl = [this](const QUrl& url) { opened << url; };
        FileCommands::services().ownPreview = [this](const QString& path) { previewed << path; };
    }
    ~RecordingServices() { FileCommands::services() = saved_; }

    QList<QUrl> opened;
    QStringList previewed;

private:
    FileCommands::Services saved_;
};

template <typename Predicate>
bool waitUntil(Predicate done) {
    for (int i = 0; i < 500 && !done(); ++i) QTest::qWait(10);
    return done();
}

const QString awkwardPath = QStringLiteral("/tmp/A folder; $(touch x) 'quoted'/file name.txt");

}  // namespace

TEST(FileCommands, RevealAsksTheFileManagerWithTheWholePath) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    FakeFileManager manager;
    bus.service().registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                 QDBusConnection::ExportAllSlots);
    bus.service().registerService(QStringLiteral("org.freedesktop.FileManager1"));
    RecordingServices services(bus.client());
    FileCommands::reveal(awkwardPath);
    ASSERT_TRUE(waitUntil([&] { return !manager.shown.isEmpty(); }));
    ASSERT_EQ(manager.shown.size(), 1);
    EXPECT_EQ(QUrl(manager.shown.first()).toLocalFile(), awkwardPath);
    QTest::qWait(50);
    EXPECT_TRUE(services.opened.isEmpty());
}

TEST(FileCommands, RevealWithoutAFileManagerOpensTheParentFolder) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    RecordingServices services(bus.client());
    FileCommands::reveal(awkwardPath);
    ASSERT_TRUE(waitUntil([&] { return !services.opened.isEmpty(); }));
    EXPECT_EQ(services.opened.first(), QUrl::fromLocalFile(QStringLiteral("/tmp/A folder; $(touch x) 'quoted'")));
    FileCommands::reveal(QStringLiteral("/"));
    ASSERT_TRUE(waitUntil([&] { return services.opened.size() == 2; }));
    EXPECT_EQ(services.opened.last(), QUrl::fromLocalFile(QStringLiteral("/")));
}

TEST(FileCommands, QuickLookUsesThePreviewerWithOneStringArgument) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    FakePreviewer previewer;
    bus.service().registerObject(QStringLiteral("/org/gnome/NautilusPreviewer"), &previewer,
                                 QDBusConnection::ExportAllSlots);
    bus.service().registerService(QStringLiteral("org.gnome.NautilusPreviewer"));
    RecordingServices services(bus.client());
    QuickLook::show(awkwardPath);
    ASSERT_TRUE(waitUntil([&] { return !previewer.files.isEmpty(); }));
    EXPECT_EQ(QUrl(previewer.files.first()).toLocalFile(), awkwardPath);
    QTest::qWait(50);
    EXPECT_TRUE(services.previewed.isEmpty());
}

TEST(FileCommands, QuickLookWithoutAPreviewerOpensOurOwnWindow) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    RecordingServices services(bus.client());
    QuickLook::show(awkwardPath);
    ASSERT_TRUE(waitUntil([&] { return !services.previewed.isEmpty(); }));
    EXPECT_EQ(services.previewed, QStringList{awkwardPath});
}

TEST(FileCommands, CopyPathLeavesOnlyThePath) {
    auto* earlier = new QMimeData;
    earlier->setHtml(QStringLiteral("<b>old</b>"));
    earlier->setData(QStringLiteral("application/x-old"), "bytes");
    QApplication::clipboard()->setMimeData(earlier);
    FileCommands::copyPath(awkwardPath);
    const QMimeData* now = QApplication::clipboard()->mimeData();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->text(), awkwardPath);
    EXPECT_FALSE(now->hasHtml());
    EXPECT_FALSE(now->hasFormat(QStringLiteral("application/x-old")));
}

TEST(FileCommands, ActionsInOrderAndOpenHandsOverTheFile) {
    RecordingServices services(QDBusConnection::sessionBus());
    QMenu menu;
    FileActions::addTo(menu, awkwardPath);
    QStringList texts;
    for (QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{"Open", "Show in Files", "Quick Look", "-", "Copy Path"}));
    menu.actions().first()->trigger();
    ASSERT_EQ(services.opened.size(), 1);
    EXPECT_EQ(services.opened.first().toLocalFile(), awkwardPath);
}

TEST(PreviewWindow, ShowsImagesTextAndDetails) {
    TempTree tree;
    const std::string text = tree.write("notes.txt", "first line\nsecond line\n");
    const std::string other = tree.write("archive.bin", std::string("\x00\x01\x02", 3));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString picture = QString::fromStdString(tree / "picture.png");
    ASSERT_TRUE(image.save(picture));

    EXPECT_EQ(PreviewWindow(picture).kind(), PreviewWindow::Kind::image);
    PreviewWindow textPreview(QString::fromStdString(text));
    EXPECT_EQ(textPreview.kind(), PreviewWindow::Kind::text);
    EXPECT_EQ(textPreview.findChild<QWidget*>(QStringLiteral("text"))->property("plainText").toString(),
              QStringLiteral("first line\nsecond line\n"));
    EXPECT_EQ(PreviewWindow(QString::fromStdString(other)).kind(), PreviewWindow::Kind::details);
    EXPECT_EQ(PreviewWindow(QString::fromStdString(tree / "missing")).kind(), PreviewWindow::Kind::details);
}

}  // namespace korvane::test

#include "file_commands_test.moc"
