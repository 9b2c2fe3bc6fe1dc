/*
 * Placer walks the tree depth-first from the root. It splits each folder's interval among its
 * children in proportion to their bytes over the folder's total and recurses into child folders up
 * to `depth`, appending every segment to one list. The public layout hands that list back. Sizes
 * and children come from a Source, or from a DiskIndex wrapped into one.
 */
#include "spacemap/partition_layout.h"

#include <algorithm>

#include "index/disk_index.h"
#include "platform/path_parts.h"

namespace korvane::Partition {

namespace {

// A remainder closes a folder's interval only when more than this is left uncovered.
constexpr double remainderTolerance = 1e-6;

class Placer {
public:
    Placer(const Source& source, int depth, double minFraction, double rootTotal)
        : source_(source), depth_(depth), minFraction_(minFraction), rootTotal_(rootTotal) {}

    void place(const std::string& folder, int level, double start, double span) {
        // Stops past the depth limit and on a zero, negative or NaN span.
        if (level > depth_ || !(span > 0)) return;
        // An unknown size (0) counts as 1, so the division below stays defined.
        const double folderTotal = static_cast<double>(std::max<std::int64_t>(source_.size(folder), 1));
        const std::vector<FolderSize> children = source_.children(folder);
        double position = start;
        std::int64_t smallBytes = 0;
        for (const auto& child : children) {
            const double bytes = static_cast<double>(child.bytes);
            // The share of the root, not of this folder, decides what is too small to see.
            if (bytes / rootTotal_ < minFraction_) {
                smallBytes += child.bytes;
                continue;
            }
            // The share is relative to the parent's span. For example, in a span of 0.5, a child
            // of 200 bytes in a folder of 1000 gets 0.1.
            const double share = span * bytes / folderTotal;
            segments_.push_back(PartitionSegment{child.url, lastPathComponent(child.url), child.bytes, child.isFolder,
                                                 false, level, position, position + share});
            if (child.isFolder) place(child.url, level + 1, position, share);
            position += share;
        }
        // The gap holds the skipped small children and any bytes of the folder that its listed
        // children do not account for.
        const double gap = (start + span) - position;
        if (gap > remainderTolerance) {
            // Converts the gap back to bytes. A gap of 0.05 in a span of 0.5 of a 1000-byte folder
            // gives 100. Taking the larger value with smallBytes keeps the skipped children from
            // being undercounted.
            const auto covered = static_cast<std::int64_t>(gap / span * folderTotal);
            segments_.push_back(PartitionSegment{folder, "smaller items", std::max(covered, smallBytes), false, true,
                                                 level, position, start + span});
        }
    }

    std::vector<PartitionSegment> take() { return std::move(segments_); }

private:
    const Source& source_;
    const int depth_;
    const double minFraction_;
    const double rootTotal_;
    std::vector<PartitionSegment> segments_;
};

}  // namespace

std::vector<PartitionSegment> layout(const Source& source, const std::string& root, int depth, double minFraction) {
    const double rootTotal = static_cast<double>(std::max<std::int64_t>(source.size(root), 1));
    Placer placer(source, depth, minFraction, rootTotal);
    // The root's children fill the whole interval [0, 1] at level 1, and the root gets no segment
    // of its own.
    placer.place(root, 1, 0, 1);
    return placer.take();
}

std::vector<PartitionSegment> layout(const DiskIndex& index, const std::string& root, int depth, double minFraction) {
    // The lambdas capture the index by reference, which holds only for the duration of this call.
    const Source source{[&index](const std::string& path) { return index.size(path); },
                        [&index](const std::string& path) { return index.children(path); }};
    return layout(source, root, depth, minFraction);
}

}  // namespace korvane::Partition
