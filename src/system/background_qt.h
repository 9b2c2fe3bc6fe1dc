#pragma once

// Blocking work handed off by the main thread runs on the shared thread pool, whose
// threads stand back for the main thread: a pool thread woken by the main thread would
// otherwise take its processor, and the window would wait milliseconds for it to give
// the processor back.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <utility>

#include "platform/concurrent_loop.h"

namespace korvane {

// Runs `task` on the shared pool, below the normal priority.
template <typename Task>
void startInBackground(Task task) {
    QThreadPool::globalInstance()->start([task = std::move(task)]() mutable {
        lowerThisThreadPriority();
        task();
    });
}

// Runs `work` on the shared pool and hands its result to `apply` on the main thread, only
// while `owner` still exists. The work captures values only, never the object.

template <typename Work, typename Apply>
void runInBackground(QObject* owner, Work work, Apply apply) {
    startInBackground([owner = QPointer<QObject>(owner), work = std::move(work), apply = std::move(apply)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [owner, apply = std::move(apply), result = std::move(result)]() mutable {
                if (owner) apply(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace korvane
