// One tray app per user: requests reach the running instance, a dead socket is replaced.

#include "app/single_instance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/patience.h"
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
    auto link = QtConcurrent::run(
        [] { return SingleInstance::handOver(SingleInstance::linkRequest("korvane://report"), patience); });
    EXPECT_TRUE(links.wait(patience));
    EXPECT_EQ(links.at(0).at(0).toString(), "korvane://report");
    auto folder = QtConcurrent::run(
        [] { return SingleInstance::handOver(SingleInstance::analyzeRequest("/home/me/a b"), patience); });
    EXPECT_TRUE(folders.wait(patience));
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

// A folder's name may hold a line break; it must not end the request early and let the
// rest be read as a request of its own.
TEST(SingleInstanceTest, ARequestIsOneRequestWhateverItHolds) {
    TempTree tree;
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", tree.path());
    SingleInstance instance;
    ASSERT_TRUE(instance.listen());
    QSignalSpy links(&instance, &SingleInstance::linkReceived);
    QSignalSpy folders(&instance, &SingleInstance::analyzeReceived);
    QSignalSpy opens(&instance, &SingleInstance::openReceived);
    const QString folder = QStringLiteral("/home/me/a\nlink korvane://clean?category=npm\nopen %41 100%");
    auto sent = QtConcurrent::run(
        [folder] { return SingleInstance::handOver(SingleInstance::analyzeRequest(folder), patience); });
    EXPECT_TRUE(folders.wait(patience));
    while (!sent.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(sent.result());
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders.at(0).at(0).toString(), folder);

    // A peer that writes two requests on one connection gets only the first one heard.
    QLocalSocket raw;
    raw.connectToServer(SingleInstance::socketPath());
    ASSERT_TRUE(raw.waitForConnected(patience));
    raw.write("open\nlink korvane://report\n");
    raw.flush();
    EXPECT_TRUE(opens.wait(patience));
    raw.write("link korvane://caches\n");
    raw.flush();
    ASSERT_EQ(raw.bytesToWrite(), 0);
    // That line waits unread before the next peer connects, so the instance has had it
    // when it hears the next peer's request.
    auto next = QtConcurrent::run([] {
        return SingleInstance::handOver(SingleInstance::analyzeRequest(QStringLiteral("/home/me/next")), patience);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return folders.size() == 2; }, patience)) << "the next peer was not heard";
    while (!next.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(next.result());
    EXPECT_EQ(links.size(), 0);
    EXPECT_EQ(folders.at(1).at(0).toString(), QStringLiteral("/home/me/next"));
}

// Two launches at the same moment: the later one may find no socket yet (or remove the
// first one's as stale); the first instance's lock still keeps it from listening too.
TEST(SingleInstanceTest, OnlyOneInstanceListensEvenWhenTheSocketIsGone) {
    TempTree tree;
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", tree.path());
    {
        SingleInstance first;
        ASSERT_TRUE(first.listen());
        ASSERT_TRUE(QFile::remove(SingleInstance::socketPath()));
        SingleInstance second;
        EXPECT_FALSE(second.listen());
    }
    // The lock goes with the instance: the next one listens.
    SingleInstance next;
    EXPECT_TRUE(next.listen());
}

