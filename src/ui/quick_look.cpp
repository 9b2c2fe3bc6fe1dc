/*
 * Both overloads pass the path unchanged to FileCommands::quickLook, which does the previewing.
 */
#include "ui/quick_look.h"

#include "ui/file_commands.h"

namespace korvane::QuickLook {

void show(const QString& path) {
    FileCommands::quickLook(path);
}

void show(const std::string& path) {
    FileCommands::quickLook(path);
}

}  // namespace korvane::QuickLook
