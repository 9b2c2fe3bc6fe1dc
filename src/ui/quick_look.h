#pragma once

// A preview of a file without opening an app: the GNOME previewer when the session bus
// has one, Korvane's own preview window otherwise. The path goes over the bus as one
// string, never through a command line.

#include <QString>

namespace korvane::QuickLook {

void show(const QString& path);

}  // namespace korvane::QuickLook
