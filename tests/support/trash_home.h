#pragma once

// A temporary home whose Trash Korvane uses, and trash-cli and gio too (children
// inherit XDG_DATA_HOME, set explicitly for them), with a look at what its folders hold.
// Its Trash is measured and emptied with `homeTrashOnly`, so the trashes on the
// machine's own drives are never reached.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mount_table.h"
#include "support/process.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace korvane::test {

// No drive besides the home's: the Trash is the temporary home's alone.
inline const std::vector<MountEntry> homeTrashOnly;

class TrashHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = tree.mkdir("home");
        environment.useHome(home);
        environment.set("XDG_DATA_HOME", home + "/.local/share");
        trash = home + "/.local/share/Trash";
    }

    // The names in `folder` as find lists them, any bytes (a newline too) kept.
    static std::vector<std::string> namesIn(const std::string& folder) {
        const auto found =
            run({"timeout", "60", "find", folder, "-mindepth", "1", "-maxdepth", "1", "-printf", "%f\\0"});
        std::vector<std::string> names;
        std::string current;
        for (char c : found.output) {
            if (c != '\0') {
                current += c;
                continue;
            }
            names.push_back(current);
            current.clear();
        }
        return names;
    }

    TempTree tree;
    ScopedEnvironment environment;
    std::string home;
    std::string trash;
};

}  // namespace korvane::test
