#include "shot_registry.h"

#include <algorithm>

namespace korvane::shots {

namespace {

// A function-local list: registrars in other files run before main, in any order.
std::vector<Shot>& registered() {
    static std::vector<Shot> shots;
    return shots;
}

}  // namespace

std::vector<Shot> ShotRegistry::all() {
    std::vector<Shot> shots = registered();
    std::sort(shots.begin(), shots.end(), [](const Shot& a, const Shot& b) { return a.name() < b.name(); });
    return shots;
}

void ShotRegistry::add(Shot shot) {
    registered().push_back(std::move(shot));
}

ShotRegistrar::ShotRegistrar(const char* area, const char* page, const char* state, QSize size,
                             std::function<QWidget*()> build) {
    ShotRegistry::add(
        {QString::fromUtf8(area), QString::fromUtf8(page), QString::fromUtf8(state), size, std::move(build)});
}

WindowShotRegistrar::WindowShotRegistrar(const char* area, const char* page, const char* state, QSize size,
                                         std::function<QWidget*()> build) {
    ShotRegistry::add(
        {QString::fromUtf8(area), QString::fromUtf8(page), QString::fromUtf8(state), size, std::move(build), true});
}

}  // namespace korvane::shots
