#pragma once

// The rows of the space map's list mode: every item of the map folder (after the name
// filter, with no cap), each with its share of the whole folder for its size bar, and
// which one is selected. The list view paints them; rows are found by the item's path.

#include <QAbstractListModel>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index/folder_size.h"

namespace korvane {

class SpaceListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { bytesRole = Qt::UserRole + 1, isFolderRole, pathRole, selectedRole };

    explicit SpaceListModel(QObject* parent = nullptr);

    void setItems(const std::vector<FolderSize>& items, std::int64_t mapSize);
    void setSelected(const std::optional<std::string>& url);

    const std::vector<FolderSize>& items() const { return items_; }
    std::int64_t mapSize() const { return mapSize_; }
    const FolderSize& item(int row) const { return items_[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<FolderSize> items_;
    std::int64_t mapSize_ = 0;
    std::optional<std::string> selected_;
};

}  // namespace korvane
