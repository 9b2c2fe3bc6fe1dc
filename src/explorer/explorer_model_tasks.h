#pragma once

// How the explorer model hands heavy work to the thread pool and takes the result back
// on the main thread. The work never touches the model; the continuation runs only while
// the model still exists (it holds the model weakly), so a late result of a model that is
// gone is dropped.

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <utility>

#include "explorer/explorer_model.h"

namespace korvane {

template <class Work, class Then>
void ExplorerModel::inBackground(Work work, Then then) {
    QPointer<ExplorerModel> self(this);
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

}  // namespace korvane
