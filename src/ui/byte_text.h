#pragma once

// Sizes as the pages show them: ByteFormat's long text as a QString.

#include <QString>

#include <cstdint>

#include "cleanup/byte_format.h"

namespace korvane {

inline QString sizeText(std::int64_t bytes) {
    return QString::fromStdString(ByteFormat::longText(bytes));
}

}  // namespace korvane
