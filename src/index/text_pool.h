#pragma once

// Text kept for the life of its pool in blocks that never move, so a view of it stays
// valid however the containers holding the views grow. Many short strings cost their
// bytes alone: no allocation and no bookkeeping of their own each.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace korvane {

class TextPool {
public:
    TextPool() = default;
    // A moved-from pool is empty and keeps no room in the blocks it gave away.
    TextPool(TextPool&& other) noexcept;
    TextPool& operator=(TextPool&& other) noexcept;

    // A view of a copy of `text` that lives as long as this pool (or the one adopting it).
    std::string_view keep(std::string_view text);
    // Takes over the other pool's blocks; views of them stay valid.
    void adopt(TextPool&& other);

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t blockSize_ = 4096;  // doubles up to 64 KiB: small walks keep small pools
};

}  // namespace korvane
