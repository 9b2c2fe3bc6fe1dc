// Pictures of the Compress page: the empty drop zone, files queued, a run under way, a
// finished run, failed and kept-as-is jobs, and the options for PNG, a custom edge, GIFs
// and a chosen folder.

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "compress/compress_model.h"
#include "compress/compress_page.h"
#include "fixture_home.h"
#include "shot_registry.h"

namespace {

using namespace korvane;
using korvane::shots::FixtureHome;
using korvane::shots::ShotRegistrar;

// The size every Compress picture is drawn at; all six registrations below pass it.
constexpr QSize pageSize{900, 620};

// Resolves a path inside the shared fixture home, so each job's source and output point into the
// same made-up home the other pictures use.
QString file(const char* relative) {
    return FixtureHome::shared().file(QString::fromLatin1(relative));
}

// A made-up photo: a sky-to-ground gradient with a sun, in the given hues.
QImage photo(QColor top, QColor bottom, QColor sun) {
    // A 128 by 96 image; the gradient runs from y 0 to y 96, so it spans the full height before
    // the sun and ground are drawn over it.
    QImage image(128, 96, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 96);
    sky.setColorAt(0, top);
    sky.setColorAt(1, bottom);
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sun);
    // The sun is centred at (88, 34) with radius 16, so it reaches down to y 50 and stays clear of
    // the ground band that starts at y 70.
    painter.drawEllipse(QPointF(88, 34), 16, 16);
    // The ground is the bottom hue made darker by a factor of 160 percent, filling the last 26
    // rows (y 70 to 96).
    painter.setBrush(bottom.darker(160));
    painter.drawRect(0, 70, 128, 26);
    return image;
}

// Each call draws a fresh random id, so two calls for the same file give two distinct jobs; the
// size is the original size in bytes, and only videos pass true.
CompressJob job(const char* relative, qint64 bytes, bool video = false) {
    CompressJob j;
    j.id = QUuid::createUuid();
    j.source = file(relative);
    j.isVideo = video;
    j.originalBytes = bytes;
    return j;
}

// Works on a copy and returns it; the output is stored as a std::string in the local 8-bit
// file-name encoding that QFile::encodeName produces.
CompressJob done(CompressJob j, const char* output, qint64 bytes) {
    j.output = QFile::encodeName(file(output)).toStdString();
    j.outputBytes = bytes;
    return j;
}

// Only the error text is set, so the failed job keeps its source, size and any output it already
// had.
CompressJob failed(CompressJob j, const char* error) {
    j.error = QString::fromUtf8(error);
    return j;
}

// The shots address jobs by index, so this order matters: 0 to 2 and 4 are pictures, 3 and 5 are
// videos. Every call makes new ids.
QList<CompressJob> queued() {
    return {job("Pictures/Holiday 2023/IMG_2041.heic", 3'412'000),
            job("Pictures/Holiday 2023/IMG_2042.heic", 2'987'000),
            job("Pictures/Holiday 2023/Harbour at dusk, long exposure from the pier.jpg", 8'734'000),
            job("Videos/Birthday.mov", 412'600'000, true),
            job("Downloads/screenshot-2024-05-02.png", 1'204'000),
            job("Videos/Skate park.mp4", 96'300'000, true)};
}

// Thumbnails are keyed by each job's file path bytes, not by id, so they still match the jobs of a
// later queued() call; the videos at 3 and 5 get no thumbnail.
QHash<QByteArray, QImage> thumbnails() {
    const QList<CompressJob> jobs = queued();
    // The lambda holds `jobs` by reference, which is safe only because it runs inside the return
    // expression while `jobs` is alive.
    const auto key = [&](qsizetype i) { return QByteArray::fromStdString(jobs[i].filePath()); };
    return {{key(0), photo(QColor(0x3172D5), QColor(0xE6C443), QColor(0xFFF4D0))},
            {key(1), photo(QColor(0x248177), QColor(0x39834A), QColor(0xFFFFFF))},
            {key(2), photo(QColor(0x5E5CE6), QColor(0xC54282), QColor(0xE39639))},
            {key(4), photo(QColor(0xF2F2F2), QColor(0x66768D), QColor(0x3172D5))}};
}

