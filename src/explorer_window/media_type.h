#pragma once

// Whether a file is a picture or a movie by its name, as the Compress page takes them:
// the desktop's type of its extension is an image or a video type.

#include <QString>

namespace korvane {

bool isMediaFile(const QString& path);

}  // namespace korvane
