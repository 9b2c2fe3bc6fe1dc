// glib's headers (through libvips) name a field "signals", which Qt defines as a word.
#include "media_fixtures.h"

#include "compress/compress_model.h"

#include <QFutureWatcher>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "compress/media_preview.h"
#include "index/size_scanner.h"
#include "support/patience.h"

namespace korvane {
namespace {

using test::patience;
using test::TempTree;

// Converts a path to a QString by reading its bytes as UTF-8, so any invalid byte would be
// replaced. The tests with names that are no UTF-8 therefore pass std::string vectors to add() and
// never go through this helper.
QString q(const std::string& path) {
    return QString::fromStdString(path);
}

// Runs the model's run() to its end.
void runToEnd(CompressModel& model) {
    // The spy is made before run() so that a runFinished sent from inside run() itself is still
    // caught, as happens when nothing is pending. The isEmpty check then skips waiting for a
    // signal that has already come.
    QSignalSpy finished(&model, &CompressModel::runFinished);
    model.run();
    if (finished.isEmpty()) {
        ASSERT_TRUE(finished.wait(patience));
    }
}

// Until no encode or thumbnail of the model is under way: each works under a future
// watcher of the model's own, which goes once the outcome has been applied. Only then may
// a test say that no further outcome or signal comes.
bool settled(CompressModel& model) {
    // qWaitFor keeps processing events until the model has no QFutureWatcherBase children left. It
    // returns false if patience runs out, and every caller asserts on that.
    return QTest::qWaitFor([&] { return model.findChildren<QFutureWatcherBase*>().isEmpty(); }, patience);
}

// A Trash stand-in that really moves the file, into a folder of the test.
struct RecordingTrash {
    // The copies of trashed files land here, under their own base names.
    std::string folder;
    // Holds the source paths in the order they were moved. Only successful renames are added.
    std::vector<std::string> moved;
    // The returned lambda captures this, so the RecordingTrash must outlive every use of the
    // operation by the model or task. The target is the folder plus the text after the last '/',
    // so ".../x/photo.jpg" goes to folder + "/photo.jpg". A failed rename throws before anything
    // is recorded. The returned target is what the model later reports as the trashed item's new
    // place.
    TrashOperation operation() {
        return [this](const std::string& path) -> std::optional<std::string> {
            std::string target = folder + "/" + path.substr(path.rfind('/') + 1);
            if (::rename(path.c_str(), target.c_str()) != 0) throw std::runtime_error("not moved");
            moved.push_back(path);
            return target;
        };
    }
};

// Whether a file is media is decided by its extension alone. Case does not matter ("a.HEIC"), and
// a name with no extension ("scan") is not media.
TEST(CompressModelTest, MediaIsTestedByName) {
    struct Case {
        const char* name;
        bool media;
    };
    for (const Case& c :
         {Case{"a.jpg", true}, Case{"a.HEIC", true}, Case{"a.png", true}, Case{"a.mov", true}, Case{"a.mp4", true},
          Case{"a.mkv", true}, Case{"a.gif", true}, Case{"a.txt", false}, Case{"scan", false}, Case{"a.zip", false},
          Case{"a.unknownext", false}, Case{"a.tif", true}, Case{"a.webp", true}, Case{"a.avif", true},
          // Their loaders are off for files from elsewhere: they would always fail.
          Case{"a.bmp", false}, Case{"a.svg", false}, Case{"a.svgz", false}}) {
        EXPECT_EQ(CompressModel::isMedia(QString::fromLatin1(c.name)), c.media) << c.name;
    }
}

// One add() call drops non-media files and repeats. It keeps first-seen order (clip, then photo)
// and emits a single jobsChanged.
TEST(CompressModelTest, AddQueuesNewMediaInOrderInOneChange) {
    TempTree tree;
    std::string photo = tree.writeSize("photo.jpg", 3000);
    std::string clip = tree.writeSize("clip.mov", 5000);
    std::string notes = tree.write("notes.txt", "x");
    CompressModel model;
    QSignalSpy changes(&model, &CompressModel::jobsChanged);
    model.add({q(clip), q(notes), q(photo), q(clip)});
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(model.jobs().size(), 2);
    EXPECT_EQ(model.jobs()[0].source, q(clip));
    EXPECT_TRUE(model.jobs()[0].isVideo);
    // The queued size is measured at add time by the same SizeScanner the index uses.
    EXPECT_EQ(model.jobs()[0].originalBytes, SizeScanner::size(clip));
    EXPECT_FALSE(model.jobs()[1].isVideo);
    EXPECT_NE(model.jobs()[0].id, model.jobs()[1].id);
    // Adding a file that is already queued changes nothing and emits no jobsChanged, so the count
    // stays at 1.
    model.add({q(photo)});
    EXPECT_EQ(model.jobs().size(), 2);
    EXPECT_EQ(changes.count(), 1);
    // Once the list is cleared, the same path may be queued again.
    EXPECT_TRUE(model.clearJobs());
    model.add({q(photo)});
    EXPECT_EQ(model.jobs().size(), 1);
}

TEST(CompressModelTest, DefaultsAndFolderChoice) {
    CompressModel model;
    std::vector<ImageCompressor::Format> available = ImageCompressor::available();
    // The default format is the first one this build can encode, falling back to JPEG when none is
    // reported.
    EXPECT_EQ(model.format(), available.empty() ? ImageCompressor::Format::jpeg : available.front());
    EXPECT_DOUBLE_EQ(model.quality(), 0.7);
    EXPECT_EQ(model.resize(), ResizeChoice::original);
    EXPECT_EQ(model.customEdge(), 2000);
    EXPECT_DOUBLE_EQ(model.videoTargetMB(), 25.0);
    EXPECT_FALSE(model.outputFolder().has_value());

    std::optional<std::string> answer = "/tmp/copies";
    model.setFolderChooser([&] { return answer; });
    model.chooseOutputFolder();
    EXPECT_EQ(model.outputFolder(), "/tmp/copies");
    // A chooser that answers nullopt (cancelled) leaves the earlier folder in place.
    answer.reset();
    model.chooseOutputFolder();
    EXPECT_EQ(model.outputFolder(), "/tmp/copies");
}

TEST(CompressModelTest, ARunKeepsSmallerCopiesTrashesOriginalsAndRecordsOnce) {
    TempTree tree;
    tree.mkdir("trash");
    std::string photo = test::makePicture(tree, "photo.jpg", 320, 240);
    // Has a picture's extension but cannot be decoded, so it is queued as media and then fails
    // during the run.
    std::string broken = tree.write("broken.jpg", "not a picture");
    CompressModel model;
    RecordingTrash trash{tree / "trash", {}};
    model.setTrashOperation(trash.operation());
    std::vector<std::tuple<QString, qint64, bool>> records;
    model.onRecord = [&](const QString& name, qint64 bytes, bool moved) { records.emplace_back(name, bytes, moved); };
    std::vector<std::vector<TrashedItem>> changes;
    model.onOwnChanges = [&](const std::vector<TrashedItem>& items) { changes.push_back(items); };
    model.setFormat(ImageCompressor::Format::jpeg);
    model.setQuality(0.5);
    model.setRemoveOriginals(true);
    model.add({q(photo), q(broken)});
    // The size is read before the run, since the run may trash the original.
    std::int64_t original = model.jobs()[0].originalBytes;

    runToEnd(model);
    EXPECT_FALSE(model.isRunning());
    const CompressJob& done = model.jobs()[0];
    ASSERT_TRUE(done.output.has_value()) << done.error.value_or(QString()).toStdString();
    // The copy is written next to the original, with "-compressed" put before the extension.
    EXPECT_EQ(*done.output, tree / "photo-compressed.jpg");
    EXPECT_LT(*done.outputBytes, original);
    EXPECT_FALSE(done.isRunning);
    EXPECT_EQ(trash.moved, std::vector<std::string>{photo});
    // One job's failure does not stop the others. The failed job keeps an error naming the file.
    EXPECT_EQ(model.jobs()[1].error, QStringLiteral("Couldn't read broken.jpg"));
    // onRecord fires once per run, not once per job. Its bytes are the space saved (original minus
    // copy), and its flag says originals were moved.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(std::get<0>(records[0]), QStringLiteral("Compressed media"));
    EXPECT_EQ(std::get<1>(records[0]), original - *done.outputBytes);
    EXPECT_TRUE(std::get<2>(records[0]));
    // The index hears of the copy written and of the original's move, once, at the end.
    const std::vector<std::vector<TrashedItem>> expected = {
        {TrashedItem{tree / "photo-compressed.jpg", ""}, TrashedItem{photo, tree / "trash/photo.jpg"}}};
    EXPECT_EQ(changes, expected);

    // Done and failed jobs are never worked on again.
    runToEnd(model);
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(model.jobs()[1].error, QStringLiteral("Couldn't read broken.jpg"));
}

TEST(CompressModelTest, ACopyThatIsNotSmallerIsDeletedAndExplained) {
    TempTree tree;
    // A tiny flat PNG re-encoded losslessly is no smaller than itself.
    std::string source = tree / "dot.png";
    // ImageMagick writes a 4 × 4 single-colour PNG at the highest compression level.
    test::runOrFail({"convert", "-size", "4x4", "xc:red", "-define", "png:compression-level=9", source});
    CompressModel model;
    model.setFormat(ImageCompressor::Format::png);
    model.setRemoveOriginals(true);
    bool recorded = false;
    model.onRecord = [&](const QString&, qint64, bool) { recorded = true; };
    model.add({q(source)});
    runToEnd(model);
    const CompressJob& job = model.jobs()[0];
    ASSERT_TRUE(job.error.has_value());
    // Only the start and end of the message are checked. The sizes between the brackets are left
    // free.
    EXPECT_TRUE(job.error->startsWith(QStringLiteral("Already smaller than a compressed copy would be (")));
    EXPECT_TRUE(job.error->endsWith(QStringLiteral("), so the original is kept as is.")));
    EXPECT_FALSE(job.output.has_value());
    // The copy that was not smaller is removed, so only the source is left in the folder.
    EXPECT_EQ(test::folderNames(tree.path()), std::vector<std::string>{"dot.png"});
    // Nothing was saved, so nothing is recorded.
    EXPECT_FALSE(recorded);
}

TEST(CompressModelTest, GifJobsKeepTheirOriginalAndOptionsAreFixedAtTheStart) {
    TempTree tree;
    tree.mkdir("trash");
    std::string clip =
        test::makeVideo(tree, "clip.mp4", "160x120", 1, 10, {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "0"});
    CompressModel model;
    RecordingTrash trash{tree / "trash", {}};
    model.setTrashOperation(trash.operation());
    model.setMakeGIF(true);
    model.setRemoveOriginals(true);
    model.setResize(ResizeChoice::quarter);
    model.setQuality(0.5);  // 8 frames a second
    model.add({q(clip)});
    QSignalSpy finished(&model, &CompressModel::runFinished);
    model.run();
    // The options are captured when run() starts, so this change does not reach the running job.
    model.setMakeGIF(false);  // too late for this run
    model.run();              // a second call while running does nothing
    ASSERT_TRUE(finished.wait(patience));
    // Waiting until no watcher is left means a second runFinished could no longer arrive, which
    // makes the count of 1 below final.
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(finished.count(), 1);
    const CompressJob& job = model.jobs()[0];
    // The GIF is made and kept (a lossless clip is far larger), yet its original stays.
    ASSERT_TRUE(job.output.has_value()) << job.error.value_or(QString()).toStdString();
    EXPECT_EQ(*job.output, tree / "clip-compressed.gif");
    // The GIF keeps the clip's 160 × 120 size even though the photo resize choice is a quarter.
    EXPECT_EQ(test::probe(*job.output, "v:0", "stream=codec_name,width,height"), "gif\n160\n120");
    ASSERT_TRUE(job.outputBytes.has_value());
    EXPECT_EQ(*job.outputBytes, SizeScanner::size(*job.output));
    EXPECT_LT(*job.outputBytes, job.originalBytes);
    // Remove Originals is on, yet a GIF job moves nothing to the trash.
    EXPECT_TRUE(trash.moved.empty());
    EXPECT_EQ(SizeScanner::size(clip), job.originalBytes);
}

TEST(CompressModelTest, ARunWithoutPendingJobsEndsAtOnce) {
    CompressModel model;
    bool recorded = false;
    model.onRecord = [&](const QString&, qint64, bool) { recorded = true; };
    QSignalSpy running(&model, &CompressModel::runningChanged);
    runToEnd(model);
    // With nothing pending, running turns on and off again inside run(), giving exactly two
    // runningChanged signals.
    EXPECT_EQ(running.count(), 2);
    EXPECT_FALSE(model.isRunning());
    EXPECT_FALSE(recorded);
}

TEST(CompressModelTest, ThumbnailsAreMadeOnce) {
    TempTree tree;
    std::string photo = test::makePicture(tree, "photo.jpg", 320, 240);
    CompressModel model;
    QSignalSpy arrived(&model, &CompressModel::thumbnailChanged);
    model.loadThumbnail(photo);
    ASSERT_TRUE(arrived.wait(patience));
    // Thumbnails are keyed by the path's raw bytes, not by its text.
    QImage image = model.thumbnails().value(QByteArray::fromStdString(photo));
    // The longest side is scaled to 128 and the aspect ratio is kept. 320 × 240 times 0.4 gives
    // 128 × 96.
    EXPECT_EQ(image.width(), 128);
    EXPECT_EQ(image.height(), 96);
    // A second request for a path that already has a thumbnail sends no further thumbnailChanged.
    model.loadThumbnail(photo);
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(arrived.count(), 1);
}

TEST(CompressModelTest, NamesThatReadTheSameHaveTheirOwnThumbnails) {
    TempTree tree;
    // Two names that read the same once invalid bytes are replaced by U+FFFD; one picture
    // lies, the other stands.
    std::string wide = test::makePicture(tree, "caf\xe9.jpg", 320, 240);
    std::string tall = test::makePicture(tree, "caf\xef\xbf\xbd.jpg", 240, 320);
    CompressModel model;
    // The std::string overload keeps each name's bytes, so the two look-alike files become two
    // jobs.
    model.add(std::vector<std::string>{wide, tall});
    ASSERT_EQ(model.jobs().size(), 2);
    QSignalSpy arrived(&model, &CompressModel::thumbnailChanged);
    for (const CompressJob& job : model.jobs()) model.loadThumbnail(job.filePath());
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.count() == 2; }, patience));
    // The wide and tall pictures give 128 × 96 and 96 × 128. Each key found its own file, and
    // neither result overwrote the other.
    EXPECT_EQ(model.thumbnails().value(QByteArray::fromStdString(wide)).size(), QSize(128, 96));
    EXPECT_EQ(model.thumbnails().value(QByteArray::fromStdString(tall)).size(), QSize(96, 128));
}

