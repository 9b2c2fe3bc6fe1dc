/*
 * Implements the Compress page model: it sorts files into pictures and movies by their extension's
 * MIME type, queues them by their byte paths, makes thumbnails on a two-thread pool and compresses
 * pending jobs one at a time on a one-thread pool. Paths from the file dialogs are recovered byte
 * for byte from their URLs, and fileMeant resolves any component holding U+FFFD against the real
 * folder entries. A run fixes the options through runInput, then startNext and apply take turns:
 * each outcome comes back through a QFutureWatcher connected with this model as context, is
 * applied to the job found by id, and starts the next job. The option getters and setters share a
 * lazy, one-time encoder probe.
 */
#include "compress/compress_model.h"

#include <dirent.h>

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QMimeDatabase>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <set>
#include <utility>

#include "compress/media_libraries.h"
#include "compress/media_preview.h"
#include "platform/memory_relief.h"
#include "system/background_qt.h"

namespace korvane {

namespace {

constexpr int thumbnailSide = 128;  // 64 points at twice the pixels

enum class MediaKind { none, image, movie };

// Decides by extension only (MatchExtension), without reading the file. An unknown extension gives
// Qt's default type, which counts as none. A "video/" name among the type and its ancestors wins
// at once; otherwise the file is an image only if one of those names is in the readable list. For
// example, "a.HEIC" maps to image/heic and so gives image.
MediaKind mediaKind(const QString& path) {
    static const QMimeDatabase database;
    QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return MediaKind::none;
    // Pictures libvips reads with its own loaders. Other picture types (BMP, SVG, …) would
    // only reach loaders that are switched off for files from elsewhere, so always fail.
    static const QStringList readable = {
        QStringLiteral("image/jpeg"), QStringLiteral("image/png"),  QStringLiteral("image/webp"),
        QStringLiteral("image/gif"),  QStringLiteral("image/tiff"), QStringLiteral("image/heif"),
        QStringLiteral("image/heic"), QStringLiteral("image/avif"), QStringLiteral("image/jxl"),
    };
    // The type's own name goes first, so a type with no ancestors, such as image/jpeg, is still
    // checked.
    QStringList names = type.allAncestors();
    names.prepend(type.name());
    bool image = false;
    for (const QString& name : names) {
        if (name.startsWith(QLatin1String("video/"))) return MediaKind::movie;
        if (readable.contains(name)) image = true;
    }
    return image ? MediaKind::image : MediaKind::none;
}

// The path a dialog's URL names, byte for byte: the URL keeps the bytes of a name that is
// no UTF-8 percent-encoded, where its text form would have replaced them.
std::optional<std::string> localPath(const QUrl& url) {
    // A URL that is not a local file gives no path, so the choosers drop it.
    if (!url.isLocalFile()) return std::nullopt;
    // The fully encoded form writes each byte that is not UTF-8 as %XX. That form is ASCII, so
    // toLatin1 loses nothing, and fromPercentEncoding restores the raw bytes.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

// A file dialog that works in text hands back a path whose bytes that are no UTF-8 are
// replaced by U+FFFD, in the file's name or in any folder above it; such a path may name
// another file (in a look-alike folder) or no file at all. Each component that holds the
// mark is looked up again in its folder: the one entry that reads the same is the one
// meant; with two such entries the answer cannot tell them apart and none is taken.
struct DialogAnswer {
    // The resolved path, or the answer unchanged when nothing better was found; `doubt` says
    // whether the ambiguous component was the last one (name) or a folder above it.
    std::string path;
    enum class Doubt { none, name, folder } doubt = Doubt::none;
};

DialogAnswer fileMeant(const std::string& answer) {
    // The UTF-8 bytes of U+FFFD, the mark a text path carries where a byte was not UTF-8.
    static const std::string replacement = "\xEF\xBF\xBD";
    if (answer.empty() || answer.front() != '/' || answer.find(replacement) == std::string::npos) return {answer};
    std::string resolved;
    std::size_t start = 1;
    // The last component ends at size(), so `start` becomes size()+1 and the loop stops. A
    // trailing "/" yields one empty component, which is skipped.
    while (start <= answer.size()) {
        std::size_t end = answer.find('/', start);
        if (end == std::string::npos) end = answer.size();
        std::string component = answer.substr(start, end - start);
        const bool last = end == answer.size();
        start = end + 1;
        // Empty components from "//" or a trailing slash add nothing, so `resolved` never holds
        // doubled slashes.
        if (component.empty()) continue;
        if (component.find(replacement) != std::string::npos) {
            const QString wanted = QFile::decodeName(QByteArray::fromStdString(component));
            std::vector<std::string> matches;
            // A folder that cannot be opened gives no matches, so the answer is returned as given.
            if (DIR* listing = ::opendir(resolved.empty() ? "/" : resolved.c_str())) {
                while (const dirent* entry = ::readdir(listing)) {
                    const std::string name = entry->d_name;
                    // Compares decoded names. An entry whose name really contains the mark bytes
                    // matches too, so a true U+FFFD name and a twin with other bytes give two
                    // matches and a doubt.
                    if (QFile::decodeName(QByteArray::fromStdString(name)) == wanted) matches.push_back(name);
                }
                ::closedir(listing);
            }
            if (matches.size() > 1) {
                return {answer, last ? DialogAnswer::Doubt::name : DialogAnswer::Doubt::folder};
            }
            // No entry reads the same: the answer stays as given, and fails as a missing file.
            if (matches.empty()) return {answer};
            component = matches.front();
        }
        resolved += "/" + component;
    }
    return {resolved.empty() ? answer : resolved};
}

}  // namespace

// The encode pool has one thread, so jobs run one after another. The trash operation and both
// choosers default to the real ones, and the setters in the header can replace them.
CompressModel::CompressModel(QObject* parent) : QObject(parent) {
    encodePool_.setMaxThreadCount(1);
    thumbnailPool_.setMaxThreadCount(2);
    trash_ = [](const std::string& path) { return TrashUndo::moveToTrash(path); };
    filesChooser_ = []() -> std::optional<std::vector<std::string>> {
        QFileDialog dialog(nullptr, QString(), QString(),
                           QStringLiteral("Photos and videos (*.heic *.heif *.jpg *.jpeg *.png *.webp *.avif *.gif "
                                          "*.tif *.tiff *.mov *.mp4 *.m4v *.mkv *.webm *.avi);;All files (*)"));
        // ExistingFiles allows several files to be picked, but only files that exist.
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setLabelText(
            QFileDialog::LookIn,
            QStringLiteral("Choose photos or videos. Compressed copies are saved next to the originals."));
        dialog.setWindowTitle(
            QStringLiteral("Choose photos or videos. Compressed copies are saved next to the originals."));
        // The sentence wraps rather than widening the picker past a small screen.
        if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))) label->setWordWrap(true);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        std::vector<std::string> paths;
        // Uses URLs rather than selectedFiles so localPath can keep names that are not UTF-8 as
        // bytes.
        for (const QUrl& url : dialog.selectedUrls()) {
            if (std::optional<std::string> path = localPath(url)) paths.push_back(std::move(*path));
        }
        return paths;
    };
    folderChooser_ = []() -> std::optional<std::string> {
        QFileDialog dialog(nullptr, QStringLiteral("Choose where compressed copies go."));
        dialog.setFileMode(QFileDialog::Directory);  // new folders can be made in it
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // A cancel, or an accept with nothing selected, gives no folder, so chooseOutputFolder
        // keeps the current one.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return std::nullopt;
        return localPath(dialog.selectedUrls().front());
    };
}

