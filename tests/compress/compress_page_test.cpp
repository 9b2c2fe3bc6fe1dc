// The Compress page offscreen over a real CompressModel and real small media: what the
// empty page offers, dropped files, a run from the Compress button through to rows with
// their savings and errors, the option controls and the model values they write, and
// the Explorer hooks that make, fill and record for the model.

// glib's headers (through libvips) name a field "signals", which Qt defines as a word.
#include "media_fixtures.h"

#include "compress/compress_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDBusMessage>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/explorer_model_access.h"
#include "app/settings.h"
#include "cleanup/byte_format.h"
#include "compress/compress_page_row.h"
#include "explorer/explorer_model.h"
#include "explorer_window/explorer_pages.h"
#include "support/patience.h"
#include "support/recording_file_commands.h"
#include "support/scoped_environment.h"
#include "ui/file_commands.h"
#include "ui/private_bus.h"
#include "ui/text_label.h"

namespace korvane {
namespace {

using test::patience;
using test::RecordingFileCommands;
using test::TempTree;

QString q(const std::string& path) {
    return QString::fromStdString(path);
}

template <typename T>
T* child(const QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// What a row shows at its trailing end, as a user would read it.
QString statusText(const CompressJobRow& row) {
    if (auto* error = row.findChild<QWidget*>(QStringLiteral("error"))) return error->accessibleName();
    if (auto* sizes = row.findChild<TextLabel*>(QStringLiteral("sizes"))) {
        return sizes->fullText() + QLatin1Char(' ') +
               row.findChild<QWidget*>(QStringLiteral("badge"))->accessibleName();
    }
    if (auto* pending = row.findChild<TextLabel*>(QStringLiteral("pending"))) return pending->fullText();
    if (row.findChild<QWidget*>(QStringLiteral("spinner"))) return QStringLiteral("running");
    return {};
}

// A drag of these URLs over the page: whether the page lights up for it.
bool dragOver(CompressPage& page, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &enter);
    return page.isDropTarget();
}

// A drag of these URLs let go over the page: whether the page took the drop.
bool drop(CompressPage& page, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &enter);
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    dropped.ignore();
    QCoreApplication::sendEvent(&page, &dropped);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.isDropTarget());
    return dropped.isAccepted();
}

// The file manager on a private bus, recording the URIs it was asked to show.
class ShowingFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList& uris, const QString& startup) {
        (void)startup;
        shown += uris;
    }
};

