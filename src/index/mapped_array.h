#pragma once

// A growable array of plain values in memory of its own mapping. Growing moves the
// mapping (mremap) instead of copying the values, so a table that grows to hundreds of
// megabytes never holds its old and new copies at once, and room reserved ahead costs
// nothing until it is written. The file table keeps its rows and names in two of these.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace korvane {

template <typename T>
class MappedArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    MappedArray() = default;
    ~MappedArray() { release(); }
    MappedArray(const MappedArray&) = delete;
    MappedArray& operator=(const MappedArray&) = delete;

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return mappedBytes_ / sizeof(T); }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    // Bytes of memory the values take (whole pages), not the address room reserved.
    std::size_t residentBytes() const { return roundedToPages(size_ * sizeof(T)); }

    void reserve(std::size_t count) {
        if (count > capacity()) remap(roundedToPages(count * sizeof(T)));
    }
    // New values are zero (fresh pages of the mapping).
    void resize(std::size_t count) {
        if (count > capacity()) grow(count);
        if (count < size_) std::memset(static_cast<void*>(data_ + count), 0, (size_ - count) * sizeof(T));
        size_ = count;
    }
    void push_back(const T& value) {
        if (size_ == capacity()) grow(size_ + 1);
        data_[size_++] = value;
    }
    void append(const T* from, std::size_t count) {
        if (count == 0) return;
        if (size_ + count > capacity()) grow(size_ + count);
        std::memcpy(static_cast<void*>(data_ + size_), from, count * sizeof(T));
        size_ += count;
    }
    // Gives back the pages beyond the values.
    void shrinkToFit() {
        const std::size_t needed = roundedToPages(size_ * sizeof(T));
        if (needed == mappedBytes_) return;
        if (needed == 0) return release();
        remap(needed);
    }

private:
    static std::size_t pageSize() {
        static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        return page;
    }
    static std::size_t roundedToPages(std::size_t bytes) {
        const std::size_t page = pageSize();
        return (bytes + page - 1) / page * page;
    }

    void grow(std::size_t atLeast) {
        // Doubling costs only address room: pages are backed when first written.
        remap(roundedToPages(std::max(atLeast, capacity() * 2) * sizeof(T)));
    }

    void remap(std::size_t bytes) {
        void* moved = data_ == nullptr
                          ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                          : ::mremap(data_, mappedBytes_, bytes, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<T*>(moved);
        mappedBytes_ = bytes;
    }

    void release() {
        if (data_ != nullptr) ::munmap(data_, mappedBytes_);
        data_ = nullptr;
        mappedBytes_ = 0;
        size_ = 0;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mappedBytes_ = 0;
};

}  // namespace korvane
