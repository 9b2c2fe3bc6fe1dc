#pragma once

// Waiting for the work a model hands to the shared thread pool. That work runs below the
// main thread's priority, so on a busy machine it may not even have started when the
// main thread next looks; a test reads what it did (a count of calls, a model's result)
// only once it has run and its result has been applied on the main thread.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QTest>
#include <QThreadPool>

#include "support/patience.h"

namespace korvane::test {

// Counts the queued calls the application object runs while it exists: the results the
// pool hands over and the marks settleBackground queues behind them.
class QueuedCallCount : public QObject {
public:
    QueuedCallCount() { QCoreApplication::instance()->installEventFilter(this); }
    ~QueuedCallCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    QueuedCallCount(const QueuedCallCount&) = delete;
    QueuedCallCount& operator=(const QueuedCallCount&) = delete;

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall) ++count;
        return false;
    }
};

// Until the pool has nothing running or queued and every result it handed to the main
// thread has been applied, including work that applying a result started in turn. A
// result is handed over as a queued call, so a call queued after the pool is through runs
// after it. Work that applying a result starts may be through before the pool is looked at
// again, its result queued behind the mark: only a round that applied no result ends the
// wait. False when that does not happen within `milliseconds`.
inline bool settleBackground(int milliseconds = patience) {
    const QDeadlineTimer deadline(milliseconds);
    QThreadPool* pool = QThreadPool::globalInstance();
    QueuedCallCount calls;
    for (;;) {
        if (!pool->waitForDone(static_cast<int>(deadline.remainingTime()))) return false;
        bool reached = false;
        const int before = calls.count;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
        if (!QTest::qWaitFor([&reached] { return reached; }, static_cast<int>(deadline.remainingTime()))) return false;
        if (calls.count - before == 1 && pool->activeThreadCount() == 0) return true;
    }
}

}  // namespace korvane::test