// The encode task holds a pointer to stop_, so both pools must drain before the members are
// destroyed.
CompressModel::~CompressModel() {
    stop_ = true;
    encodePool_.waitForDone();
    thumbnailPool_.waitForDone();
}

std::string CompressJob::filePath() const {
    // Jobs made by add always carry `path`. An empty `path`, as in a job given through setState,
    // falls back to `source` encoded with the file system's encoding.
    return path.empty() ? QFile::encodeName(source).toStdString() : path;
}

bool CompressModel::isMedia(const QString& path) {
    return mediaKind(path) != MediaKind::none;
}

void CompressModel::add(const QStringList& paths) {
    std::vector<std::string> bytes;
    bytes.reserve(static_cast<std::size_t>(paths.size()));
    // Each text path is turned into bytes with encodeName, and the byte overload then does the
    // filtering and queuing.
    for (const QString& path : paths) bytes.push_back(QFile::encodeName(path).toStdString());
    add(bytes);
}

// Skips non-media before it touches `queued`, so only media paths take part in duplicate checks.
// The set holds the already queued paths plus those accepted in this call, so a path given twice
// in one call is queued once. A batch emits jobsChanged once, and an empty batch not at all.
void CompressModel::add(const std::vector<std::string>& paths) {
    std::set<std::string> queued;
    for (const CompressJob& job : jobs_) queued.insert(job.filePath());
    QList<CompressJob> added;
    for (const std::string& path : paths) {
        QString shown = QFile::decodeName(QByteArray::fromStdString(path));
        MediaKind kind = mediaKind(shown);
        if (kind == MediaKind::none || !queued.insert(path).second) continue;
        CompressJob job;
        job.id = QUuid::createUuid();
        job.source = shown;
        job.path = path;
        job.isVideo = kind == MediaKind::movie;
        job.originalBytes = CompressionTask::sourceBytes(path);
        added.append(job);
    }
    if (added.isEmpty()) return;
    jobs_.append(added);
    emit jobsChanged();
}

