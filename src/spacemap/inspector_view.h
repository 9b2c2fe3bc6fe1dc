#pragma once

// The side panel of the space map: the selected item (or the map folder when nothing is
// selected) with its icon, name, size and share of its parent folder, what the index
// knows of it (size on disk, block overhead or compression savings, contents, newest
// change) and its creation date, its largest items when it is a folder, and the actions
// Add to Cleanup List, Show in Files and Open.
//
// The details come from the index, and the creation date and whether the file system
// compresses the item from the file system, in a background task whenever the item or
// the index changes. Each load carries a
// generation: a late answer for an item the user has moved on from is dropped, so the
// panel never shows one item's figures under another's name.

#include <QScrollArea>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "index/folder_size.h"
#include "index/item_details.h"
#include "platform/date.h"

namespace korvane {

class ExplorerModel;

class InspectorView : public QScrollArea {
    Q_OBJECT
public:
    explicit InspectorView(ExplorerModel& model, QWidget* parent = nullptr);

    void setItem(const std::optional<FolderSize>& item);
    const std::optional<FolderSize>& item() const { return item_; }
    const std::optional<ItemDetails>& details() const { return details_; }
    const std::optional<Date>& created() const { return created_; }
    // The size the panel states: the details' when loaded, else the item's own bytes.
    std::int64_t shownSize() const;

    // In points of the type scale (TypeScale::pixels).
    static constexpr int minimumWidth = 250;
    static constexpr int idealWidth = 290;
    static constexpr int maximumWidth = 380;

    QSize sizeHint() const override;

signals:
    void openRequested(const korvane::FolderSize& item);
    // A load finished and its answer was applied (tests wait for it).
    void detailsApplied();

private:
    void load();
    void rebuild();
    QWidget* header(const FolderSize& item);
    QWidget* information(const FolderSize& item);
    QWidget* largest(const FolderSize& item);
    QWidget* actions(const FolderSize& item);

    ExplorerModel& model_;
    std::optional<FolderSize> item_;
    std::optional<ItemDetails> details_;
    std::optional<Date> created_;
    bool compressing_ = false;  // the item's file system stores it compressed
    std::string loadKey_;
    std::uint64_t generation_ = 0;
};

}  // namespace korvane
