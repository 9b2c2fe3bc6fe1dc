// Starting the media libraries leaves the process's environment where it is. Another
// thread may read a variable at that moment (through getenv(), as every library does, with
// no lock), and an environment moved by adding a variable frees the array it reads.

#include "compress/media_libraries.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/xdg.h"
#include "support/process.h"

extern char** environ;

namespace korvane {
namespace {

// Run as a program of its own by the test below, so that the libraries start afresh.
TEST(MediaLibrariesTest, DISABLED_StartWithAReaderOfTheEnvironment) {
    // An environment changed since the program began lives on the heap, where adding a
    // variable moves it and frees the old array (the desktop app chooses its window
    // system this way before it starts).
    ASSERT_EQ(::setenv("KORVANE_CHANGED_BEFORE_THREADS", "1", 1), 0);
    char** const before = environ;
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::thread reader([&] {
        while (!stop) {
            (void)xdgConfigHome("/nonexistent-home");
            ++reads;
        }
    });
    while (reads == 0) std::this_thread::yield();
    MediaLibraries::start();
    const long readsDuringStart = reads;
    stop = true;
    reader.join();
    EXPECT_GT(readsDuringStart, 0);
    EXPECT_EQ(environ, before) << "starting the media libraries moved the environment";
}

// Two hundred fresh starts in all, in forty parts that each end well within a minute on a busy
// machine.
class MediaLibrariesStarts : public testing::TestWithParam<int> {};

TEST_P(MediaLibrariesStarts, StartingThemNeverMovesTheEnvironmentUnderAReader) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    constexpr int runs = 5;
    constexpr int atOnce = 5;
    std::vector<std::future<std::vector<test::ProcessResult>>> batches;
    for (int batch = 0; batch < atOnce; ++batch) {
        batches.push_back(std::async(std::launch::async, [&self] {
            std::vector<test::ProcessResult> failed;
            for (int run = 0; run < runs / atOnce; ++run) {
                auto child = test::run({self, "--gtest_also_run_disabled_tests",
                                        "--gtest_filter=MediaLibrariesTest.DISABLED_StartWithAReaderOfTheEnvironment"});
                if (child.status != 0 || child.output.find("[  PASSED  ] 1 test") == std::string::npos) {
                    failed.push_back(std::move(child));
                }
            }
            return failed;
        }));
    }
    std::vector<test::ProcessResult> failed;
    for (auto& batch : batches) {
        for (auto& child : batch.get()) failed.push_back(std::move(child));
    }
    EXPECT_TRUE(failed.empty()) << failed.size() << " of " << runs << " runs failed; the first said:\n"
                                << (failed.empty() ? std::string() : failed.front().output);
}

INSTANTIATE_TEST_SUITE_P(MediaLibrariesTest, MediaLibrariesStarts, testing::Range(1, 41));

}  // namespace
}  // namespace korvane
