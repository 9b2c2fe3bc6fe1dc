#pragma once

// Work for the apps model and pages on the thread pool, its result handed back on the
// context object's thread. The work gets only copies; when the context goes first, its
// result is dropped.

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrent>

#include <type_traits>
#include <utility>

namespace korvane {

template <typename Work, typename Apply>
void inBackground(QObject* context, Work work, Apply apply) {
    using Result = std::invoke_result_t<Work>;
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, apply = std::move(apply)]() mutable {
        apply(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

}  // namespace korvane
