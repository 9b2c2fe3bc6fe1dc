#pragma once

// The explorer model's environment for tests over a small home: every wait of the model
// cut short, so a scan, a catch-up or a live update lands in moments, not seconds.

#include <string>

#include "explorer/explorer_model.h"

namespace korvane::test {

inline ExplorerModel::Environment quickExplorerEnvironment(const std::string& home, Settings* settings) {
    ExplorerModel::Environment env;
    env.home = home;
    env.settings = settings;
    env.waitStep = 0.02;
    env.freshWaitStep = 0.02;
    env.onScreenDelay = 0.05;
    env.soonDelay = 0.02;
    env.watcherLatency = 0.05;
    return env;
}

}  // namespace korvane::test