// The path a file URL names, byte for byte.
std::string localBytes(const QUrl& url) {
    EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

class CompressPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = std::make_unique<CompressPage>(model);
        page->resize(900, 620);
        page->show();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get(), patience));
    }
    void TearDown() override { page.reset(); }

    QPushButton& button(const char* name) { return *child<QPushButton>(*page, name); }
    // Replaces a field's text by typing, as a user would.
    void type(const char* field, const QString& text) {
        auto* edit = child<QWidget>(*page, field)->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Picks the entry at `index` of a picker, as a user would.
    void choose(const char* picker, int index) {
        auto* combo = child<QComboBox>(*page, picker);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    bool shows(const char* name) { return child<QWidget>(*page, name)->isVisibleTo(page.get()); }

    TempTree tree;
    CompressModel model;
    std::unique_ptr<CompressPage> page;
};

TEST_F(CompressPageTest, AnEmptyListOffersTheDropZoneAndDropsQueueMediaOnly) {
    EXPECT_TRUE(shows("dropZone"));
    EXPECT_FALSE(button("clearList").isEnabled());
    EXPECT_FALSE(button("compress").isEnabled());
    EXPECT_TRUE(button("addFiles").isEnabled());

    const std::string notes = tree.write("notes.txt", "x");
    EXPECT_TRUE(drop(*page, {}));
    EXPECT_TRUE(drop(*page, {QUrl::fromLocalFile(q(notes))}));
    EXPECT_TRUE(model.jobs().isEmpty());
    EXPECT_TRUE(shows("dropZone"));

    // Dragging files over the page lights it up; leaving puts it back.
    const std::string photo = tree.writeSize("photo.jpg", 4000);
    EXPECT_TRUE(dragOver(*page, {QUrl::fromLocalFile(q(photo))}));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(page.get(), &leave);
    EXPECT_FALSE(page->isDropTarget());

    const std::string clip = tree.writeSize("clip.mp4", 9000);
    EXPECT_TRUE(drop(*page, {QUrl::fromLocalFile(q(photo)), QUrl(QStringLiteral("https://example.com/a.jpg")),
                             QUrl::fromLocalFile(q(notes)), QUrl::fromLocalFile(q(clip))}));
    ASSERT_EQ(model.jobs().size(), 2);
    EXPECT_EQ(model.jobs()[0].source, q(photo));
    EXPECT_TRUE(model.jobs()[1].isVideo);
    EXPECT_FALSE(shows("dropZone"));
    ASSERT_EQ(page->rows().size(), 2u);
    EXPECT_EQ(child<TextLabel>(*page->rows()[0], "name")->fullText(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(statusText(*page->rows()[0]), q(ByteFormat::longText(model.jobs()[0].originalBytes)));
    EXPECT_TRUE(button("clearList").isEnabled());
    EXPECT_TRUE(button("compress").isEnabled());

    // Over a list, the list gets the outline instead.
    EXPECT_FALSE(shows("listOutline"));
    EXPECT_TRUE(dragOver(*page, {QUrl::fromLocalFile(q(photo))}));
    EXPECT_TRUE(shows("listOutline"));
    QCoreApplication::sendEvent(page.get(), &leave);
    EXPECT_FALSE(shows("listOutline"));

    // The same file again adds nothing; Clear List brings the zone back.
    EXPECT_TRUE(drop(*page, {QUrl::fromLocalFile(q(photo))}));
    EXPECT_EQ(model.jobs().size(), 2);
    QTest::mouseClick(&button("clearList"), Qt::LeftButton);
    EXPECT_TRUE(model.jobs().isEmpty());
    EXPECT_TRUE(page->rows().empty());
    EXPECT_TRUE(shows("dropZone"));
}

TEST_F(CompressPageTest, ADroppedNameThatIsNoUtf8StaysItsOwnFile) {
    // Two names that read the same once invalid bytes are replaced.
    const std::string chosen = tree.writeSize("caf\xe9.jpg", 4000);
    tree.writeSize("caf\xef\xbf\xbd.jpg", 5000);
    const QUrl url = QUrl::fromEncoded("file://" + QByteArray::fromStdString(chosen).toPercentEncoding("/"));
    ASSERT_TRUE(url.isLocalFile());
    EXPECT_TRUE(drop(*page, {url}));
    ASSERT_EQ(model.jobs().size(), 1);
    EXPECT_EQ(model.jobs()[0].filePath(), chosen);
}

TEST_F(CompressPageTest, TheChoosersAreAskedFromBothButtons) {
    const std::string photo = tree.writeSize("a.png", 100);
    int asked = 0;
    model.setFilesChooser([&]() -> std::optional<std::vector<std::string>> {
        ++asked;
        if (asked == 1) return std::nullopt;  // cancelled
        return std::vector<std::string>{photo};
    });
    QTest::mouseClick(child<QPushButton>(*page, "chooseFiles"), Qt::LeftButton);
    EXPECT_TRUE(model.jobs().isEmpty());
    QTest::mouseClick(&button("addFiles"), Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(model.jobs().size(), 1);
    EXPECT_EQ(button("addFiles").shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
}

TEST_F(CompressPageTest, ARunShowsSpinnersThenSavingsErrorsAndTheKeptAsIsSentence) {
    const std::string photo = test::makePicture(tree, "photo.jpg", 480, 360);
    const std::string broken = tree.write("broken.jpg", "not a picture");
    const std::string dot = tree / "dot.png";
    test::runOrFail({"convert", "-size", "4x4", "xc:red", "-define", "png:compression-level=9", dot});
    model.setFormat(ImageCompressor::Format::jpeg);
    model.setQuality(0.5);
    model.add({q(photo), q(broken)});
    model.setFormat(ImageCompressor::Format::png);  // the first run uses JPEG …
    model.setFormat(ImageCompressor::Format::jpeg);

    QSignalSpy finished(&model, &CompressModel::runFinished);
    QTest::mouseClick(&button("compress"), Qt::LeftButton);
    ASSERT_TRUE(model.isRunning());
    EXPECT_FALSE(model.setState({}));  // a picture's state never replaces a real run
    EXPECT_FALSE(button("compress").isEnabled());
    EXPECT_FALSE(button("clearList").isEnabled());
    EXPECT_TRUE(button("addFiles").isEnabled());
    EXPECT_TRUE(shows("runSpinner"));
    EXPECT_EQ(statusText(*page->rows()[0]), QStringLiteral("running"));
    ASSERT_TRUE(finished.wait(patience));

    EXPECT_FALSE(shows("runSpinner"));
    const CompressJob done = model.jobs()[0];  // a copy: the list grows below
    ASSERT_TRUE(done.output && done.outputBytes) << done.error.value_or(QString()).toStdString();
    const QString expected = q(ByteFormat::longText(done.originalBytes)) + QStringLiteral(" \u2192 ") +
                             q(ByteFormat::longText(*done.outputBytes)) + QLatin1Char(' ') +
                             CompressPage::savingBadge(done.originalBytes, *done.outputBytes);
    EXPECT_EQ(statusText(*page->rows()[0]), expected);
    EXPECT_TRUE(expected.endsWith(QLatin1Char('%')));
    EXPECT_NE(page->rows()[0]->findChild<QWidget*>(QStringLiteral("reveal")), nullptr);
    EXPECT_EQ(statusText(*page->rows()[1]), QStringLiteral("Couldn't read broken.jpg"));
    // Every job has an outcome: nothing left to compress until a new file comes.
    EXPECT_FALSE(button("compress").isEnabled());

    // A lossless copy of a tiny flat PNG is no smaller: the row says so and Compress,
    // enabled again by the new file, runs only that job.
    model.setFormat(ImageCompressor::Format::png);
    ASSERT_TRUE(drop(*page, {QUrl::fromLocalFile(q(dot))}));
    EXPECT_TRUE(button("compress").isEnabled());
    QTest::keyClick(page.get(), Qt::Key_Return);
    ASSERT_TRUE(finished.wait(patience));
    const QString kept = statusText(*page->rows()[2]);
    EXPECT_TRUE(kept.startsWith(QStringLiteral("Already smaller than a compressed copy would be (")))
        << kept.toStdString();
    EXPECT_TRUE(kept.endsWith(QStringLiteral("), so the original is kept as is.")));
    EXPECT_EQ(statusText(*page->rows()[1]), QStringLiteral("Couldn't read broken.jpg"));
    EXPECT_EQ(model.jobs()[0].output, done.output);
}

// Once the keyboard is in use, Return and Enter act on the focused control as Space does:
// on the check box they tick and untick it and start nothing; on an ordinary button they
// press it. ("Compress" answers Return only with the mouse in use, above.)
TEST_F(CompressPageTest, WithTheKeyboardInUseReturnActsOnTheFocusedControlOnly) {
    const std::string photo = test::makePicture(tree, "photo.jpg", 64, 48);
    model.add({q(photo)});
    ASSERT_TRUE(button("compress").isEnabled());
    auto* box = child<QCheckBox>(*page, "removeOriginals");
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(box, Qt::Key_Space);
    ASSERT_TRUE(box->isChecked());
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
        const bool ticked = box->isChecked();
        QTest::keyClick(box, key, modifiers);
        QCoreApplication::processEvents();
        EXPECT_EQ(box->isChecked(), !ticked) << key;
        EXPECT_EQ(model.removeOriginals(), !ticked) << key;
        EXPECT_FALSE(model.isRunning()) << key;
    }
    QPushButton& clear = button("clearList");
    clear.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&clear, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.jobs().isEmpty());
    EXPECT_FALSE(model.isRunning());
}

TEST_F(CompressPageTest, TheCopyOfANameThatIsNoUtf8IsWrittenAndShownAsItself) {
    test::PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    // Names that read the same once invalid bytes are replaced by U+FFFD: the photo, its
    // twin, and a copy of the twin made earlier; the folder's own name is no UTF-8 either.
    const std::string folder = tree.mkdir("album\xe9");
    const std::string chosen = test::makePicture(tree, "album\xe9/caf\xe9.jpg", 320, 240);
    const std::string twin = test::makePicture(tree, "album\xe9/caf\xef\xbf\xbd.jpg", 64, 48);
    const std::string twinCopy = tree.write("album\xe9/caf\xef\xbf\xbd-compressed.jpg", "an earlier copy");
    const std::string twinBytes = test::readFile(twin);
    model.setFormat(ImageCompressor::Format::jpeg);
    model.setQuality(0.5);
    model.add(std::vector<std::string>{chosen});
    QSignalSpy finished(&model, &CompressModel::runFinished);
    QTest::mouseClick(&button("compress"), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(patience));

    const CompressJob job = model.jobs()[0];
    ASSERT_TRUE(job.output && job.outputBytes) << job.error.value_or(QString()).toStdString();
    EXPECT_EQ(*job.output, folder + "/caf\xe9-compressed.jpg");
    EXPECT_EQ(test::readPicture(*job.output).width, 320);
    EXPECT_EQ(test::readFile(twin), twinBytes);
    EXPECT_EQ(test::readFile(twinCopy), "an earlier copy");
    EXPECT_FALSE(test::exists(folder + "/caf\xef\xbf\xbd-compressed-2.jpg"));
    EXPECT_EQ(child<QWidget>(*page->rows()[0], "name")->toolTip(),
              QFile::decodeName(QByteArray::fromStdString(chosen)));

    // "Show the copy": the file manager is asked to select that very file; without a file
    // manager, its folder opens.
    auto* reveal = child<QToolButton>(*page->rows()[0], "reveal");
    ASSERT_NE(reveal, nullptr);
    RecordingFileCommands commands(bus.client());
    {
        ShowingFileManager manager;
        bus.service().registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                     QDBusConnection::ExportAllSlots);
        bus.service().registerService(QStringLiteral("org.freedesktop.FileManager1"));
        reveal->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }, patience));
        // The file manager's answer reaches the page before the answer to a later call, and
        // only once it is in can the page be said not to fall back to opening the folder.
        const QDBusMessage ping =
            QDBusMessage::createMethodCall(bus.service().baseService(), QStringLiteral("/"),
                                           QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        ASSERT_EQ(bus.client().call(ping, QDBus::Block, patience).type(), QDBusMessage::ReplyMessage);
        QCoreApplication::processEvents();
        ASSERT_EQ(manager.shown.size(), 1);
        EXPECT_EQ(localBytes(QUrl::fromEncoded(manager.shown[0].toLatin1())), *job.output);
        bus.service().unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.service().unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }
    EXPECT_TRUE(commands.opened.isEmpty());
    reveal->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !commands.opened.isEmpty(); }, patience));
    EXPECT_EQ(localBytes(commands.opened[0]), folder);
}