TEST(CompressModelTest, NamesThatAreNoUtf8StayTheFileTheUserChose) {
    TempTree tree;
    tree.mkdir("trash");
    // Two names that read the same once invalid bytes are replaced by U+FFFD.
    std::string chosen = test::makePicture(tree, "caf\xe9.jpg", 320, 240);
    std::string other = test::makePicture(tree, "caf\xef\xbf\xbd.jpg", 64, 48);
    // The twin's bytes are kept to show afterwards that the run never touched it.
    std::string otherBytes = test::readFile(other);
    CompressModel model;
    RecordingTrash trash{tree / "trash", {}};
    model.setTrashOperation(trash.operation());
    model.setFormat(ImageCompressor::Format::jpeg);
    model.setQuality(0.5);
    model.setRemoveOriginals(true);
    model.add(std::vector<std::string>{chosen});
    model.add(std::vector<std::string>{chosen});  // queued once
    ASSERT_EQ(model.jobs().size(), 1);
    EXPECT_EQ(model.jobs()[0].originalBytes, SizeScanner::size(chosen));
    runToEnd(model);
    const CompressJob& job = model.jobs()[0];
    ASSERT_TRUE(job.output.has_value()) << job.error.value_or(QString()).toStdString();
    EXPECT_EQ(trash.moved, std::vector<std::string>{chosen});
    EXPECT_EQ(job.output, tree / "caf\xe9-compressed.jpg");
    // The copy is 320 wide, so it was made from the chosen picture and not from the 64-pixel twin.
    EXPECT_EQ(test::readPicture(tree / "caf\xe9-compressed.jpg").width, 320);
    EXPECT_EQ(test::readFile(other), otherBytes);
    EXPECT_FALSE(test::exists(tree / "caf\xef\xbf\xbd-compressed.jpg"));
}

