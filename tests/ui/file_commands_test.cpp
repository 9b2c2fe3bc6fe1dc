#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "explorer_window/file_list_model.h"
#include "explorer_window/file_list_view.h"
#include "explorer_window/file_row_delegate.h"
#include "platform/path_parts.h"
#include "private_bus.h"
#include "support/patience.h"
#include "support/recording_file_commands.h"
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

template <typename Predicate>
bool waitUntil(Predicate done) {
    return QTest::qWaitFor(done, patience);
}

// Answers a call and does nothing else: a call to it marks a place in the order of calls.
class Marker : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.korvane.TestMarker")
public slots:
    void Mark() {}
};

// Whether every call the code under test sent on the client connection before now has had
// its answer handled, fallback and all. The stand-ins take calls in the order they were
// sent and answer in that order, and the answers are handled on this thread in the order
// they came; so once the answer to a call sent now is in, so are all before it. Only then
// does a fallback that did not run stay away for good.
bool answersHandled(PrivateBus& bus) {
    Marker marker;
    const QString path = QStringLiteral("/org/korvane/TestMarker");
    if (!bus.service().registerObject(path, &marker, QDBusConnection::ExportAllSlots)) return false;
    QDBusPendingCallWatcher watcher(bus.client().asyncCall(
        QDBusMessage::createMethodCall(bus.service().baseService(), path, QStringLiteral("org.korvane.TestMarker"),
                                       QStringLiteral("Mark")),
        patience));
    bool answered = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&answered] { answered = true; });
    const bool handled = QTest::qWaitFor([&answered] { return answered; }, patience) && !watcher.isError();
    bus.service().unregisterObject(path);
    return handled;
}

const QString awkwardPath = QStringLiteral("/tmp/A folder; $(touch x) 'quoted'/file name.txt");

// "café.jpg" written in Latin-1, which is no UTF-8, and the name its U+FFFD spelling gives:
// a different file.
const std::string latinName = "caf\xe9.jpg";
const std::string twinName = "caf\xef\xbf\xbd.jpg";

// The path a file URI names, as bytes; "" when the URI is not a plain ASCII file URI.
std::string bytesOfUri(const QString& uri) {
    const QByteArray text = uri.toUtf8();
    if (!text.startsWith("file://") || QString::fromLatin1(text) != uri) return {};
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > 0x7e || static_cast<unsigned char>(c) < 0x21) return {};
    }
    return QByteArray::fromPercentEncoding(text.mid(7)).toStdString();
}

// Registers the stand-ins for the file manager and the previewer on the bus.
void offerServices(PrivateBus& bus, FakeFileManager& manager, FakePreviewer& previewer) {
    bus.service().registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                 QDBusConnection::ExportAllSlots);
    bus.service().registerService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.service().registerObject(QStringLiteral("/org/gnome/NautilusPreviewer"), &previewer,
                                 QDBusConnection::ExportAllSlots);
    bus.service().registerService(QStringLiteral("org.gnome.NautilusPreviewer"));
}

}  // namespace

TEST(FileCommands, RevealAsksTheFileManagerWithTheWholePath) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    FakeFileManager manager;
    bus.service().registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                 QDBusConnection::ExportAllSlots);
    bus.service().registerService(QStringLiteral("org.freedesktop.FileManager1"));
    RecordingFileCommands services(bus.client());
    FileCommands::reveal(awkwardPath);
    ASSERT_TRUE(waitUntil([&] { return !manager.shown.isEmpty(); }));
    ASSERT_EQ(manager.shown.size(), 1);
    EXPECT_EQ(QUrl(manager.shown.first()).toLocalFile(), awkwardPath);
    ASSERT_TRUE(answersHandled(bus));
    EXPECT_TRUE(services.opened.isEmpty());
}

TEST(FileCommands, RevealWithoutAFileManagerOpensTheParentFolder) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    RecordingFileCommands services(bus.client());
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
    RecordingFileCommands services(bus.client());
    QuickLook::show(awkwardPath);
    ASSERT_TRUE(waitUntil([&] { return !previewer.files.isEmpty(); }));
    EXPECT_EQ(QUrl(previewer.files.first()).toLocalFile(), awkwardPath);
    ASSERT_TRUE(answersHandled(bus));
    EXPECT_TRUE(services.previewed.empty());
}