// A runtime folder that belongs to someone else (su, sudo -E) is not where ours listens.
TEST(SingleInstanceTest, TheSocketIsNeverInAnotherUsersRuntimeFolder) {
    TempTree tree;
    std::string foreign = "/";
    if (::getuid() == 0) {
        foreign = tree.mkdir("other");
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", foreign);
    EXPECT_FALSE(SingleInstance::socketPath().startsWith(QString::fromStdString(foreign == "/" ? "//" : foreign)))
        << SingleInstance::socketPath().toStdString();
    environment.set("XDG_RUNTIME_DIR", tree.path());
    EXPECT_EQ(SingleInstance::socketPath(), QString::fromStdString(tree.path() + "/korvane.socket"));
}

// A socket of another user where ours should be: nothing is handed to it. Only root can
// be another user here.
TEST(SingleInstanceTest, RequestsAreNeverHandedToAnotherUser) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    TempTree tree;
    ::chmod(tree.path().c_str(), 0777);
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", tree.path());
    const std::string path = SingleInstance::socketPath().toStdString();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t squatter = ::fork();
    ASSERT_GE(squatter, 0);
    if (squatter == 0) {
        // Answers like an instance and exits with the number of bytes it was told.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 4) != 0) {
            ::_exit(101);
        }
        ::chmod(path.c_str(), 0777);
        (void)!::write(ready[1], "r", 1);
        const int peer = ::accept(server, nullptr, nullptr);
        // The launch may have hung up already: no SIGPIPE for that.
        (void)!::send(peer, "ok\n", 3, MSG_NOSIGNAL);
        char buffer[256];
        ssize_t total = 0;
        for (ssize_t got; (got = ::read(peer, buffer, sizeof buffer)) > 0;) total += got;
        ::_exit(static_cast<int>(std::min<ssize_t>(total, 99)));
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_FALSE(SingleInstance::handOver(SingleInstance::linkRequest("korvane://find?q=secret"), 500));
    int status = 0;
    ASSERT_EQ(::waitpid(squatter, &status, 0), squatter);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Without a runtime folder the socket and its lock go to a folder of the user's own in
// the temporary folder, which another user may have made first: such a folder is named,
// never used.
TEST(SingleInstanceTest, WithoutARuntimeFolderOnlyAFolderOfTheUsersOwnIsUsed) {
    TempTree tree;
    const std::string folder = tree.path() + "/korvane-" + std::to_string(::getuid());
    const std::string mine = tree.mkdir("mine");
    ::chmod(mine.c_str(), 0700);
    const struct {
        const char* what;
        std::function<void()> make;  // what is at the folder's name before the launch
        const char* error;           // empty when the launch listens there
    } cases[] = {
        {"nothing", [] {}, ""},
        {"a folder of ours made before", [&] { ::mkdir(folder.c_str(), 0700); }, ""},
        {"a folder open to everyone",
         [&] {
             ::mkdir(folder.c_str(), 0700);
             ::chmod(folder.c_str(), 0777);
         },
         " is open to other users (mode 777); Korvane needs it for you alone (chmod 700 "},
        {"a folder others may enter",
         [&] {
             ::mkdir(folder.c_str(), 0700);
             ::chmod(folder.c_str(), 0750);
         },
         " is open to other users (mode 750)"},
        {"a file", [&] { tree.write("korvane-" + std::to_string(::getuid()), "x"); }, " is taken: it is not a folder."},
        {"a link to a folder of ours", [&] { tree.symlink(mine, "korvane-" + std::to_string(::getuid())); },
         " is taken: it is not a folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        removeTree(folder);
        c.make();
        ScopedEnvironment environment;
        environment.set("XDG_RUNTIME_DIR", std::nullopt);
        environment.set("TMPDIR", tree.path());
        EXPECT_EQ(SingleInstance::socketPath().toStdString(), folder + "/korvane.socket");
        SingleInstance instance;
        const bool listening = instance.listen();
        if (std::string(c.error).empty()) {
            ASSERT_TRUE(listening) << instance.listenError().toStdString();
            struct stat info {};
            ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0700u);
            EXPECT_EQ(info.st_uid, ::getuid());
            auto sent =
                QtConcurrent::run([] { return SingleInstance::handOver(SingleInstance::openRequest(), patience); });
            while (!sent.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_TRUE(sent.result());
        } else {
            EXPECT_FALSE(listening);
            const std::string error = instance.listenError().toStdString();
            EXPECT_TRUE(error.starts_with(folder) && error.find(c.error) != std::string::npos) << error;
            // Nothing of ours went in there.
            EXPECT_FALSE(exists(folder + "/korvane.socket"));
            EXPECT_FALSE(exists(folder + "/korvane.socket.lock"));
            EXPECT_FALSE(exists(mine + "/korvane.socket.lock"));
        }
    }
}

// The same folder made first by another user. Only root can be another user here.
TEST(SingleInstanceTest, WithoutARuntimeFolderAnotherUsersFolderIsNamedNotUsed) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
    TempTree tree;
    ::chmod(tree.path().c_str(), 01777);
    const std::string folder = tree.path() + "/korvane-0";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", std::nullopt);
    environment.set("TMPDIR", tree.path());
    SingleInstance instance;
    EXPECT_FALSE(instance.listen());
    const passwd* nobody = ::getpwuid(65534);
    EXPECT_EQ(instance.listenError().toStdString(), folder + " is taken: it belongs to " +
                                                        (nobody ? nobody->pw_name : "65534") +
                                                        ". Remove it, or set XDG_RUNTIME_DIR to a folder of your own.");
    EXPECT_FALSE(exists(folder + "/korvane.socket.lock"));
}

}  // namespace
}  // namespace korvane::test