// Qt's own file dialog answers in text: the bytes of a name that is no UTF-8 come back as
// U+FFFD, which may spell another file's name.
TEST(CompressModelTest, ADialogsTextAnswerTakesTheOneFileItCanMean) {
    // "alone" holds one candidate for its answer, "twins" holds two files that read the same, and
    // "plain" has an ordinary UTF-8 name.
    TempTree tree;
    for (const char* folder : {"trash", "alone", "twins", "plain"}) tree.mkdir(folder);
    const std::string only = test::makePicture(tree, "alone/caf\xe9.jpg", 320, 240);
    const std::string first = test::makePicture(tree, "twins/caf\xe9.jpg", 320, 240);
    const std::string second = test::makePicture(tree, "twins/caf\xef\xbf\xbd.jpg", 64, 48);
    const std::string plain = test::makePicture(tree, "plain/photo.jpg", 320, 240);
    const std::string firstBytes = test::readFile(first);
    const std::string secondBytes = test::readFile(second);
    CompressModel model;
    RecordingTrash trash{tree / "trash", {}};
    model.setTrashOperation(trash.operation());
    model.setFormat(ImageCompressor::Format::jpeg);
    model.setRemoveOriginals(true);
    // The chooser answers with the U+FFFD spelling, as the text dialog would, for both "alone" and
    // "twins".
    model.setFilesChooser([&] {
        return std::optional<std::vector<std::string>>(
            {tree / "alone/caf\xef\xbf\xbd.jpg", tree / "twins/caf\xef\xbf\xbd.jpg", plain});
    });
    model.chooseFiles();
    ASSERT_EQ(model.jobs().size(), 3);
    std::map<std::string, std::optional<QString>> queued;
    for (const CompressJob& job : model.jobs()) queued[job.filePath()] = job.error;
    // In "alone" only one file reads like the answer, so the answer is mapped to that file's true
    // bytes and the job is clean.
    ASSERT_EQ(queued.count(only), 1u);
    EXPECT_FALSE(queued[only].has_value());
    // In "twins" two files read like the answer. The path is queued exactly as given, with an
    // error, and is never compressed.
    ASSERT_EQ(queued.count(second), 1u);
    ASSERT_TRUE(queued[second].has_value());
    EXPECT_EQ(queued[second]->toStdString(),
              "caf\uFFFD.jpg can't be told apart from another file whose name reads the same. "
              "Drag it onto this page instead.");
    EXPECT_EQ(queued.count(plain), 1u);
    runToEnd(model);
    // Sorted because the order of trashing across jobs is not what is checked here.
    std::sort(trash.moved.begin(), trash.moved.end());
    EXPECT_EQ(trash.moved, (std::vector<std::string>{only, plain}));
    EXPECT_EQ(test::readFile(first), firstBytes);
    EXPECT_EQ(test::readFile(second), secondBytes);
    EXPECT_FALSE(test::exists(tree / "twins/caf\xe9-compressed.jpg"));
    EXPECT_FALSE(test::exists(tree / "twins/caf\xef\xbf\xbd-compressed.jpg"));
}

