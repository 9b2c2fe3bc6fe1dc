// Background work below the normal priority: the work's own thread and the threads it
// starts run with a higher nice value than the caller, a thread is lowered once however
// often it is asked, and a failure reaches the caller.

#include "platform/concurrent_loop.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace korvane {
namespace {

int niceOfThisThread() {
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

TEST(RunBelowNormalPriority, TheWorkAndTheThreadsItStartsStandBack) {
    const int caller = niceOfThisThread();
    int work = caller;
    std::atomic<int> helpers{0};
    std::atomic<int> helpersBelow{0};
    runBelowNormalPriority([&] {
        work = niceOfThisThread();
        concurrentPerform(8, [&](std::size_t) {
            ++helpers;
            if (niceOfThisThread() > caller) ++helpersBelow;
        });
    });
    EXPECT_EQ(work, std::min(caller + 10, 19));
    EXPECT_EQ(helpersBelow.load(), helpers.load());
    EXPECT_EQ(niceOfThisThread(), caller);  // the caller keeps its own priority
}

TEST(LowerThisThreadPriority, LowersAThreadOnceAndLeavesOthersAlone) {
    const int caller = niceOfThisThread();
    int once = caller;
    int twice = caller;
    std::jthread([&] {
        lowerThisThreadPriority();
        once = niceOfThisThread();
        lowerThisThreadPriority();  // a pool thread runs many tasks: it stands back once
        twice = niceOfThisThread();
    }).join();
    EXPECT_EQ(once, std::min(caller + 10, 19));
    EXPECT_EQ(twice, once);
    EXPECT_EQ(niceOfThisThread(), caller);
}

TEST(RunBelowNormalPriority, AFailureIsThrownToTheCaller) {
    EXPECT_THROW(runBelowNormalPriority([] { throw std::runtime_error("disk gone"); }), std::runtime_error);
}

}  // namespace
}  // namespace korvane
