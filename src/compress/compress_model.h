#pragma once

// The model behind the Compress page: the queued photos and videos, the options for the
// next run, the thumbnails of the list, and the run itself.
//
// It lives on the main thread. A run fixes the options when it starts and hands one job
// at a time to a private one-thread pool (CompressionTask does the encode, the size test,
// the decode check and the move to the Trash); each outcome comes back through a queued
// call and is applied to the job with the same id. Thumbnails are made on a second small
// pool. Destroying the model (the app quitting) stops the job under way, whose unfinished
// copy then vanishes, and waits for the pools.

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUuid>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/trash.h"
#include "compress/compression_task.h"
#include "compress/image_compressor.h"
#include "compress/resize_choice.h"
#include "compress/video_compressor.h"

namespace korvane {

struct CompressJob {
    QUuid id;
    QString source;    // for showing; a name that is no valid UTF-8 shows with replacement marks
    std::string path;  // the file's name as the system has it, byte for byte; empty: `source`
    bool isVideo = false;
    qint64 originalBytes = 0;           // measured when queued, never again
    std::optional<std::string> output;  // the copy's path as the system has it, byte for byte
    std::optional<qint64> outputBytes;
    std::optional<QString> error;  // why there is no copy
    bool isRunning = false;

    // The file to work on: `path`, else `source` in the file system's encoding.
    std::string filePath() const;

    // Neither a copy nor an error yet: the next run works on it.
    bool isPending() const { return !output && !error; }
};

class CompressModel : public QObject {
    Q_OBJECT
public:
    // Receives the history name, the bytes freed and whether they went to the Trash.
    using RecordCallback = std::function<void(const QString& name, qint64 bytes, bool movedToTrash)>;
    // The open dialogs; null means cancelled. Replaceable so tests and shots need no dialog.
    // They answer with paths as bytes, so a name that is no UTF-8 stays that file's name.
    using FilesChooser = std::function<std::optional<std::vector<std::string>>()>;
    using FolderChooser = std::function<std::optional<std::string>()>;

    explicit CompressModel(QObject* parent = nullptr);
    ~CompressModel() override;

    // Whether the file's name gives a picture or movie type.
    static bool isMedia(const QString& path);

    // Queues the pictures and movies among the paths that are not queued yet, in order.
    // Paths are bytes: two names that differ only in bytes that are no UTF-8 are two files.
    void add(const std::vector<std::string>& paths);
    void add(const QStringList& paths);
    // "Add Files…": the file dialog, then add().
    void chooseFiles();
    // "Choose Folder…": the folder dialog; a cancel keeps the folder, and so does an answer
    // that could mean two folders.
    void chooseOutputFolder();
    // Asks once per file for its thumbnail; `thumbnailChanged` tells when it is there.
    // Thumbnails are kept by the file's path as bytes (`CompressJob::filePath`): two names
    // that read the same as text are two pictures.
    void loadThumbnail(const std::string& path);
    // Compresses the pending jobs one by one; does nothing while a run is under way.
    void run();

    const QList<CompressJob>& jobs() const { return jobs_; }
    // "Clear List"; refused (false) while a run is under way.
    bool clearJobs();
    const QHash<QByteArray, QImage>& thumbnails() const { return thumbnails_; }
    bool isRunning() const { return isRunning_; }

    // The list, the running flag and the thumbnails set at once: for the pictures of the
    // page and for view tests that need a state no run gives on demand. Refused (false)
    // while a run is under way.
    struct State {
        QList<CompressJob> jobs;
        bool isRunning = false;
        QHash<QByteArray, QImage> thumbnails;
    };
    bool setState(State state);

