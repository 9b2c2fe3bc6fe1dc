#pragma once

// A home of its own for a test of the Explorer: the home folder, the data folder and a
// settings file in a temporary tree, with live updates in the background off, so the
// model and the window a test makes touch nothing of the machine's user.

#include <QString>

#include <memory>
#include <string>

#include "app/settings.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace korvane::test {

struct ExplorerTestHome {
    ExplorerTestHome() : home(tree.mkdir("home")) {
        environment.useHome(home);
        environment.set("KORVANE_DATA_DIR", tree / "data");
        settings = std::make_unique<Settings>(QString::fromStdString(tree / "Korvane.conf"));
        settings->setValue(QStringLiteral("backgroundUpdateInterval"), 0);
    }

    TempTree tree;
    ScopedEnvironment environment;
    std::string home;
    std::unique_ptr<Settings> settings;
};

}  // namespace korvane::test