TEST_F(CompressPageTest, RowsFollowTheJobInTheOrderRunningErrorResult) {
    struct Case {
        const char* name;
        bool running;
        std::optional<QString> error;
        std::optional<std::string> output;
        std::optional<qint64> outputBytes;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"pending", false, std::nullopt, std::nullopt, std::nullopt, "2 KB"},
        {"running beats an error", true, QStringLiteral("Couldn't read a.jpg"), std::nullopt, std::nullopt, "running"},
        {"error beats a copy", false, QStringLiteral("Couldn't read a.jpg"), "/x/a-compressed.jpg", 500,
         "Couldn't read a.jpg"},
        {"a copy without its size still waits", false, std::nullopt, "/x/a-compressed.jpg", std::nullopt, "2 KB"},
        {"done", false, std::nullopt, "/x/a-compressed.jpg", 500, "2 KB \u2192 500 bytes \u221275%"},
    };
    for (const Case& c : cases) {
        CompressJob job;
        job.id = QUuid::createUuid();
        job.source = QStringLiteral("/x/a.jpg");
        job.originalBytes = 2000;
        job.isRunning = c.running;
        job.error = c.error;
        job.output = c.output;
        job.outputBytes = c.outputBytes;
        ASSERT_TRUE(model.setState({{job}, false, {}}));
        ASSERT_EQ(page->rows().size(), 1u);
        EXPECT_EQ(statusText(*page->rows()[0]), QString::fromUtf8(c.shown)) << c.name;
    }
}