// Answers resolved without doubt go through add, which still filters and removes duplicates.
// Ambiguous media answers become jobs that already carry an error, so isPending is false and runs
// skip them. Ambiguous answers that are not media are dropped.
void CompressModel::chooseFiles() {
    if (!filesChooser_) return;
    std::optional<std::vector<std::string>> files = filesChooser_();
    if (!files) return;
    std::vector<std::string> meant;
    for (const std::string& answer : *files) {
        DialogAnswer found = fileMeant(answer);
        if (found.doubt == DialogAnswer::Doubt::none) {
            meant.push_back(std::move(found.path));
            continue;
        }
        const QString shown = QFile::decodeName(QByteArray::fromStdString(answer));
        if (!isMedia(shown)) continue;
        // Listed with the reason, so the user sees why nothing happens to it.
        CompressJob job;
        job.id = QUuid::createUuid();
        job.source = shown;
        job.path = answer;
        job.isVideo = mediaKind(shown) == MediaKind::movie;
        // The wording follows where the doubt lay: the file's own name, or a folder above it.
        job.error = (found.doubt == DialogAnswer::Doubt::name
                         ? QStringLiteral("%1 can't be told apart from another file whose name reads the same. "
                                          "Drag it onto this page instead.")
                         : QStringLiteral("%1 lies in a folder that can't be told apart from another folder whose "
                                          "name reads the same. Drag it onto this page instead."))
                        .arg(QFileInfo(shown).fileName());
        jobs_.append(job);
        emit jobsChanged();
    }
    add(meant);
}

void CompressModel::chooseOutputFolder() {
    if (!folderChooser_) return;
    std::optional<std::string> folder = folderChooser_();
    if (!folder) return;
    // A folder the answer can't single out is not taken: copies would land in its twin.
    DialogAnswer found = fileMeant(*folder);
    if (found.doubt == DialogAnswer::Doubt::none) setOutputFolder(found.path);
}

// The cache is keyed by the path bytes. A failed preview yields a null image that is not stored,
// so a later call tries again. thumbnailsUnderWay_ counts requests in flight and is only touched
// on this model's thread, in this method and in the finished handler.
void CompressModel::loadThumbnail(const std::string& path) {
    const QByteArray key = QByteArray::fromStdString(path);
    if (thumbnails_.contains(key)) return;
    bool isVideo = mediaKind(QFile::decodeName(key)) == MediaKind::movie;
    auto* watcher = new QFutureWatcher<QImage>(this);
    ++thumbnailsUnderWay_;
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key] {
        QImage image = watcher->result();
        watcher->deleteLater();
        // The heap is trimmed once a batch of thumbnails is done, not after each one: a
        // trim locks every arena, and the next thumbnail would take the pages again.
        if (--thumbnailsUnderWay_ == 0) startInBackground([] { MemoryRelief::returnFreedMemory(); });
        if (image.isNull()) return;
        thumbnails_.insert(key, image);
        emit thumbnailChanged(key);
    });
    // The worker captures only the path and the kind, not the model.
    watcher->setFuture(QtConcurrent::run(&thumbnailPool_, [path, isVideo] {
        QImage image;
        if (std::optional<MediaPreview::RgbaPicture> picture = MediaPreview::thumbnail(path, isVideo, thumbnailSide)) {
            // The QImage first wraps the picture's buffer with a stride of width*4 RGBA bytes.
            // copy() makes an owned image before `picture` goes out of scope at the end of the if.
            image = QImage(picture->pixels.data(), picture->width, picture->height, picture->width * 4,
                           QImage::Format_RGBA8888)
                        .copy();
        }
        // Runs on the pool thread after every thumbnail, whether or not one was made.
        MediaLibraries::releaseThreadBuffers();
        return image;
    }));
}

