// Leaving the tray app: a termination signal quits it the way Quit does, and once it has
// finished its writes no file write can start and be cut off half-way.

#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "app/single_instance.h"
#include "platform/data_folder.h"
#include "support/run_until.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace korvane::test {
namespace {

TEST(QuitTest, ATerminationSignalQuitsLikeQuit) {
    TempTree tree;
    tree.mkdir("run");
    ::chmod((tree / "run").c_str(), 0700);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", QString::fromStdString(tree.mkdir("home")));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(tree / "run"));
    environment.insert("KORVANE_DATA_DIR", QString::fromStdString(tree / "data"));
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString("unix:path=" + (tree / "no-bus")));
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(KORVANE_EXE), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        // Running once it answers a second launch.
        ScopedEnvironment runtime;
        runtime.set("XDG_RUNTIME_DIR", tree / "run");
        ASSERT_TRUE(runUntil([] { return SingleInstance::handOver(SingleInstance::openRequest(), 200); }, 30000))
            << app.readAll().toStdString();
        ::kill(static_cast<pid_t>(app.processId()), signal);
        ASSERT_TRUE(app.waitForFinished(20000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << app.readAll().toStdString();
        EXPECT_EQ(app.exitCode(), 0);
    }
}

// The quitting app waits for writes under way; one that a background task starts after
// that must not begin, or the process would end in its middle and leave its temporary file.
TEST(QuitTest, NoWriteStartsOnceTheWritesAreFinished) {
    TempTree tree;
    const std::string target = tree.write("data/index.bin", "whole");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        finishFileWrites(std::chrono::milliseconds(0));
        std::thread([target] { (void)writeFileAtomically(target, "late"); }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(readFile(target), "whole");
    for (const auto& entry : std::filesystem::directory_iterator(tree / "data")) {
        EXPECT_EQ(entry.path().filename(), "index.bin");
    }
}

}  // namespace
}  // namespace korvane::test
