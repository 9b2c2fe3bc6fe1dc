/*
 * Implements `ExplorerAccess` over the home folder's saved index, with most pushes and requests
 * stored in the public fields. `freshIndex` loads the index once on a worker thread and afterwards
 * answers at once. `forgetDuplicates` prunes the stored groups, and `makeView` turns the recorded
 * section, query and map item into a label.
 */
#include "app/saved_index_explorer.h"

#include <QFutureWatcher>
#include <QLabel>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "platform/concurrent_loop.h"
#include "platform/memory_relief.h"
#include "system/monitor_model.h"

namespace korvane {

SavedIndexExplorer::SavedIndexExplorer(std::string home, std::string dataFolder, QObject* parent)
    : QObject(parent), home_(DiskIndex::normalize(home)), indexFile_(ScanScope::home().indexFile(dataFolder)) {}

void SavedIndexExplorer::freshIndex(std::function<void(std::shared_ptr<const DiskIndex>)> done) {
    // Once loaded, the answer is immediate, even when it is null because the file was missing or
    // belonged to another tree.
    if (loaded_) {
        done(index_);
        return;
    }
    auto* watcher = new QFutureWatcher<std::shared_ptr<const DiskIndex>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, done = std::move(done)] {
        // Calls made before the first load ends each start their own load. The first one to finish
        // stores its result, and later ones reuse it, so every caller gets the same index.
        if (!loaded_) {
            index_ = watcher->result();
            loaded_ = true;
        }
        watcher->deleteLater();
        done(index_);
    });
    watcher->setFuture(QtConcurrent::run([file = indexFile_, home = home_]() -> std::shared_ptr<const DiskIndex> {
        lowerThisThreadPriority();
        std::shared_ptr<const DiskIndex> index = DiskIndex::load(file);
        // An index of another tree would measure the wrong folders.
        if (index && index->rootPath != home) index.reset();
        MemoryRelief::returnFreedMemory();
        return index;
    }));
}

void SavedIndexExplorer::rescanFolders(const std::vector<std::string>& folders) {
    rescannedFolders.push_back(folders);
}

void SavedIndexExplorer::setMenuBarStats(bool on) {
    menuBarStats = on;
    // The monitor is told only when a caller has handed one in; the flag is kept either way.
    if (monitorModel) monitorModel->setMenuBarStats(on);
}

void SavedIndexExplorer::forgetDuplicates(const std::set<std::string>& gone) {
    for (auto& group : duplicateGroups) {
        std::erase_if(group.files, [&](const std::string& file) { return gone.contains(file); });
    }
    // A group left with fewer than two files is no longer a duplicate. For example, {a, b, c}
    // minus {a, b} leaves {c}, which is dropped.
    std::erase_if(duplicateGroups, [](const DuplicateGroup& group) { return group.files.size() < 2; });
}

void SavedIndexExplorer::showFind(const std::string& text) {
    query = text;
    section = "Find";
}

void SavedIndexExplorer::analyze(const ScanScope& chosen, const std::string& path) {
    scope = chosen;
    mapItem = path;
    section = "Space Map";
}

QWidget* SavedIndexExplorer::makeView(QWidget* parent) {
    QString text = QStringLiteral("Explorer");
    // Each non-empty value adds one part, giving for example "Explorer · Find · photos".
    if (!section.empty()) text += QStringLiteral(" · ") + QString::fromStdString(section);
    if (!query.empty()) text += QStringLiteral(" · ") + QString::fromStdString(query);
    if (!mapItem.empty()) text += QStringLiteral(" · ") + QString::fromStdString(mapItem);
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("explorerPlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace korvane
