/*
 * Maps each file kind to its fixed colour from the kit's palette. Each listed kind gets its own
 * hue, and the rest fall to the plain file colour.
 */
#include "explorer_window/file_kind_color.h"

#include "ui/colors.h"

namespace korvane {

QColor fileKindColor(FileKind kind) {
    switch (kind) {
        case FileKind::developer:
            return Colors::hue(2);
        case FileKind::images:
            return Colors::hue(3);
        case FileKind::video:
            return Colors::hue(7);
        case FileKind::audio:
            return Colors::hue(5);
        case FileKind::documents:
            return Colors::hue(0);
        case FileKind::archives:
            return Colors::hue(10);
        case FileKind::apps:
            return Colors::hue(8);
        case FileKind::cachesLogs:
            return Colors::hue(6);
        case FileKind::other:
            break;
    }
    // The other kind, and any value the switch does not list, breaks out here to the plain file
    // colour.
    return Colors::file();
}

}  // namespace korvane