bool CompressModel::clearJobs() {
    // Refused during a run because startNext walks jobs_ by position.
    if (isRunning_) return false;
    if (jobs_.isEmpty()) return true;
    jobs_.clear();
    emit jobsChanged();
    return true;
}

// Guarded by runUnderWay_, not isRunning_, so a state that only shows a run can still be replaced.
// Each stored thumbnail is announced again, so views redraw all of them. runningChanged fires only
// when the flag really changes.
bool CompressModel::setState(State state) {
    if (runUnderWay_) return false;
    jobs_ = std::move(state.jobs);
    thumbnails_ = std::move(state.thumbnails);
    emit jobsChanged();
    for (auto it = thumbnails_.cbegin(); it != thumbnails_.cend(); ++it) emit thumbnailChanged(it.key());
    if (isRunning_ != state.isRunning) {
        isRunning_ = state.isRunning;
        emit runningChanged(isRunning_);
    }
    return true;
}

// A const method working on mutable members, done once. The first available format replaces the
// default unless setFormat has already been called. The codec is replaced only when the current
// one cannot be encoded. With nothing available, the defaults stay.
void CompressModel::probeEncoders() const {
    if (probed_) return;
    probed_ = true;
    availableFormats_ = ImageCompressor::available();
    if (!formatChosen_ && !availableFormats_.empty()) format_ = availableFormats_.front();
    for (const VideoCompressor::Codec codec : VideoCompressor::allCodecs) {
        if (VideoCompressor::isAvailable(codec)) availableCodecs_.push_back(codec);
    }
    if (!availableCodecs_.empty() && !VideoCompressor::isAvailable(codec_)) codec_ = availableCodecs_.front();
}

std::vector<ImageCompressor::Format> CompressModel::availableFormats() const {
    probeEncoders();
    return availableFormats_;
}

std::vector<VideoCompressor::Codec> CompressModel::availableCodecs() const {
    probeEncoders();
    return availableCodecs_;
}

ImageCompressor::Format CompressModel::format() const {
    probeEncoders();
    return format_;
}

VideoCompressor::Codec CompressModel::codec() const {
    probeEncoders();
    return codec_;
}

// Target sizes are absent unless their switch is on, so setting targetMB_ alone has no effect.
// Images and videos share the output folder, and the GIF frame rate comes from the image quality.
CompressionTask::Input CompressModel::runInput() const {
    probeEncoders();
    CompressionTask::Input input;
    input.image.format = format_;
    input.image.quality = quality_;
    input.image.resize = korvane::resize(resize_, customEdge_);
    input.image.targetBytes = useTargetSize_ ? CompressionTask::megabytes(targetMB_) : std::nullopt;
    input.image.folder = outputFolder_;
    input.video.codec = codec_;
    input.video.container = container_;
    input.video.resolution = resolution_;
    input.video.targetBytes = useVideoTarget_ ? CompressionTask::megabytes(videoTargetMB_) : std::nullopt;
    input.video.folder = input.image.folder;
    input.makeGIF = makeGIF_;
    input.gifFramesPerSecond = VideoCompressor::gifFramesPerSecond(quality_);
    input.gifMaxWidth = gifMaxWidth(resize_, customEdge_);
    input.removeOriginal = removeOriginals_;
    return input;
}

// runCount_ is fixed at the start, so jobs added during the run wait for the next one.
// runTemplate_ is copied once, so option changes made now apply only to later runs.
void CompressModel::run() {
    if (isRunning_) return;
    isRunning_ = true;
    runUnderWay_ = true;
    emit runningChanged(true);
    runTemplate_ = runInput();
    runCount_ = jobs_.size();
    runPosition_ = 0;
    saved_ = 0;
    written_.clear();
    startNext();
}