TEST(FileCommands, QuickLookWithoutAPreviewerOpensOurOwnWindow) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    RecordingFileCommands services(bus.client());
    QuickLook::show(awkwardPath);
    ASSERT_TRUE(waitUntil([&] { return !services.previewed.empty(); }));
    EXPECT_EQ(services.previewed, std::vector<std::string>{awkwardPath.toStdString()});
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
    RecordingFileCommands services(QDBusConnection::sessionBus());
    QMenu menu;
    FileActions::addTo(menu, awkwardPath);
    QStringList texts;
    for (QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{"Open", "Show in Files", "Quick Look", "-", "Copy Path"}));
    menu.actions().first()->trigger();
    ASSERT_EQ(services.opened.size(), 1);
    EXPECT_EQ(services.opened.first().toLocalFile(), awkwardPath);
}

// Each command on a name that is no UTF-8, and on its U+FFFD twin, reaches the desktop
// as a URI that decodes to that very file's bytes.
TEST(FileCommands, ANameThatIsNoUtf8ReachesTheDesktopAsItsOwnBytes) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    FakeFileManager manager;
    FakePreviewer previewer;
    offerServices(bus, manager, previewer);
    RecordingFileCommands services(bus.client());
    TempTree tree;
    const std::string latin = tree.write(latinName, "latin");
    const std::string twin = tree.write(twinName, "twin");

    struct Case {
        const char* command;
        std::function<void(const std::string&)> run;
        // The URIs the desktop was handed so far.
        std::function<QStringList()> reached;
    };
    const auto openedUris = [&] {
        QStringList uris;
        for (const QUrl& url : services.opened) uris << QString::fromLatin1(url.toEncoded());
        return uris;
    };
    const std::vector<Case> cases = {
        {"open", [](const std::string& path) { FileCommands::open(path); }, openedUris},
        {"reveal", [](const std::string& path) { FileCommands::reveal(path); }, [&] { return manager.shown; }},
        {"reveal several", [](const std::string& path) { FileCommands::reveal(std::vector<std::string>{path}); },
         [&] { return manager.shown; }},
        {"quick look", [](const std::string& path) { QuickLook::show(path); }, [&] { return previewer.files; }},
        {"menu: Open",
         [](const std::string& path) {
             QMenu menu;
             FileActions::addTo(menu, path);
             menu.actions().at(0)->trigger();
         },
         openedUris},
        {"menu: Show in Files",
         [](const std::string& path) {
             QMenu menu;
             FileActions::addTo(menu, path);
             menu.actions().at(1)->trigger();
         },
         [&] { return manager.shown; }},
        {"menu: Quick Look",
         [](const std::string& path) {
             QMenu menu;
             FileActions::addTo(menu, path);
             menu.actions().at(2)->trigger();
         },
         [&] { return previewer.files; }},
    };
    for (const Case& c : cases) {
        for (const std::string& path : {latin, twin}) {
            SCOPED_TRACE(std::string(c.command) + (path == latin ? " latin" : " twin"));
            const qsizetype before = c.reached().size();
            c.run(path);
            ASSERT_TRUE(waitUntil([&] { return c.reached().size() == before + 1; }));
            EXPECT_EQ(bytesOfUri(c.reached().last()), path) << c.reached().last().toStdString();
        }
    }
    // Several items at once, each as itself.
    manager.shown.clear();
    FileCommands::reveal(std::vector<std::string>{latin, twin});
    ASSERT_TRUE(waitUntil([&] { return manager.shown.size() == 2; }));
    EXPECT_EQ(bytesOfUri(manager.shown[0]), latin);
    EXPECT_EQ(bytesOfUri(manager.shown[1]), twin);
    // The file manager and the previewer answered every call: no fallback opened a folder
    // or a preview of Korvane's own; the only files opened are those Open was asked for.
    ASSERT_TRUE(answersHandled(bus));
    EXPECT_EQ(services.opened.size(), 4);
    EXPECT_TRUE(services.previewed.empty());
}

