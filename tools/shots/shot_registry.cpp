/*
 * Keeps the shots that registrars add at start-up in one list and hands out sorted copies of it.
 * Each registrar constructor turns its C strings into a Shot and appends it through
 * ShotRegistry::add. all() sorts a copy by name, so the order in which files register does not
 * matter. pictureSize scales a shot's size with the type scale and never shrinks it.
 */
#include "shot_registry.h"

#include <algorithm>

#include "ui/type_scale.h"

namespace korvane::shots {

namespace {

// A function-local list: registrars in other files run before main, in any order.
std::vector<Shot>& registered() {
    static std::vector<Shot> shots;
    return shots;
}

}  // namespace

// std::max keeps the 10-point length whenever the type scale would give fewer pixels.
int grown(int length) {
    return std::max(length, TypeScale::pixels(length));
}

QSize Shot::pictureSize() const {
    // The width always grows, but the height grows only for Growth::both, so a widthOnly shot
    // keeps its registered height.
    return {grown(size.width()), growth == Growth::both ? grown(size.height()) : size.height()};
}

std::vector<Shot> ShotRegistry::all() {
    // This is a copy, so sorting leaves the shared list in registration order.
    std::vector<Shot> shots = registered();
    std::sort(shots.begin(), shots.end(), [](const Shot& a, const Shot& b) { return a.name() < b.name(); });
    return shots;
}

void ShotRegistry::add(Shot shot) {
    registered().push_back(std::move(shot));
}

ShotRegistrar::ShotRegistrar(const char* area, const char* page, const char* state, QSize size,
                             std::function<QWidget*()> build)
    : ShotRegistrar(area, page, state, size, Growth::both, std::move(build)) {}

ShotRegistrar::ShotRegistrar(const char* area, const char* page, const char* state, QSize size, Growth growth,
                             std::function<QWidget*()> build) {
    ShotRegistry::add(
        {QString::fromUtf8(area), QString::fromUtf8(page), QString::fromUtf8(state), size, std::move(build), growth});
}

WindowShotRegistrar::WindowShotRegistrar(const char* area, const char* page, const char* state, QSize size,
                                         std::function<QWidget*()> build) {
    // The trailing true sets opensOnScreen.
    ShotRegistry::add({QString::fromUtf8(area), QString::fromUtf8(page), QString::fromUtf8(state), size,
                       std::move(build), Growth::both, true});
}

}  // namespace korvane::shots