void CompressModel::startNext() {
    while (runPosition_ < runCount_ && runPosition_ < jobs_.size() && !jobs_[runPosition_].isPending()) ++runPosition_;
    // At the end, onRecord is called only when something was freed, and std::exchange hands over
    // the written items while leaving written_ empty.
    if (runPosition_ >= runCount_ || runPosition_ >= jobs_.size()) {
        if (saved_ > 0 && onRecord) onRecord(QStringLiteral("Compressed media"), saved_, true);
        if (!written_.empty() && onOwnChanges) onOwnChanges(std::exchange(written_, {}));
        isRunning_ = false;
        runUnderWay_ = false;
        emit runningChanged(false);
        emit runFinished();
        return;
    }
    // The post-increment moves the position past the current job, so the next call resumes after
    // it.
    CompressJob& current = jobs_[runPosition_++];
    current.isRunning = true;
    emit jobsChanged();

    CompressionTask::Input input = runTemplate_;
    input.source = current.filePath();
    input.isVideo = current.isVideo;
    input.originalBytes = current.originalBytes;
    // The outcome is matched by id rather than by reference, and apply tolerates a job that is no
    // longer in the list.
    QUuid id = current.id;
    auto* watcher = new QFutureWatcher<CompressionTask::Outcome>(this);
    connect(watcher, &QFutureWatcher<CompressionTask::Outcome>::finished, this, [this, watcher, id] {
        CompressionTask::Outcome outcome = watcher->result();
        watcher->deleteLater();
        apply(id, outcome);
        startNext();
    });
    // Only one encode is under way at a time: the pool has one thread, and the next job starts
    // only from the finished handler.
    watcher->setFuture(QtConcurrent::run(&encodePool_, [input, trash = trash_, stop = &stop_] {
        CompressionTask::Outcome outcome = CompressionTask::perform(input, trash, stop);
        // An encode weighs hundreds of megabytes at its peak; none of it is kept.
        MediaLibraries::releaseAfterWork();
        return outcome;
    }));
}

// saved_ and written_ grow even when the job is gone, so the end-of-run callbacks still see
// everything. A copy is recorded with an empty second member, meaning it has no place in the
// Trash. Setting output or error ends the job's pending state.
void CompressModel::apply(const QUuid& id, const CompressionTask::Outcome& outcome) {
    saved_ += outcome.saved;
    if (outcome.output) written_.push_back({*outcome.output, {}});
    if (outcome.trashed) written_.push_back(*outcome.trashed);
    CompressJob* target = job(id);
    if (!target) return;
    // The copy's path stays bytes: as text, a name that is no UTF-8 would name another file.
    if (outcome.output) target->output = *outcome.output;
    if (outcome.outputBytes) target->outputBytes = *outcome.outputBytes;
    if (outcome.error) target->error = QString::fromStdString(*outcome.error);
    target->isRunning = false;
    emit jobsChanged();
}

// Linear search by id; null when no job has it.
CompressJob* CompressModel::job(const QUuid& id) {
    for (CompressJob& candidate : jobs_) {
        if (candidate.id == id) return &candidate;
    }
    return nullptr;
}

template <typename T>
void CompressModel::setOption(T& field, const T& value) {
    if (field == value) return;
    field = value;
    emit optionsChanged();
}

void CompressModel::setFormat(ImageCompressor::Format value) {
    // Probing comes before the choice is stored, so a later probe cannot move the format just set.
    probeEncoders();
    formatChosen_ = true;
    setOption(format_, value);
}
void CompressModel::setQuality(double value) {
    setOption(quality_, value);
}
void CompressModel::setUseTargetSize(bool value) {
    setOption(useTargetSize_, value);
}
void CompressModel::setTargetMB(double value) {
    setOption(targetMB_, value);
}
void CompressModel::setResize(ResizeChoice value) {
    setOption(resize_, value);
}
void CompressModel::setCustomEdge(int value) {
    setOption(customEdge_, value);
}
void CompressModel::setCodec(VideoCompressor::Codec value) {
    // Probing first keeps the probe from replacing this codec later.
    probeEncoders();
    setOption(codec_, value);
}
void CompressModel::setContainer(VideoCompressor::Container value) {
    setOption(container_, value);
}
void CompressModel::setResolution(VideoCompressor::Resolution value) {
    setOption(resolution_, value);
}
void CompressModel::setMakeGIF(bool value) {
    setOption(makeGIF_, value);
}
void CompressModel::setUseVideoTarget(bool value) {
    setOption(useVideoTarget_, value);
}
void CompressModel::setVideoTargetMB(double value) {
    setOption(videoTargetMB_, value);
}
void CompressModel::setOutputFolder(const std::optional<std::string>& value) {
    setOption(outputFolder_, value);
}
void CompressModel::setRemoveOriginals(bool value) {
    setOption(removeOriginals_, value);
}

}  // namespace korvane