TEST(CompressPageTexts, SavingBadgeAndQualityPercent) {
    struct Badge {
        qint64 original;
        qint64 output;
        const char* shown;
    };
    for (const Badge& c : {Badge{0, 10, ""}, Badge{-5, 10, ""}, Badge{100, 58, "\u221242%"},
                           Badge{100, 100, "\u22120%"}, Badge{1000, 999, "\u22120%"}, Badge{100, 112, "+12%"},
                           Badge{3, 1, "\u221266%"}, Badge{100, 0, "\u2212100%"}, Badge{100, 250, "+150%"}}) {
        EXPECT_EQ(CompressPage::savingBadge(c.original, c.output), QString::fromUtf8(c.shown))
            << c.original << " " << c.output;
    }
    struct Quality {
        double value;
        const char* shown;
    };
    for (const Quality& c : {Quality{0.7, "70%"}, Quality{0.3, "30%"}, Quality{0.95, "95%"}, Quality{0.57, "57%"},
                             Quality{0.579, "57%"}, Quality{0.999, "99%"}}) {
        EXPECT_EQ(CompressPage::qualityText(c.value), QString::fromLatin1(c.shown)) << c.value;
    }
}

TEST_F(CompressPageTest, PhotoControlsWriteTheModelAndShowTheirRows) {
    auto* format = child<QComboBox>(*page, "format");
    std::vector<ImageCompressor::Format> available = ImageCompressor::available();
    ASSERT_EQ(format->count(), static_cast<int>(available.size()));
    for (int i = 0; i < format->count(); ++i) {
        EXPECT_EQ(format->itemText(i).toStdString(), ImageCompressor::rawValue(available[static_cast<std::size_t>(i)]));
    }
    // Lossy: the quality slider with its percentage.
    EXPECT_TRUE(shows("qualityRow"));
    EXPECT_FALSE(shows("targetRow"));
    EXPECT_FALSE(shows("pngNote"));
    EXPECT_EQ(child<TextLabel>(*page, "qualityText")->fullText(), QStringLiteral("70%"));
    child<QSlider>(*page, "quality")->setValue(850);
    EXPECT_DOUBLE_EQ(model.quality(), 0.85);
    EXPECT_EQ(child<TextLabel>(*page, "qualityText")->fullText(), QStringLiteral("85%"));
    // The keys move it by what the percentage shows: a point an arrow, five a page.
    auto* quality = child<QSlider>(*page, "quality");
    quality->setFocus(Qt::TabFocusReason);
    for (const auto& [key, shown] : std::vector<std::pair<Qt::Key, const char*>>{
             {Qt::Key_Right, "86%"}, {Qt::Key_Left, "85%"}, {Qt::Key_PageUp, "90%"}, {Qt::Key_PageDown, "85%"}}) {
        QTest::keyClick(quality, key);
        EXPECT_EQ(child<TextLabel>(*page, "qualityText")->fullText(), QString::fromLatin1(shown))
            << QKeySequence(key).toString().toStdString();
    }

    // Target size on: "At most" in place of "Quality"; typing writes megabytes.
    QTest::mouseClick(child<QCheckBox>(*page, "useTargetSize"), Qt::LeftButton);
    EXPECT_TRUE(model.useTargetSize());
    EXPECT_TRUE(shows("targetRow"));
    EXPECT_FALSE(shows("qualityRow"));
    EXPECT_EQ(child<QDoubleSpinBox>(*page, "targetMB")->text(), QStringLiteral("1"));
    type("targetMB", QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(model.targetMB(), 2.5);

    // PNG: the toggle is off limits and the note replaces "At most" though it stays on.
    const int png = format->findData(static_cast<int>(ImageCompressor::Format::png));
    ASSERT_GE(png, 0);
    choose("format", png);
    EXPECT_EQ(model.format(), ImageCompressor::Format::png);
    EXPECT_FALSE(child<QCheckBox>(*page, "useTargetSize")->isEnabled());
    EXPECT_TRUE(model.useTargetSize());
    EXPECT_TRUE(shows("pngNote"));
    EXPECT_FALSE(shows("targetRow"));
    EXPECT_FALSE(shows("qualityRow"));

    // "Longest side…" shows the edge field; another size hides it.
    auto* resize = child<QComboBox>(*page, "resize");
    QStringList labels;
    for (int i = 0; i < resize->count(); ++i) labels << resize->itemText(i);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Original size"), QStringLiteral("4K"), QStringLiteral("1080p"),
                                   QStringLiteral("720p"), QStringLiteral("50%"), QStringLiteral("25%"),
                                   QStringLiteral("Longest side\u2026")}));
    EXPECT_FALSE(shows("customEdgeRow"));
    choose("resize", 6);
    EXPECT_EQ(model.resize(), ResizeChoice::custom);
    EXPECT_TRUE(shows("customEdgeRow"));
    EXPECT_EQ(child<QSpinBox>(*page, "customEdge")->value(), 2000);
    type("customEdge", QStringLiteral("640"));
    EXPECT_EQ(model.customEdge(), 640);
    choose("resize", 4);
    EXPECT_EQ(model.resize(), ResizeChoice::half);
    EXPECT_FALSE(shows("customEdgeRow"));
}

