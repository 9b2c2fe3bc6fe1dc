// Work handed off by the main thread: it runs on a pool thread below the main thread's
// priority, and its result comes back to the main thread only while the owner exists.

#include "system/background_qt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "support/background.h"
#include "support/patience.h"

namespace korvane {
namespace {

// The work runs below the main thread's priority: on a loaded machine it may come late.
using test::patience;

int niceOfThisThread() {
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

TEST(RunInBackground, WorksBelowTheMainThreadAndAppliesOnIt) {
    const int main = niceOfThisThread();
    auto owner = std::make_unique<QObject>();
    int workNice = main;
    bool workOnMain = true;
    bool applied = false;
    bool appliedOnMain = false;
    runInBackground(
        owner.get(),
        [&] {
            workNice = niceOfThisThread();
            workOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            return 42;
        },
        [&](int result) {
            applied = result == 42;
            appliedOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    EXPECT_TRUE(QTest::qWaitFor([&] { return applied; }, patience));
    EXPECT_TRUE(appliedOnMain);
    EXPECT_FALSE(workOnMain);
    EXPECT_EQ(workNice, std::min(main + 10, 19));
    EXPECT_EQ(niceOfThisThread(), main);

    // An owner gone before the result arrives: the result is dropped.
    std::atomic<bool> worked{false};
    bool appliedLate = false;
    runInBackground(
        owner.get(),
        [&] {
            worked = true;
            return 1;
        },
        [&](int) { appliedLate = true; });
    owner.reset();
    // The result, dropped or not, has reached the main thread once the pool is through.
    ASSERT_TRUE(test::settleBackground());
    EXPECT_TRUE(worked);
    EXPECT_FALSE(appliedLate);
}

}  // namespace
}  // namespace korvane