    // The options of the next run.
    // The formats and video codecs whose encoder this machine has; only these are offered.
    // The media libraries are asked on first use, not when the model is made.
    std::vector<ImageCompressor::Format> availableFormats() const;
    std::vector<VideoCompressor::Codec> availableCodecs() const;
    ImageCompressor::Format format() const;
    double quality() const { return quality_; }
    bool useTargetSize() const { return useTargetSize_; }
    double targetMB() const { return targetMB_; }
    ResizeChoice resize() const { return resize_; }
    int customEdge() const { return customEdge_; }
    VideoCompressor::Codec codec() const;
    VideoCompressor::Container container() const { return container_; }
    VideoCompressor::Resolution resolution() const { return resolution_; }
    bool makeGIF() const { return makeGIF_; }
    bool useVideoTarget() const { return useVideoTarget_; }
    double videoTargetMB() const { return videoTargetMB_; }
    // The chosen folder's path as bytes; none: next to the originals.
    const std::optional<std::string>& outputFolder() const { return outputFolder_; }
    bool removeOriginals() const { return removeOriginals_; }

    void setFormat(ImageCompressor::Format value);
    void setQuality(double value);
    void setUseTargetSize(bool value);
    void setTargetMB(double value);
    void setResize(ResizeChoice value);
    void setCustomEdge(int value);
    void setCodec(VideoCompressor::Codec value);
    void setContainer(VideoCompressor::Container value);
    void setResolution(VideoCompressor::Resolution value);
    void setMakeGIF(bool value);
    void setUseVideoTarget(bool value);
    void setVideoTargetMB(double value);
    void setOutputFolder(const std::optional<std::string>& value);  // none: next to the originals
    void setRemoveOriginals(bool value);

    // Set by the main model; called at most once per run, when originals went to the Trash.
    RecordCallback onRecord;
    // Set by the explorer model; called at most once per run, at its end, with the copies
    // written (no place in the Trash) and the originals moved to the Trash.
    std::function<void(const std::vector<TrashedItem>& items)> onOwnChanges;

    void setFilesChooser(FilesChooser chooser) { filesChooser_ = std::move(chooser); }
    void setFolderChooser(FolderChooser chooser) { folderChooser_ = std::move(chooser); }
    void setTrashOperation(TrashOperation trash) { trash_ = std::move(trash); }

signals:
    void jobsChanged();
    void optionsChanged();
    void thumbnailChanged(const QByteArray& path);
    void runningChanged(bool running);
    void runFinished();

private:
    CompressionTask::Input runInput() const;
    void startNext();
    void apply(const QUuid& id, const CompressionTask::Outcome& outcome);
    CompressJob* job(const QUuid& id);
    template <typename T>
    void setOption(T& field, const T& value);

    QList<CompressJob> jobs_;
    QHash<QByteArray, QImage> thumbnails_;
    bool isRunning_ = false;
    bool runUnderWay_ = false;  // a real run, not a state set for a picture

    void probeEncoders() const;

    // Filled by probeEncoders(), which also moves the format and codec chosen by default
    // onto ones this machine can encode.
    mutable bool probed_ = false;
    mutable bool formatChosen_ = false;
    mutable std::vector<ImageCompressor::Format> availableFormats_;
    mutable std::vector<VideoCompressor::Codec> availableCodecs_;
    mutable ImageCompressor::Format format_ = ImageCompressor::Format::jpeg;
    double quality_ = 0.7;
    bool useTargetSize_ = false;
    double targetMB_ = 1.0;
    ResizeChoice resize_ = ResizeChoice::original;
    int customEdge_ = 2000;
    mutable VideoCompressor::Codec codec_ = VideoCompressor::Codec::hevc;
    VideoCompressor::Container container_ = VideoCompressor::Container::mov;
    VideoCompressor::Resolution resolution_ = VideoCompressor::Resolution::original;
    bool makeGIF_ = false;
    bool useVideoTarget_ = false;
    double videoTargetMB_ = 25.0;
    std::optional<std::string> outputFolder_;
    bool removeOriginals_ = false;

    // The run under way: its fixed options, the positions it visits and what it freed.
    CompressionTask::Input runTemplate_;
    qsizetype runCount_ = 0;
    qsizetype runPosition_ = 0;
    qint64 saved_ = 0;
    std::vector<TrashedItem> written_;  // the copies made and the originals moved

    FilesChooser filesChooser_;
    FolderChooser folderChooser_;
    TrashOperation trash_;
    std::atomic<bool> stop_{false};
    QThreadPool encodePool_;
    QThreadPool thumbnailPool_;
    int thumbnailsUnderWay_ = 0;
};

}  // namespace korvane
