/*
 * Copies strings into blocks the pool owns and returns views of the copies; keep advances a cursor
 * through the newest block, while adopt and the moves hand blocks over without moving their bytes.
 */
#include "index/text_pool.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace korvane {

TextPool::TextPool(TextPool&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      next_(std::exchange(other.next_, nullptr)),
      left_(std::exchange(other.left_, 0)),
      blockSize_(other.blockSize_) {
    other.blocks_.clear();
}

TextPool& TextPool::operator=(TextPool&& other) noexcept {
    blocks_ = std::move(other.blocks_);
    other.blocks_.clear();
    next_ = std::exchange(other.next_, nullptr);
    left_ = std::exchange(other.left_, 0);
    blockSize_ = other.blockSize_;
    return *this;
}

std::string_view TextPool::keep(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > left_) {
        // A longer text gets a block exactly its size, and the previous block's unused tail is
        // abandoned.
        const std::size_t size = std::max(blockSize_, text.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        next_ = blocks_.back().get();
        left_ = size;
        // Sets the size of the next block: 4096, 8192 and so on, up to 65536 bytes.
        blockSize_ = std::min<std::size_t>(blockSize_ * 2, 64 * 1024);
    }
    std::memcpy(next_, text.data(), text.size());
    const std::string_view kept(next_, text.size());
    next_ += text.size();
    left_ -= text.size();
    return kept;
}

void TextPool::adopt(TextPool&& other) {
    // The cursor stays in this pool's own block, and the adopted blocks are only owned.
    blocks_.insert(blocks_.end(), std::make_move_iterator(other.blocks_.begin()),
                   std::make_move_iterator(other.blocks_.end()));
    other.blocks_.clear();
    other.next_ = nullptr;
    other.left_ = 0;
}

}  // namespace korvane
