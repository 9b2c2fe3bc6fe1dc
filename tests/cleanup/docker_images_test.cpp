#include "cleanup/docker_images.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane::test {

namespace {

// What `docker images --format '{{json .}}'` printed on a real machine, plus lines a
// broken or future docker might print.
constexpr const char* recordedImages =
    R"({"Containers":"N/A","CreatedAt":"2024-01-10 10:00:00 +0000 UTC","CreatedSince":"3 weeks ago","Digest":"\u003cnone\u003e","ID":"a1b2c3d4e5f6","Repository":"node","SharedSize":"N/A","Size":"1.1GB","Tag":"20","UniqueSize":"N/A","VirtualSize":"1.1GB"})"
    "\n"
    R"({"CreatedSince":"2 months ago","ID":"0badc0ffee00","Repository":"\u003cnone\u003e","Size":"734MB","Tag":"\u003cnone\u003e"})"
    "\n\n"
    "WARNING: not json\n"
    R"({"Repository":"no-id","Size":"5GB"})"
    "\n"
    R"({"CreatedSince":"1 day ago","ID":"feedfacecafe","Repository":"node","Size":"1.1GB","Tag":"18"})"
    "\n"
    R"({"ID":"123456789abc","Size":"12 MB"})"
    "\n";

// A docker on PATH that logs its arguments, one per line with "--" after each run,
// and prints the recorded listing.
struct FakeDocker {
    TempTree tree;
    std::string log = tree / "arguments.log";
    std::string output = tree.write("output.txt", recordedImages);
    std::string status = "0";

    FakeDocker() {
        tree.write("bin/docker",
                   "#!/bin/sh\n"
                   "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$FAKE_DOCKER_LOG\"; done\n"
                   "echo -- >> \"$FAKE_DOCKER_LOG\"\n"
                   "cat \"$FAKE_DOCKER_OUTPUT\"\n"
                   "exit \"$FAKE_DOCKER_STATUS\"\n");
        tree.chmod("bin/docker", 0755);
        // The login shell sets PATH from the system's profile first; the user's own
        // start-up file then puts the fake first, as a user's puts their tools.
        const std::string profile = "PATH=" + shellQuote(tree / "bin") + ":\"$PATH\"\nexport PATH\n";
        tree.write("home/.profile", profile);
        tree.write("home/.zprofile", profile);
    }

    // The real login-shell runner, in a home folder whose start-up file finds the fake.
    ShellRunWithEnvironment shell() {
        return [this](const std::string& line, const ShellEnvironment& environment, std::chrono::milliseconds limit) {
            ShellEnvironment all = environment;
            all.emplace_back("HOME", tree / "home");
            all.emplace_back("PATH", tree / "bin" + ":" + std::getenv("PATH"));  // for a shell that is no login shell
            all.emplace_back("FAKE_DOCKER_LOG", log);
            all.emplace_back("FAKE_DOCKER_OUTPUT", output);
            all.emplace_back("FAKE_DOCKER_STATUS", status);
            return Shell::run(line, all, limit);
        };
    }
};

}  // namespace

TEST(DockerImages, ListsImagesLargestFirstFromTheToolsOwnOutput) {
    FakeDocker docker;
    const auto images = DevTools::dockerImages(docker.shell());
    ASSERT_TRUE(images.has_value());
    const std::vector<DockerImage> expected = {
        {"a1b2c3d4e5f6", "node", "20", 1'100'000'000, "3 weeks ago"},
        {"feedfacecafe", "node", "18", 1'100'000'000, "1 day ago"},  // equal sizes keep docker's order
        {"0badc0ffee00", "<none>", "<none>", 734'000'000, "2 months ago"},
        {"123456789abc", "<none>", "<none>", 0, ""},  // a size that does not read counts 0
    };
    EXPECT_EQ(*images, expected);
    EXPECT_EQ(readFile(docker.log), "images\n--format\n{{json .}}\n--\n");

    EXPECT_TRUE((*images)[2].isDangling());
    EXPECT_FALSE((*images)[0].isDangling());
    EXPECT_EQ((*images)[2].rowID(), "0badc0ffee00|<none>:<none>");
    EXPECT_EQ((*images)[0].rowID(), "a1b2c3d4e5f6|node:20");

    docker.status = "1";
    EXPECT_EQ(DevTools::dockerImages(docker.shell()), std::nullopt);
    EXPECT_TRUE(DevTools::parseDockerImages("").empty());
}

TEST(DockerImages, RemovalNamesTheImageAsOneArgument) {
    FakeDocker docker;
    const std::string marker = docker.tree / "ran";
    const DockerImage tagged{"id1", "evil", "x'; touch " + marker + "; echo '", 1, ""};
    const DockerImage dangling{"sha256:0badc0ffee00", "<none>", "<none>", 1, ""};

    const DockerImage plain{"id2", "ghcr.io/acme/web-app", "v1.2_rc-3", 1, ""};

    EXPECT_NE(DevTools::removeImage(tagged, docker.shell()).status, 0);  // not a tag Docker would give
    EXPECT_EQ(DevTools::removeImage(dangling, docker.shell()).status, 0);
    EXPECT_EQ(DevTools::removeImage(plain, docker.shell()).status, 0);
    EXPECT_EQ(DevTools::pruneDanglingImages(docker.shell()).status, 0);
    EXPECT_EQ(readFile(docker.log), "rmi\n--\nsha256:0badc0ffee00\n--\nrmi\n--\nghcr.io/acme/web-app:v1.2_rc-3\n--\n"
                                    "image\nprune\n-f\n--\n");
    EXPECT_FALSE(exists(marker));
}

TEST(DockerImages, OnlyReferencesInDockersGrammarReachDocker) {
    struct Case {
        std::string id, repository, tag;
        bool reachesDocker;
    };
    const std::vector<Case> cases = {
        {"0badc0ffee00", "<none>", "<none>", true},
        {"sha256:" + std::string(64, 'a'), "<none>", "<none>", true},
        {"-f", "<none>", "<none>", false},           // an option, not an id
        {"0BADC0FFEE00", "<none>", "<none>", false},  // docker prints ids in lower case
        {"0badc0ff", "<none>", "<none>", false},      // too short to name one image
        {"id", "node", "20", true},
        {"id", "localhost:5000/team/app", "latest", true},
        {"id", "-rf", "latest", false},
        {"id", "Node", "20", false},  // upper case is not a repository name
        {"id", "node", "-x", false},
        {"id", "node", "<none>", false},
        {"id", "node", "20\n--force", false},
        {"id", "a//b", "1", false},
        {"id", "node", std::string(129, 'x'), false},
    };
    for (const Case& c : cases) {
        FakeDocker docker;
        const DockerImage image{c.id, c.repository, c.tag, 1, ""};
        const ShellResult result = DevTools::removeImage(image, docker.shell());
        EXPECT_EQ(result.status == 0, c.reachesDocker) << c.repository << ":" << c.tag << " " << c.id;
        EXPECT_EQ(exists(docker.log), c.reachesDocker) << c.repository << ":" << c.tag << " " << c.id;
    }
}

}  // namespace korvane::test
