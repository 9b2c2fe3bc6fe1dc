/*
 * Holds the icon as SVG text and installs it under the user's XDG data folder. install works out
 * the target with installedPath and leaves a file that already holds exactly the picture alone.
 * Otherwise it creates the folders above it and hands the write to writeFileAtomically, so a
 * failure comes back as a sentence and success as nothing.
 */
#include "platform/app_icon.h"

#include <filesystem>
#include <system_error>

#include "platform/data_folder.h"
#include "platform/path_parts.h"
#include "platform/small_file.h"
#include "platform/xdg.h"

namespace korvane::AppIcon {

namespace {

// A rounded blue square holding a gauge three quarters full: the disk and how much of it
// is taken.
constexpr std::string_view picture =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 0 128 128\">\n"
    "  <defs>\n"
    "    <linearGradient id=\"face\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
    "      <stop offset=\"0\" stop-color=\"#3d9cff\"/>\n"
    "      <stop offset=\"1\" stop-color=\"#0a64d0\"/>\n"
    "    </linearGradient>\n"
    "  </defs>\n"
    "  <rect x=\"8\" y=\"8\" width=\"112\" height=\"112\" rx=\"26\" fill=\"url(#face)\"/>\n"
    "  <circle cx=\"64\" cy=\"64\" r=\"34\" fill=\"none\" stroke=\"#ffffff\" stroke-opacity=\"0.35\" "
    "stroke-width=\"14\"/>\n"
    "  <path d=\"M64 30 A34 34 0 1 1 30 64\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"14\" "
    "stroke-linecap=\"round\"/>\n"
    "  <circle cx=\"64\" cy=\"64\" r=\"9\" fill=\"#ffffff\"/>\n"
    "</svg>\n";

}  // namespace

std::string_view svg() {
    return picture;
}

std::string installedPath(const std::string& home) {
    return xdgDataHome(home) + "/icons/hicolor/scalable/apps/" + name + ".svg";
}

std::optional<std::string> install(const std::string& home) {
    const std::string path = installedPath(home);
    if (readSmallFile(path) == picture) return std::nullopt;
    const std::string folder = deletingLastPathComponent(path);
    std::error_code error;
    // The error_code overload reports failure instead of throwing, and a folder that already
    // exists is no error.
    std::filesystem::create_directories(folder, error);
    if (error) return "Couldn't create " + folder + ": " + error.message() + ".";
    // The picture goes through a temporary file and a rename, so a reader never sees half an icon.
    return writeFileAtomically(path, picture);
}

}  // namespace korvane::AppIcon