// The same holds for the folders above the file: a folder whose name is no UTF-8 comes
// back as U+FFFD too, which may spell a look-alike folder holding a file of the same name.
TEST(CompressModelTest, ADialogsTextAnswerTakesTheOneFolderItCanMean) {
    TempTree tree;
    // Folder names are made with their parents first: "twins" before its two look-alike
    // subfolders.
    for (const char* folder : {"trash", "twins", "alone\xe9", "twins/caf\xe9", "twins/caf\xef\xbf\xbd"}) {
        tree.mkdir(folder);
    }
    // Two photos of one name in folders that read the same, and one in a folder of its own
    // under a name that is no UTF-8 either.
    const std::string meant = test::makePicture(tree, "twins/caf\xe9/photo.jpg", 320, 240);
    const std::string twin = test::makePicture(tree, "twins/caf\xef\xbf\xbd/photo.jpg", 320, 240);
    const std::string only = test::makePicture(tree, "alone\xe9/caf\xe9.jpg", 320, 240);
    const std::string meantBytes = test::readFile(meant);
    const std::string twinBytes = test::readFile(twin);
    CompressModel model;
    RecordingTrash trash{tree / "trash", {}};
    model.setTrashOperation(trash.operation());
    model.setFormat(ImageCompressor::Format::jpeg);
    model.setQuality(0.3);
    model.setRemoveOriginals(true);
    model.setFilesChooser([&] {
        return std::optional<std::vector<std::string>>(
            {tree / "twins/caf\xef\xbf\xbd/photo.jpg", tree / "alone\xef\xbf\xbd/caf\xef\xbf\xbd.jpg"});
    });
    model.chooseFiles();
    ASSERT_EQ(model.jobs().size(), 2);
    std::map<std::string, std::optional<QString>> queued;
    for (const CompressJob& job : model.jobs()) queued[job.filePath()] = job.error;
    ASSERT_EQ(queued.count(only), 1u);
    EXPECT_FALSE(queued[only].has_value());
    // Both look-alike folders hold a photo.jpg, so the answer cannot be mapped. It stays as given
    // and is refused.
    ASSERT_EQ(queued.count(twin), 1u);  // the answer as given, refused
    ASSERT_TRUE(queued[twin].has_value());
    EXPECT_EQ(queued[twin]->toStdString(),
              "photo.jpg lies in a folder that can't be told apart from another folder whose name reads the same. "
              "Drag it onto this page instead.");
    runToEnd(model);
    EXPECT_EQ(trash.moved, std::vector<std::string>{only});
    EXPECT_TRUE(test::exists(tree / "alone\xe9/caf\xe9-compressed.jpg"));
    EXPECT_EQ(test::readFile(meant), meantBytes);
    EXPECT_EQ(test::readFile(twin), twinBytes);
    EXPECT_EQ(test::folderNames(tree / "twins/caf\xe9"), std::vector<std::string>{"photo.jpg"});
    EXPECT_EQ(test::folderNames(tree / "twins/caf\xef\xbf\xbd"), std::vector<std::string>{"photo.jpg"});

    // The folder for the copies: one it can mean is taken, two that read the same are not.
    model.setFolderChooser([&] { return std::optional<std::string>(tree / "alone\xef\xbf\xbd/"); });
    model.chooseOutputFolder();
    EXPECT_EQ(model.outputFolder(), tree / "alone\xe9");
    // Two folders read like this answer, so it is ignored and the earlier folder stays.
    model.setFolderChooser([&] { return std::optional<std::string>(tree / "twins/caf\xef\xbf\xbd"); });
    model.chooseOutputFolder();
    EXPECT_EQ(model.outputFolder(), tree / "alone\xe9");
}

