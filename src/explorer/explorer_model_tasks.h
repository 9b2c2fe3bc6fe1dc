#pragma once

// How the explorer model hands heavy work to the thread pool and takes the result back
// on the main thread. The work never touches the model; the continuation runs only while
// the model still exists (it holds the model weakly), so a late result of a model that is
// gone is dropped.

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <dirent.h>

#include <memory>
#include <string>
#include <utility>

#include "explorer/explorer_model.h"
#include "system/background_qt.h"

namespace korvane {

template <class Work, class Then>
void ExplorerModel::inBackground(Work work, Then then) {
    runInBackground(this, std::move(work), std::move(then));
}

// Runs a call on the main thread while the model still exists; safe from any thread.
template <class Call>
void onMainThread(QPointer<ExplorerModel> model, Call call) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [model, call = std::move(call)]() mutable {
            if (model) call(*model);
        },
        Qt::QueuedConnection);
}

// Whether a scope's root can be opened as a folder. A walk of a root that cannot be listed
// yields an index of the root alone, which must never pass for a real, empty tree.
inline bool folderOpens(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return false;
    ::closedir(dir);
    return true;
}

// Saves an index file; a failure is ignored, since the index in memory is used regardless
// and the next save tries again.
inline void saveIndexQuietly(const DiskIndex& index, const std::string& file) {
    try {
        index.save(file);
    } catch (...) {
    }
}

}  // namespace korvane
