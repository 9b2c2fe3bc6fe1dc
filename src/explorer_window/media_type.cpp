/*
 * Tells pictures and movies apart by the type registered for the file name's extension alone,
 * without reading the file.
 */
#include "explorer_window/media_type.h"

#include <QMimeDatabase>

namespace korvane {

bool isMediaFile(const QString& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const QString name = type.name();
    return name.startsWith(QLatin1String("image/")) || name.startsWith(QLatin1String("video/"));
}

}  // namespace korvane
