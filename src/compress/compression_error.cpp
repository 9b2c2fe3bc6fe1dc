#include "compress/compression_error.h"

#include "platform/path_parts.h"

namespace korvane {

CompressionError::CompressionError(Kind kind, std::string payload, const std::string& reason)
    : kind_(kind), payload_(std::move(payload)) {
    switch (kind_) {
        case Kind::unreadable:
            description_ = "Couldn't read " + std::string(lastPathComponent(payload_));
            break;
        case Kind::writeFailed:
            description_ = "Couldn't write " + std::string(lastPathComponent(payload_));
            break;
        case Kind::exportFailed:
            description_ = "Video export failed: " + payload_;
            break;
    }
    if (!reason.empty()) description_ += ": " + reason;
}

}  // namespace korvane
