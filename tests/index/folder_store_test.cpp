/*
 * Checks FolderStore, a tree kept in per-slot arrays with slot 0 as the root. Adding a folder puts
 * it at the head of its parent's child list. Removing one marks its whole subtree dead and pushes
 * the freed slots on a free list, and the next add takes a slot from the end of that list while
 * the name heap only grows. Totals are rebuilt on demand from each live folder's own bytes.
 */
#include "index/folder_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using Folders = std::vector<std::int32_t>;

TEST(FolderStore, StartsWithTheRootAlone) {
    const FolderStore store;
    EXPECT_EQ(store.slotCount(), 1);
    EXPECT_EQ(store.name(0), "");
    EXPECT_EQ(store.parent[0], -1);
    EXPECT_TRUE(store.children(0).empty());
    EXPECT_TRUE(store.alive[0]);
}

TEST(FolderStore, PutsTheNewestChildFirstAndWalksPreOrder) {
    FolderStore store;
    const auto a = store.add("A", 0);
    const auto b = store.add("B", 0);
    const auto a1 = store.add("A1", a);
    EXPECT_EQ(store.children(0), (Folders{b, a}));
    // The walk visits a and its child before b, though the child list holds b first.
    EXPECT_EQ(store.subtree(0), (Folders{0, a, a1, b}));
    EXPECT_EQ(store.subtree(a), (Folders{a, a1}));
}

TEST(FolderStore, FindsChildrenByExactBytes) {
    FolderStore store;
    const auto photos = store.add("Photos", 0);
    // 70,000 bytes is past the 65,535-byte cap, so the stored name is its first 65,535 bytes and
    // only that prefix finds it.
    const std::string longName(70'000, 'n');
    const auto cut = store.add(longName, 0);
    EXPECT_EQ(store.child(0, "Photos"), photos);
    EXPECT_FALSE(store.child(0, "photos").has_value());
    EXPECT_EQ(store.name(cut).size(), 65'535u);
    EXPECT_FALSE(store.child(0, longName).has_value());
    EXPECT_EQ(store.child(0, longName.substr(0, 65'535)), cut);
}

TEST(FolderStore, RemovesSubtreesAndReusesTheLastFreedSlot) {
    FolderStore store;
    const auto keep = store.add("keep", 0);
    const auto gone = store.add("gone", 0);
    const auto middle = store.add("middle", gone);
    const auto deepest = store.add("deepest", middle);
    const std::size_t heapBefore = store.names.size();

    store.remove(gone);
    EXPECT_EQ(store.children(0), (Folders{keep}));
    EXPECT_FALSE(store.alive[static_cast<std::size_t>(gone)]);
    EXPECT_FALSE(store.alive[static_cast<std::size_t>(middle)]);
    EXPECT_FALSE(store.alive[static_cast<std::size_t>(deepest)]);
    // Three slots are freed: gone, middle and deepest.
    EXPECT_EQ(store.free.size(), 3u);

    // The name "new" is three bytes long, which is why the heap grows by exactly 3.
    const auto reused = store.add("new", keep);
    EXPECT_EQ(reused, deepest);                     // the last one freed
    EXPECT_EQ(store.names.size(), heapBefore + 3);  // old names stay, the new one is appended
    EXPECT_EQ(store.name(reused), "new");
    EXPECT_EQ(store.children(keep), (Folders{reused}));

    // The root and a removed folder are ignored.
    const FolderStore before = store;
    store.remove(0);
    store.remove(gone);
    EXPECT_EQ(store.free, before.free);
    EXPECT_EQ(store.children(0), before.children(0));
}

TEST(FolderStore, RemovesAChildFromTheMiddleOfItsList) {
    FolderStore store;
    const auto first = store.add("first", 0);
    const auto second = store.add("second", 0);
    const auto third = store.add("third", 0);
    store.remove(second);
    EXPECT_EQ(store.children(0), (Folders{third, first}));
}

TEST(FolderStore, RecomputesTotalsOfLiveFoldersOnly) {
    FolderStore store;
    const auto parent = store.add("parent", 0);
    const auto five = store.add("five", parent);
    const auto seven = store.add("seven", parent);
    const auto removed = store.add("removed", parent);
    store.own[static_cast<std::size_t>(parent)] = 10;
    store.own[static_cast<std::size_t>(five)] = 5;
    store.own[static_cast<std::size_t>(seven)] = 7;
    store.own[static_cast<std::size_t>(removed)] = 1000;
    store.recomputeTotals();
    // 1022 = 10 + 5 + 7 + 1000: the parent's own bytes plus each child's.
    EXPECT_EQ(store.total[static_cast<std::size_t>(parent)], 1022);

    store.remove(removed);
    store.recomputeTotals();
    // Without the removed child the sum is 10 + 5 + 7 = 22; the root's own bytes are never set
    // here, so its total is the same 22.
    EXPECT_EQ(store.total[static_cast<std::size_t>(parent)], 22);
    EXPECT_EQ(store.total[0], 22);
}

}  // namespace
}  // namespace korvane
