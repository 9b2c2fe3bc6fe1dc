/*
 * Holds the list mode's rows and exposes each item's fields through custom roles. The selection is
 * kept as a url rather than a row, so setItems leaves it in place and it marks whichever new row
 * has that url.
 */
#include "spacemap/space_list_model.h"

#include "cleanup/byte_format.h"
#include "platform/path_parts.h"
#include "ui/plain_tool_tip.h"

namespace korvane {

SpaceListModel::SpaceListModel(QObject* parent) : QAbstractListModel(parent) {}

void SpaceListModel::setItems(const std::vector<FolderSize>& items, std::int64_t mapSize) {
    // Equal items and size skip the model reset, so refreshes that change nothing do not rebuild
    // the view's rows.
    if (items == items_ && mapSize == mapSize_) return;
    beginResetModel();
    items_ = items;
    mapSize_ = mapSize;
    endResetModel();
}

void SpaceListModel::setSelected(const std::optional<std::string>& url) {
    if (url == selected_) return;
    selected_ = url;
    // The selection can move between any two rows, so every row is marked changed, for
    // selectedRole only. With no rows there is nothing to signal.
    if (!items_.empty()) emit dataChanged(index(0), index(rowCount() - 1), {selectedRole});
}

int SpaceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant SpaceListModel::data(const QModelIndex& index, int role) const {
    // A row outside the item range gives an empty value for every role.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const FolderSize& item = items_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QString::fromStdString(lastPathComponent(item.url));
        case Qt::ToolTipRole:
            return plainToolTip(QString::fromStdString(item.url));
        case bytesRole:
            return QVariant::fromValue<qint64>(item.bytes);
        case isFolderRole:
            return item.isFolder;
        case pathRole:
            return QString::fromStdString(item.url);
        case selectedRole:
            return selected_ && *selected_ == item.url;
        default:
            return {};
    }
}

}  // namespace korvane
