#pragma once

// The fixed colour of each file kind: the Overview's storage bar and legend draw with it,
// and the space map colours by kind with the same table.

#include <QColor>

#include "index/file_kind.h"

namespace korvane {

QColor fileKindColor(FileKind kind);

}  // namespace korvane
