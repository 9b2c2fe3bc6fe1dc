// One tray app per user: requests reach the running instance, a dead socket is replaced.

#include "app/single_instance.h"

#include <QLocalServer>
#include <QSignalSpy>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace korvane::test {
namespace {

TEST(SingleInstanceTest, HandsRequestsToTheRunningInstance) {
    TempTree tree;
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", tree.path());
    EXPECT_FALSE(SingleInstance::handOver(SingleInstance::openRequest(), 200));
    SingleInstance first;
    ASSERT_TRUE(first.listen());
    SingleInstance second;
    EXPECT_FALSE(second.listen());
    QSignalSpy links(&first, &SingleInstance::linkReceived);
    QSignalSpy folders(&first, &SingleInstance::analyzeReceived);
    // The sender waits for the instance's answer, as a second process would.
    auto link =
        QtConcurrent::run([] { return SingleInstance::handOver(SingleInstance::linkRequest("korvane://report")); });
    EXPECT_TRUE(links.wait(5000));
    EXPECT_EQ(links.at(0).at(0).toString(), "korvane://report");
    auto folder =
        QtConcurrent::run([] { return SingleInstance::handOver(SingleInstance::analyzeRequest("/home/me/a b")); });
    EXPECT_TRUE(folders.wait(5000));
    while (!link.isFinished() || !folder.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(link.result());
    EXPECT_TRUE(folder.result());
    EXPECT_EQ(folders.at(0).at(0).toString(), "/home/me/a b");
}

TEST(SingleInstanceTest, ASocketLeftByACrashIsReplaced) {
    TempTree tree;
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", tree.path());
    tree.write("korvane.socket", "");  // a file where a socket was, answering nobody
    SingleInstance instance;
    EXPECT_TRUE(instance.listen());
}

}  // namespace
}  // namespace korvane::test