// The page over a model that it owns; the state is set before the page is made, as when
// the user comes back to the page.
class CompressPicture : public QWidget {
public:
    // Both choosers answer with an empty optional, so a browse action in a picture returns nothing
    // instead of opening a dialog. `options` runs before the state is set, and the page is built
    // last so it reads the finished state.
    explicit CompressPicture(CompressModel::State state, const std::function<void(CompressModel&)>& options = {}) {
        // Parented to this widget, so the model is deleted with the picture; the page only holds a
        // reference to it.
        model_ = new CompressModel(this);
        model_->setFilesChooser([] { return std::optional<std::vector<std::string>>(); });
        model_->setFolderChooser([] { return std::optional<std::string>(); });
        if (options) options(*model_);
        model_->setState(std::move(state));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new CompressPage(*model_));
    }

private:
    CompressModel* model_;
};

// A default State, so nothing is queued and the drop zone shows.
const ShotRegistrar empty{"compress", "page", "empty", pageSize, [] { return new CompressPicture({}); }};

const ShotRegistrar filesQueued{"compress", "page", "queued", pageSize, [] {
                                    // The same six jobs, none started; the second State value is
                                    // true only in the running picture.
                                    return new CompressPicture({queued(), false, thumbnails()});
                                }};

const ShotRegistrar running{"compress", "page", "running", pageSize, [] {
                                QList<CompressJob> jobs = queued();
                                // Jobs 0 and 1 have finished, job 2 is marked running, and jobs 3
                                // to 5 are still waiting.
                                jobs[0] = done(jobs[0], "Pictures/Holiday 2023/IMG_2041-compressed.heic", 1'104'000);
                                jobs[1] = done(jobs[1], "Pictures/Holiday 2023/IMG_2042-compressed.heic", 1'320'500);
                                jobs[2].isRunning = true;
                                return new CompressPicture({jobs, true, thumbnails()});
                            }};

const ShotRegistrar finished{
    "compress", "page", "finished", pageSize, [] {
        QList<CompressJob> jobs = queued();
        jobs[0] = done(jobs[0], "Pictures/Holiday 2023/IMG_2041-compressed.heic", 1'104'000);
        jobs[1] = done(jobs[1], "Pictures/Holiday 2023/IMG_2042-compressed.heic", 1'320'500);
        // Every job gets an output and its size, so the whole run reads as finished; the long file
        // name keeps its length in the output name too.
        jobs[2] = done(jobs[2], "Pictures/Holiday 2023/Harbour at dusk, long exposure from the pier-compressed.heic",
                       2'211'000);
        jobs[3] = done(jobs[3], "Videos/Birthday-compressed.mov", 138'900'000);
        jobs[4] = done(jobs[4], "Downloads/screenshot-2024-05-02-compressed.heic", 1'198'000);
        jobs[5] = done(jobs[5], "Videos/Skate park-compressed.mov", 41'700'000);
        // The options are set before the state, so the finished page shows a 1.5 MB target with
        // originals removed.
        return new CompressPicture({jobs, false, thumbnails()}, [](CompressModel& model) {
            model.setUseTargetSize(true);
            model.setTargetMB(1.5);
            model.setRemoveOriginals(true);
        });
    }};

const ShotRegistrar failedJobs{
    "compress", "page", "failed", pageSize, [] {
        QList<CompressJob> jobs = queued();
        jobs[0] = done(jobs[0], "Pictures/Holiday 2023/IMG_2041-compressed.heic", 1'104'000);
        // Jobs 1 to 4 fail in different ways while job 5 gets neither an output nor an error, so
        // it stays as a waiting row beside them.
        jobs[1] = failed(jobs[1], "Couldn't read IMG_2042.heic");
        // The kept-as-is case is just a failure whose text explains that the original stays.
        jobs[2] = failed(jobs[2],
                         "Already smaller than a compressed copy would be (8.9 MB vs 8.73 MB), so the original is "
                         "kept as is.");
        jobs[3] = failed(jobs[3], "Video export failed: the file ended before its first frame");
        jobs[4] = failed(jobs[4], "Couldn't write screenshot-2024-05-02-compressed.heic");
        return new CompressPicture({jobs, false, thumbnails()});
    }};

const ShotRegistrar otherOptions{
    "compress", "page", "pngGifFolder", pageSize, [] {
        return new CompressPicture({queued(), false, thumbnails()}, [](CompressModel& model) {
            // One picture covers PNG output, a custom 2400 edge, GIF making, the video target and
            // an output folder, whose path is encoded the same way as done() encodes outputs.
            model.setFormat(ImageCompressor::Format::png);
            model.setResize(ResizeChoice::custom);
            model.setCustomEdge(2400);
            model.setMakeGIF(true);
            model.setUseVideoTarget(true);
            model.setOutputFolder(QFile::encodeName(file("Pictures/Smaller")).toStdString());
        });
    }};

}  // namespace
