#pragma once

// How the space map's views hand index queries to the thread pool and take the answer
// back on the main thread. The work gets only immutable inputs (an index snapshot, paths,
// items); the continuation runs on the main thread and only while its owner still exists.
// Callers add their own generation check, so the answer of a load the user has moved on
// from is dropped rather than shown.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace korvane {

template <class Work, class Then>
void runInBackground(QObject* owner, Work work, Then then) {
    QPointer<QObject> self(owner);
    QThreadPool::globalInstance()->start([self, work = std::move(work), then = std::move(then)]() mutable {
        auto result = std::make_shared<decltype(work())>(work());
        auto finish = std::make_shared<Then>(std::move(then));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result, finish]() {
                if (self) (*finish)(std::move(*result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace korvane