TEST(CompressModelTest, AChosenFolderWhoseNameIsNoUtf8GetsTheCopies) {
    TempTree tree;
    std::string photo = test::makePicture(tree, "photo.jpg", 320, 240);
    std::string chosen = tree.mkdir("copies\xe9");
    std::string twin = tree.mkdir("copies\xef\xbf\xbd");
    CompressModel model;
    // The chooser answers in bytes here, so the folder whose name is no UTF-8 is taken as it is.
    model.setFolderChooser([&] { return std::optional<std::string>(chosen); });
    model.chooseOutputFolder();
    EXPECT_EQ(model.outputFolder(), chosen);
    model.setFormat(ImageCompressor::Format::jpeg);
    model.setQuality(0.5);
    model.add(std::vector<std::string>{photo});
    runToEnd(model);
    const CompressJob& job = model.jobs()[0];
    ASSERT_TRUE(job.output.has_value()) << job.error.value_or(QString()).toStdString();
    EXPECT_EQ(job.output, chosen + "/photo-compressed.jpg");
    EXPECT_TRUE(test::exists(chosen + "/photo-compressed.jpg"));
    // The look-alike folder gets no copy.
    EXPECT_FALSE(test::exists(twin + "/photo-compressed.jpg"));
}

TEST(CompressModelTest, ALinkIsMeasuredByTheFileItLeadsTo) {
    TempTree tree;
    std::string photo = test::makePicture(tree, "photo.jpg", 320, 240);
    std::string link = tree.symlink(photo, "link.jpg");
    CompressModel model;
    model.setFormat(ImageCompressor::Format::jpeg);
    model.setQuality(0.3);
    model.add({q(link)});
    ASSERT_EQ(model.jobs().size(), 1);
    // The size is that of the linked file, not of the link itself.
    EXPECT_EQ(model.jobs()[0].originalBytes, SizeScanner::size(photo));
    EXPECT_GT(model.jobs()[0].originalBytes, 0);
    runToEnd(model);
    EXPECT_TRUE(model.jobs()[0].output.has_value()) << model.jobs()[0].error.value_or(QString()).toStdString();
}

