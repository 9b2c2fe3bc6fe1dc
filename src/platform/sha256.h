#pragma once

// SHA-256 of a file's content, read in large sequential chunks so that memory stays
// bounded whatever the file size.

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

struct FileDigest {
    std::string hex;             // 64 lowercase hexadecimal digits
    std::int64_t bytesRead = 0;  // how many bytes went into the digest
};

// The digest of the first `limit` bytes (the whole file when there is no limit). None
// when the item cannot be opened, is not a regular file, or a read fails part way: a
// partial digest must never pass for a whole one.
std::optional<FileDigest> sha256OfFile(const std::string& path, std::optional<std::int64_t> limit = std::nullopt);

// The digest of bytes in memory.
std::string sha256Hex(const void* data, std::size_t size);

}  // namespace korvane
