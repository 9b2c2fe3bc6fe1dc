#pragma once

// The one key of the pages' removal commands ("Add to Cleanup List" on Find, "Move to
// Trash…" on the Cleanup List): Ctrl+Delete, as the Delete key is what file managers
// here use for removing, so both pages answer the same key.

#include <QKeySequence>

namespace korvane {

inline QKeySequence deleteCommandKey() {
    return QKeySequence(Qt::CTRL | Qt::Key_Delete);
}

}  // namespace korvane