TEST_F(CompressPageTest, VideoAndOutputControlsWriteTheModel) {
    auto enabled = [&](const char* name) { return child<QWidget>(*page, name)->isEnabled(); };
    auto* codec = child<QComboBox>(*page, "codec");
    EXPECT_EQ(codec->itemText(0), QStringLiteral("HEVC"));
    EXPECT_EQ(codec->itemText(1), QStringLiteral("H.264"));
    choose("codec", 1);
    EXPECT_EQ(model.codec(), VideoCompressor::Codec::h264);
    choose("container", 1);
    EXPECT_EQ(model.container(), VideoCompressor::Container::mp4);
    EXPECT_EQ(child<QComboBox>(*page, "resolution")->count(), 4);
    choose("resolution", 3);
    EXPECT_EQ(model.resolution(), VideoCompressor::Resolution::p720);

    // The video target disables "Size" and shows its field.
    EXPECT_FALSE(shows("videoTargetRow"));
    QTest::mouseClick(child<QCheckBox>(*page, "useVideoTarget"), Qt::LeftButton);
    EXPECT_TRUE(model.useVideoTarget());
    EXPECT_FALSE(enabled("resolution"));
    EXPECT_TRUE(shows("videoTargetRow"));
    EXPECT_EQ(child<QDoubleSpinBox>(*page, "videoTargetMB")->text(), QStringLiteral("25"));
    type("videoTargetMB", QStringLiteral("7.5"));
    EXPECT_DOUBLE_EQ(model.videoTargetMB(), 7.5);

    // A GIF uses none of the video settings: all off, the field hidden though the target stays on.
    QTest::mouseClick(child<QCheckBox>(*page, "makeGIF"), Qt::LeftButton);
    EXPECT_TRUE(model.makeGIF());
    for (const char* name : {"codec", "container", "resolution", "useVideoTarget"}) EXPECT_FALSE(enabled(name)) << name;
    EXPECT_FALSE(shows("videoTargetRow"));
    EXPECT_TRUE(model.useVideoTarget());
    QTest::mouseClick(child<QCheckBox>(*page, "makeGIF"), Qt::LeftButton);
    EXPECT_TRUE(shows("videoTargetRow"));
    EXPECT_TRUE(enabled("codec"));

    // Where copies go: the menu's title follows the folder.
    auto* saveCopies = child<QPushButton>(*page, "saveCopies");
    EXPECT_EQ(saveCopies->text(), QStringLiteral("Next to Originals"));
    const std::string folder = tree.mkdir("Smaller Copies");
    model.setFolderChooser([&]() -> std::optional<std::string> { return folder; });
    QList<QAction*> items = saveCopies->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Next to Originals"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Choose Folder\u2026"));
    items[1]->trigger();
    EXPECT_EQ(model.outputFolder(), folder);
    EXPECT_EQ(saveCopies->text(), QStringLiteral("Smaller Copies"));
    items[0]->trigger();
    EXPECT_FALSE(model.outputFolder().has_value());
    EXPECT_EQ(saveCopies->text(), QStringLiteral("Next to Originals"));

    QTest::mouseClick(child<QCheckBox>(*page, "removeOriginals"), Qt::LeftButton);
    EXPECT_TRUE(model.removeOriginals());
}

