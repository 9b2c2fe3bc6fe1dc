#pragma once

// A preview of a file without opening an app: the GNOME previewer when the session bus
// has one, Korvane's own preview window otherwise. The path goes over the bus as one
// string, never through a command line.

#include <QString>

#include <string>

namespace korvane::QuickLook {

void show(const QString& path);
// The same for a path held as the file system's bytes.
void show(const std::string& path);

}  // namespace korvane::QuickLook
