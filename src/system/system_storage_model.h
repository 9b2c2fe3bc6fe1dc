#pragma once

// Everything the System Data page shows, and its one clean-up: the breakdown of the
// space a home's hidden data takes, the file system's snapshots with their thinning,
// and Docker Desktop's VM disk. Measuring and thinning run on the thread pool; after
// thinning, whatever its outcome, the facts are measured again, so the page never
// shows what a partly failed action left behind as it was before.
//
// The explorer model owns one and tells it where to find the home folder's index
// (setHomeIndexSource) so that places the index knows are not walked again.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/shell.h"
#include "index/folder_size.h"
#include "system/system_data_breakdown.h"
#include "system/system_storage.h"

namespace korvane {

class DiskIndex;
class Settings;

class SystemStorageModel : public QObject {
    Q_OBJECT
public:
    // Where the facts come from; system() asks the running machine.
    struct Sources {
        std::function<std::vector<SystemDataPart>(std::shared_ptr<const DiskIndex> index, const std::string& home)>
            breakdown;
        std::function<SnapshotListing()> snapshots;
        // Lists with administrator rights; run only when the user asks.
        std::function<SnapshotLook()> look;
        std::function<std::optional<FolderSize>(const std::string& home)> docker;
        std::function<ShellResult()> thin;

        static Sources system();
    };

    // The user defaults key the containers switch writes; the explorer reads it when it
    // indexes the home folder.
    static constexpr const char* includeContainersKey = "includeContainers";

    explicit SystemStorageModel(QObject* parent = nullptr);
    SystemStorageModel(Sources sources, Settings& settings, std::string home, QObject* parent = nullptr);

    const std::vector<LocalSnapshot>& snapshots() const { return snapshots_; }
    // More snapshots may be there than an ordinary user can list: the page offers to
    // look with administrator rights.
    bool snapshotsHidden() const { return snapshotsHidden_; }
    const std::optional<FolderSize>& docker() const { return docker_; }
    const std::vector<SystemDataPart>& systemData() const { return systemData_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& message() const { return message_; }
    bool includeContainers() const { return includeContainers_; }
    const std::string& home() const { return home_; }

    // Stores the switch at once under includeContainersKey; starts no rescan.
    void setIncludeContainers(bool include);

    // The explorer's index of the home folder, or null while its scope is another one
    // or it has none yet. Asked on the main thread at the start of each load.
    void setHomeIndexSource(std::function<std::shared_ptr<const DiskIndex>()> source);

    // Measures everything again; a call while a load runs does nothing.
    void load();
    // Thins the snapshots, tells the outcome in message(), then measures again.
    void thinSnapshots();
    // Lists the snapshots with administrator rights (the desktop asks for the password);
    // what it finds stays listed until the next thinning. A refusal goes to message().
    void lookForSnapshots();

    // Told about every clean that freed space (name, bytes, moved to the Trash); the
    // main model installs it. No System Data action on Linux frees space through the
    // cleaner, so nothing calls it yet.
    std::function<void(const QString& name, std::int64_t bytes, bool movedToTrash)> onRecord;

signals:
    void systemDataChanged();
    void factsChanged();  // snapshots and docker
    void loadingChanged();
    void messageChanged();
    void includeContainersChanged();
    void loaded();  // a load has published all its values

private:
    void finishLoad();
    void showSnapshots(SnapshotListing listing);

    Sources sources_;
    Settings& settings_;
    std::string home_;
    std::function<std::shared_ptr<const DiskIndex>()> homeIndex_;
    std::vector<LocalSnapshot> snapshots_;
    bool snapshotsHidden_ = false;
    // What the last look with administrator rights found, absent until one succeeded.
    std::optional<std::vector<LocalSnapshot>> lookedAt_;
    std::optional<FolderSize> docker_;
    std::vector<SystemDataPart> systemData_;
    bool isLoading_ = false;
    bool reloadWanted_ = false;
    std::optional<QString> message_;
    bool includeContainers_ = false;
};

}  // namespace korvane
