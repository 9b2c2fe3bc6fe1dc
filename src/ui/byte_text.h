#pragma once

// Sizes and counts as the pages show them: ByteFormat's long text and counted nouns as
// QStrings.

#include <QString>

#include <cstdint>

#include "cleanup/byte_format.h"
#include "cleanup/counted.h"

namespace korvane {

inline QString sizeText(std::int64_t bytes) {
    return QString::fromStdString(ByteFormat::longText(bytes));
}

// "1 item", "3 items": see cleanup/counted.h.
inline QString countedText(std::int64_t count, const char* singular, const char* plural = "") {
    return QString::fromStdString(counted(count, singular, plural));
}

}  // namespace korvane
