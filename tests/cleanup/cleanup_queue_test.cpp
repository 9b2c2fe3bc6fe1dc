#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleanup/cleanup_queue.h"

namespace korvane {
namespace {

std::vector<std::string> urls(const CleanupQueue& queue) {
    std::vector<std::string> result;
    for (const auto& item : queue.items) result.push_back(item.url);
    return result;
}

TEST(CleanupQueue, StandardizedPaths) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a/b", "/a/b"}, {"/a/./b", "/a/b"}, {"/a/c/../b", "/a/b"}, {"/a//b/", "/a/b"},         {"/../a", "/a"},
        {"/", "/"},       {"/a/..", "/"},     {"a/../../b", "../b"}, {"/a/b/c/../../d", "/a/d"},
    };
    for (const auto& [path, standardized] : cases) EXPECT_EQ(standardizedPath(path), standardized) << path;
}

TEST(CleanupQueue, RefusesOverlapsAndReplacesContents) {
    CleanupQueue queue;
    EXPECT_EQ(queue.total(), 0);
    EXPECT_TRUE(queue.add({"/home/u/app/Caches", 300, "Biggest files"}));
    EXPECT_TRUE(queue.add({"/home/u/logs", 40, "Old files"}));
    EXPECT_TRUE(queue.add({"/home/u/logs2", 2, "Old files"}));  // a sibling sharing the prefix

    // The same place however it is spelled, or anything inside a queued folder, is refused.
    const std::vector<std::string> refused = {"/home/u/app/Caches",          "/home/u/app/./Caches",
                                              "/home/u/app/x/../Caches",     "/home/u/app/Caches/",
                                              "/home/u/app/Caches/blob.bin", "/home/u/logs/../logs2/a"};
    for (const auto& path : refused) EXPECT_FALSE(queue.add({path, 1, "Find"})) << path;
    EXPECT_EQ(urls(queue), (std::vector<std::string>{"/home/u/app/Caches", "/home/u/logs", "/home/u/logs2"}));
    EXPECT_EQ(queue.total(), 342);

    // The folder itself replaces what it contains and goes to the end.
    EXPECT_TRUE(queue.add({"/home/u/./app", 1000, "Space map"}));
    EXPECT_EQ(urls(queue), (std::vector<std::string>{"/home/u/logs", "/home/u/logs2", "/home/u/./app"}));
    EXPECT_EQ(queue.total(), 1042);

    // Removal is by the exact URL text: a trailing separator names no queued item.
    queue.remove("/home/u/logs/");
    EXPECT_EQ(queue.items.size(), 3u);
    queue.remove("/home/u/logs");
    EXPECT_EQ(urls(queue), (std::vector<std::string>{"/home/u/logs2", "/home/u/./app"}));
    queue.remove("/nowhere");
    EXPECT_EQ(queue.items.size(), 2u);

    // Queuing the home folder takes everything inside it.
    EXPECT_TRUE(queue.add({"/home/u", 5000, "Overview"}));
    EXPECT_EQ(urls(queue), std::vector<std::string>{"/home/u"});
    queue.removeAll();
    EXPECT_TRUE(queue.items.empty());
}

}  // namespace
}  // namespace korvane