TEST(CompressionTaskTest, ALongGifIsCheckedFrameByFrameAndKept) {
    TempTree tree;
    // 168 frames of 1280 × 720: 155 million pixels in all, more than one still picture may have.
    std::string clip = test::makeVideo(tree, "long.mp4", "1280x720", 14, 12,
                                       {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "30"});
    // CompressionTask is run directly and synchronously, without the model, its watchers or a run.
    CompressionTask::Input input;
    input.source = clip;
    input.isVideo = true;
    input.makeGIF = true;
    input.gifFramesPerSecond = 12;
    input.gifMaxWidth = 1280;
    // 2^40 bytes is far above any GIF this clip can give, so the check that the copy is smaller
    // always passes.
    input.originalBytes = std::int64_t{1} << 40;  // the size test is not what this is about
    // An empty trash operation is passed, and removeOriginal is left unset.
    CompressionTask::Outcome outcome = CompressionTask::perform(input, {});
    ASSERT_TRUE(outcome.output.has_value()) << outcome.error.value_or("");
    EXPECT_EQ(test::probe(*outcome.output, "v:0", "stream=width,height"), "1280\n720");
    // Passing true counts the decoded frames. All 168 frames are kept, as 14 seconds at 12 a
    // second.
    EXPECT_EQ(test::probe(*outcome.output, "v:0", "stream=nb_read_frames", true), "168");
    EXPECT_TRUE(MediaPreview::decodes(*outcome.output, false));
}

