#pragma once

// Runs blocking work on the shared thread pool and hands its result back to the main
// thread, where it is applied only while the object it belongs to still exists. The
// work captures values only, never the object.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace korvane {

template <typename Work, typename Apply>
void runInBackground(QObject* owner, Work work, Apply apply) {
    QThreadPool::globalInstance()->start(
        [owner = QPointer<QObject>(owner), work = std::move(work), apply = std::move(apply)]() mutable {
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