TEST_F(CompressPageTest, ANewPageShowsTheModelsOptionsAndList) {
    model.setFormat(ImageCompressor::Format::png);
    model.setResize(ResizeChoice::custom);
    model.setCustomEdge(1234);
    model.setMakeGIF(true);
    model.setOutputFolder("/tmp");
    model.add({q(tree.writeSize("b.jpg", 10))});
    CompressPage again(model);
    EXPECT_EQ(child<QComboBox>(again, "format")->currentText(), QStringLiteral("PNG"));
    EXPECT_EQ(child<QComboBox>(again, "resize")->currentText(), QStringLiteral("Longest side\u2026"));
    EXPECT_EQ(child<QSpinBox>(again, "customEdge")->value(), 1234);
    EXPECT_TRUE(child<QCheckBox>(again, "makeGIF")->isChecked());
    EXPECT_EQ(child<QPushButton>(again, "saveCopies")->text(), QStringLiteral("tmp"));
    EXPECT_EQ(again.rows().size(), 1u);
}

// The Explorer makes the model, hands it files, hosts its page and routes its records.
TEST(CompressHosting, TheExplorerOwnsFillsHostsAndRecordsTheModel) {
    TempTree tree;
    test::ScopedEnvironment environment;
    const std::string home = tree.mkdir("home");
    environment.useHome(home);
    environment.set("KORVANE_DATA_DIR", tree / "data");
    Settings settings(q(tree / "Korvane.conf"));
    ExplorerModel::Environment env;
    env.home = home;
    env.settings = &settings;
    auto owned = std::make_unique<ExplorerModel>(env);
    ExplorerModel& explorer = *owned;
    CompressModel& compress = explorer.compress();
    EXPECT_EQ(&explorer.compress(), &compress);

    const std::string photo = tree.writeSize("home/p.jpg", 50);
    explorer.sendToCompress({tree / "home/notes.txt", photo});
    EXPECT_EQ(explorer.section(), std::optional<ExplorerSection>(ExplorerSection::compress));
    ASSERT_EQ(compress.jobs().size(), 1);
    EXPECT_EQ(compress.jobs()[0].source, q(photo));

    std::unique_ptr<QWidget> hosted(ExplorerPages::make(ExplorerSection::compress, {explorer, settings}));
    auto* page = qobject_cast<CompressPage*>(hosted.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->rows().size(), 1u);

    ExplorerModelAccess access(std::move(owned));
    std::vector<std::tuple<std::string, std::int64_t, bool>> records;
    ExplorerAccess::Callbacks callbacks;
    callbacks.compressionRecord = [&](const std::string& name, std::int64_t bytes, bool trashed) {
        records.emplace_back(name, bytes, trashed);
    };
    access.installCallbacks(std::move(callbacks));
    ASSERT_TRUE(compress.onRecord);
    compress.onRecord(QStringLiteral("Compressed media"), 4200, true);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], std::make_tuple(std::string("Compressed media"), std::int64_t{4200}, true));
    hosted.reset();
}

}  // namespace
}  // namespace korvane

#include "compress_page_test.moc"