TEST(CompressionTaskTest, TrashingALinkFreesNothing) {
    // The link is what the user chose and what goes; the file it leads to stays, so no
    // space is won.
    TempTree tree;
    tree.mkdir("trash");
    std::string photo = test::makePicture(tree, "photo.jpg", 320, 240);
    std::string link = tree.symlink(photo, "link.jpg");
    RecordingTrash trash{tree / "trash", {}};
    CompressionTask::Input input;
    input.source = link;
    // The source is measured through the link, so its size is the photo's.
    input.originalBytes = CompressionTask::sourceBytes(link);
    input.image = ImageCompressor::Options{ImageCompressor::Format::jpeg, 0.3, ImageCompressor::Resize::original(),
                                           std::nullopt, std::nullopt};
    input.removeOriginal = true;
    // rename() on a link moves the link itself, so the photo it led to stays where it was.
    CompressionTask::Outcome outcome = CompressionTask::perform(input, trash.operation());
    ASSERT_TRUE(outcome.output.has_value()) << outcome.error.value_or("");
    EXPECT_EQ(trash.moved, std::vector<std::string>{link});
    EXPECT_EQ(SizeScanner::size(photo), input.originalBytes);
    // The freed space is reported as zero because the linked photo stays.
    EXPECT_EQ(outcome.saved, 0);
}

TEST(CompressionTaskTest, AVeryFlatPictureKeepsItsTinyCopy) {
    // 24 million pixels of one colour: AVIF and HEIC need only a few hundred bytes for them.
    // A copy this small is the encoder doing well, not a damaged file.
    TempTree tree;
    std::string source = tree / "blank.png";
    // vips writes a 6000 × 4000 three-band black picture.
    test::runOrFail({"vips", "black", source, "6000", "4000", "--bands", "3"});
    for (ImageCompressor::Format format : {ImageCompressor::Format::avif, ImageCompressor::Format::heic}) {
        std::vector<ImageCompressor::Format> available = ImageCompressor::available();
        // Formats this build cannot encode are skipped.
        if (std::find(available.begin(), available.end(), format) == available.end()) continue;
        CompressionTask::Input input;
        input.source = source;
        input.originalBytes = SizeScanner::size(source);
        input.image =
            ImageCompressor::Options{format, 0.5, ImageCompressor::Resize::original(), std::nullopt, std::nullopt};
        CompressionTask::Outcome outcome = CompressionTask::perform(input, {});
        ASSERT_TRUE(outcome.output.has_value()) << outcome.error.value_or("");
        EXPECT_LT(*outcome.outputBytes, input.originalBytes);
        // The reported size matches the file on disk, so the small copy was kept and not discarded
        // as damaged.
        EXPECT_EQ(SizeScanner::size(*outcome.output), *outcome.outputBytes);
    }
}

}  // namespace
}  // namespace korvane