// Without a file manager or a previewer the fallbacks get the bytes too: the parent folder
// whose name is no UTF-8, and Korvane's own preview of the file itself.
TEST(FileCommands, TheFallbacksForANameThatIsNoUtf8GetItsBytes) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    RecordingFileCommands services(bus.client());
    TempTree tree;
    const std::string latin = tree.write("caf\xe9/" + latinName, "latin");
    tree.write("caf\xef\xbf\xbd/" + latinName, "twin");
    FileCommands::reveal(latin);
    ASSERT_TRUE(waitUntil([&] { return services.opened.size() == 1; }));
    EXPECT_EQ(bytesOfUri(QString::fromLatin1(services.opened.first().toEncoded())), tree / "caf\xe9");
    FileCommands::reveal(std::vector<std::string>{latin});
    ASSERT_TRUE(waitUntil([&] { return services.opened.size() == 2; }));
    EXPECT_EQ(bytesOfUri(QString::fromLatin1(services.opened.last().toEncoded())), tree / "caf\xe9");
    QuickLook::show(latin);
    ASSERT_TRUE(waitUntil([&] { return !services.previewed.empty(); }));
    EXPECT_EQ(services.previewed, std::vector<std::string>{latin});
}

// A path with no text of its own is copied as its file URL (plain text and a URI list),
// which names exactly that file; any other path is copied as itself.
TEST(FileCommands, CopyPathOfANameThatIsNoUtf8GivesItsFileUrl) {
    TempTree tree;
    struct Case {
        std::string path;
        QString text;
        QByteArray uriList;
    };
    const std::string latin = tree / latinName;
    const std::string twin = tree / twinName;
    const QByteArray latinUri = "file://" + QByteArray::fromStdString(tree / "caf").toPercentEncoding("/") + "%E9.jpg";
    const std::vector<Case> cases = {
        {latin, QString::fromLatin1(latinUri), latinUri + "\r\n"},
        {twin, QString::fromStdString(twin), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        FileCommands::copyPath(c.path);
        const QMimeData* now = QApplication::clipboard()->mimeData();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->text(), c.text);
        EXPECT_EQ(now->data(QStringLiteral("text/uri-list")), c.uriList);
        if (!c.uriList.isEmpty()) {
            EXPECT_EQ(bytesOfUri(c.text), c.path);
        }
    }
}

// A file list row whose name is no UTF-8: a double-click opens that file and its reveal
// button shows that file, not its U+FFFD twin listed beside it.
TEST(FileCommands, AFileListActsOnTheRowsBytes) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    FakeFileManager manager;
    FakePreviewer previewer;
    offerServices(bus, manager, previewer);
    RecordingFileCommands services(bus.client());
    TempTree tree;
    const std::string latin = tree.write(latinName, "latin");
    const std::string twin = tree.write(twinName, "twin");
    FileListView list;
    std::vector<FileListRow> rows;
    for (const std::string& path : {twin, latin}) {
        FileListRow row;
        row.title = QString::fromStdString(lastPathComponent(path));
        row.detail = QString::fromStdString(tree.path());
        row.path = QString::fromStdString(path);
        row.url = path;
        rows.push_back(row);
    }
    list.listModel()->setRows(rows);
    list.resize(500, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, patience));
    // The rows are laid out in batches, after the event loop ran.
    ASSERT_TRUE(waitUntil([&] { return list.visualRect(list.listModel()->index(1)).isValid(); }));
    const QRect latinRow = list.visualRect(list.listModel()->index(1));
    // A double-click as the window system gives it: a click, then the second press.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, latinRow.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, latinRow.center());
    ASSERT_EQ(services.opened.size(), 1);
    EXPECT_EQ(bytesOfUri(QString::fromLatin1(services.opened.first().toEncoded())), latin);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, FileRowDelegate::revealRect(latinRow).center());
    ASSERT_TRUE(waitUntil([&] { return !manager.shown.isEmpty(); }));
    ASSERT_EQ(manager.shown.size(), 1);
    EXPECT_EQ(bytesOfUri(manager.shown.first()), latin);
}

TEST(PreviewWindow, ReadsTheFileItsBytesName) {
    TempTree tree;
    const std::string latin = tree.write("caf\xe9.txt", "latin\n");
    tree.write("caf\xef\xbf\xbd.txt", "twin\n");
    PreviewWindow preview(latin);
    ASSERT_EQ(preview.kind(), PreviewWindow::Kind::text);
    EXPECT_EQ(preview.findChild<QPlainTextEdit*>(QStringLiteral("text"))->toPlainText(), QStringLiteral("latin\n"));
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
