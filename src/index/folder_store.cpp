/*
 * Keeps the folder tree as parallel per-slot arrays over one name heap. add reuses a freed slot or
 * grows every array by one, resets all fields and links the slot at the head of its parent's child
 * chain. remove unlinks a folder and frees its subtree. The other methods walk the same chains,
 * and recomputeTotals relies on subtree's pre-order to sum bytes upward.
 */
#include "index/folder_store.h"

#include "index/byte_sum.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace korvane {

// Adding the root last, into the empty store, makes it slot 0 with parent -1 and an empty name.
FolderStore::FolderStore(std::size_t folders) {
    nameStart.reserve(folders);
    nameLength.reserve(folders);
    parent.reserve(folders);
    firstChild.reserve(folders);
    nextSibling.reserve(folders);
    own.reserve(folders);
    total.reserve(folders);
    rowStart.reserve(folders);
    rowCount.reserve(folders);
    alive.reserve(folders);
    add("", -1);
}

std::int32_t FolderStore::add(std::string_view name, std::int32_t parentFolder) {
    // The 16-bit nameLength cannot hold more, so a 70,000-byte name keeps its first 65,535 bytes.
    const std::string_view bytes = name.substr(0, maxNameLength);
    // Checked before appending, so the start offset recorded below fits in 32 bits.
    if (names.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("folder name heap is full");
    }
    const auto start = static_cast<std::uint32_t>(names.size());
    std::int32_t slot;
    // A reused slot still holds its old folder's values; every field is overwritten below, so no
    // stale link, size or row range survives.
    if (!free.empty()) {
        slot = free.back();
        free.pop_back();
    } else {
        if (parent.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            throw std::length_error("folder store is full");
        }
        slot = static_cast<std::int32_t>(parent.size());
        nameStart.push_back(0);
        nameLength.push_back(0);
        parent.push_back(-1);
        firstChild.push_back(-1);
        nextSibling.push_back(-1);
        own.push_back(0);
        total.push_back(0);
        rowStart.push_back(0);
        rowCount.push_back(0);
        alive.push_back(true);
    }
    names.insert(names.end(), bytes.begin(), bytes.end());
    const auto f = static_cast<std::size_t>(slot);
    nameStart[f] = start;
    nameLength[f] = static_cast<std::uint16_t>(bytes.size());
    parent[f] = parentFolder;
    firstChild[f] = -1;
    nextSibling[f] = -1;
    own[f] = 0;
    total[f] = 0;
    rowStart[f] = 0;
    rowCount[f] = 0;
    alive[f] = true;
    // Inserting at the head of the chain takes constant time whatever the number of siblings.
    if (parentFolder != -1) {
        const auto p = static_cast<std::size_t>(parentFolder);
        nextSibling[f] = firstChild[p];
        firstChild[p] = slot;
    }
    return slot;
}

std::string_view FolderStore::name(std::int32_t folder) const {
    const auto f = static_cast<std::size_t>(folder);
    return {reinterpret_cast<const char*>(names.data()) + nameStart[f], nameLength[f]};
}

std::vector<std::int32_t> FolderStore::children(std::int32_t folder) const {
    std::vector<std::int32_t> result;
    for (std::int32_t c = firstChild[static_cast<std::size_t>(folder)]; c != -1;
         c = nextSibling[static_cast<std::size_t>(c)]) {
        result.push_back(c);
    }
    return result;
}

std::optional<std::int32_t> FolderStore::child(std::int32_t folder, std::string_view named) const {
    for (std::int32_t c = firstChild[static_cast<std::size_t>(folder)]; c != -1;
         c = nextSibling[static_cast<std::size_t>(c)]) {
        const auto f = static_cast<std::size_t>(c);
        // The length test runs first, so memcmp never reads past a shorter stored name; an empty
        // name matches only a zero-length stored name, without calling memcmp.
        if (nameLength[f] == named.size() &&
            (named.empty() || std::memcmp(names.data() + nameStart[f], named.data(), named.size()) == 0)) {
            return c;
        }
    }
    return std::nullopt;
}

void FolderStore::remove(std::int32_t folder) {
    // A negative folder is ignored too; skipping removed slots keeps their subtree from being
    // pushed onto free twice.
    if (folder <= 0 || !alive[static_cast<std::size_t>(folder)]) return;
    const auto f = static_cast<std::size_t>(folder);
    if (const std::int32_t p = parent[f]; p != -1) {
        const auto pi = static_cast<std::size_t>(p);
        if (firstChild[pi] == folder) {
            firstChild[pi] = nextSibling[f];
        } else {
            for (std::int32_t c = firstChild[pi]; c != -1; c = nextSibling[static_cast<std::size_t>(c)]) {
                if (nextSibling[static_cast<std::size_t>(c)] == folder) {
                    nextSibling[static_cast<std::size_t>(c)] = nextSibling[f];
                    break;
                }
            }
        }
    }
    // subtree is read while the links are intact; the freed slots keep their old parent and
    // nextSibling until add overwrites them.
    for (const std::int32_t x : subtree(folder)) {
        const auto xi = static_cast<std::size_t>(x);
        alive[xi] = false;
        firstChild[xi] = -1;
        rowCount[xi] = 0;
        free.push_back(x);
    }
}

std::vector<std::int32_t> FolderStore::subtree(std::int32_t folder) const {
    std::vector<std::int32_t> result;
    // An explicit stack keeps deep trees from growing the call stack; children are pushed newest
    // first, so the oldest child is visited first.
    std::vector<std::int32_t> stack{folder};
    while (!stack.empty()) {
        const std::int32_t x = stack.back();
        stack.pop_back();
        result.push_back(x);
        for (std::int32_t c = firstChild[static_cast<std::size_t>(x)]; c != -1;
             c = nextSibling[static_cast<std::size_t>(c)]) {
            stack.push_back(c);
        }
    }
    return result;
}

void FolderStore::recomputeTotals() {
    // In reverse pre-order every folder comes after all the folders below it.
    const std::vector<std::int32_t> order = subtree(0);
    for (const std::int32_t x : order) total[static_cast<std::size_t>(x)] = own[static_cast<std::size_t>(x)];
    // Walking backwards reaches each folder only after its whole subtree, so its total is final
    // when addBytes adds it to its parent's.
    for (auto x = order.rbegin(); x != order.rend(); ++x) {
        if (*x != 0) {
            std::int64_t& above = total[static_cast<std::size_t>(parent[static_cast<std::size_t>(*x)])];
            above = addBytes(above, total[static_cast<std::size_t>(*x)]);
        }
    }
}

}  // namespace korvane
