/*
 * Holds a copy of the explorer's results as table rows and serves them in three columns, always
 * kept sorted by the chosen column and order. setResults replaces and sorts the rows inside one
 * model reset. sort re-sorts in place and moves every persistent index to the row that now holds
 * the same path, so the view's current row and selection follow their file. Cells derive the name
 * and the parent folder from the text around the url's last slash, and the parent is shown with
 * the home folder shortened. The first sort is by size, largest first.
 */
#include "explorer_window/find_results_model.h"

#include <algorithm>
#include <unordered_map>

#include "cleanup/byte_format.h"
#include "cleanup/path_display.h"
#include "ui/plain_tool_tip.h"

namespace korvane {

FindResultsModel::FindResultsModel(std::string home, QObject* parent)
    : QAbstractTableModel(parent), home_(std::move(home)) {}

// Takes everything after the last '/', or the whole url when it has none: "/a/b.txt" gives
// "b.txt".
std::string FindResultsModel::nameOf(const FolderSize& item) {
    const auto slash = item.url.find_last_of('/');
    return slash == std::string::npos ? item.url : item.url.substr(slash + 1);
}

// "/a/b.txt" gives "/a"; "/b" has its slash at 0 and gives "/"; "b" has no slash and gives an
// empty string.
std::string FindResultsModel::parentPathOf(const FolderSize& item) {
    const auto slash = item.url.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : item.url.substr(0, slash);
}

// Sorting before endResetModel means the view never sees the rows unsorted. A reset drops
// persistent indexes, so a caller that wants the highlight back has to find its row again by path.
void FindResultsModel::setResults(const std::vector<FolderSize>& results) {
    beginResetModel();
    rows_ = results;
    sortRows();
    endResetModel();
}

// Linear scan, so with duplicate urls the first row wins.
int FindResultsModel::rowOf(const std::string& path) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].url == path) return static_cast<int>(i);
    }
    return -1;
}

int FindResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FindResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant FindResultsModel::data(const QModelIndex& index, int role) const {
    // Guards against an index left over from before a reset that shrank the rows.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const FolderSize& item = rowAt(index.row());
    if (role == pathRole) return QString::fromStdString(item.url);
    if (role == isFolderRole) return item.isFolder;
    if (role == Qt::ToolTipRole) return plainToolTip(QString::fromStdString(item.url));
    // Accessible text is the same as the shown text, so screen readers read each cell as it
    // appears.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    switch (index.column()) {
        case name:
            return QString::fromStdString(nameOf(item));
        case where:
            return QString::fromStdString(PathDisplay::tilde(parentPathOf(item), home_));
        case size:
            return QString::fromStdString(ByteFormat::longText(item.bytes));
        default:
            return {};
    }
}

QVariant FindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case name:
            return tr("Name");
        case where:
            return tr("Where");
        case size:
            return tr("Size");
        default:
            return {};
    }
}

void FindResultsModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount_) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The view's current row and selection are persistent indexes: they move with their
    // item, so the highlight and the commands on it keep naming the same file.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) {
        // Paths are recorded before sorting so each old index can be matched to its file's new
        // row. An index past the end records an empty path.
        paths.push_back(index.row() < rowCount() ? rowAt(index.row()).url : std::string());
    }
    sortColumn_ = static_cast<Column>(column);
    sortOrder_ = order;
    sortRows();
    std::unordered_map<std::string, int> rowOfPath;
    rowOfPath.reserve(rows_.size());
    // emplace keeps the first row when two rows share a path.
    for (std::size_t i = 0; i < rows_.size(); ++i) rowOfPath.emplace(rows_[i].url, static_cast<int>(i));
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto found = rowOfPath.find(paths[static_cast<std::size_t>(i)]);
        // A path no longer present maps to an invalid index, which drops that persistent index.
        // The column is kept as it was.
        after.append(found == rowOfPath.end() ? QModelIndex() : index(found->second, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// stable_sort keeps tied rows in their previous order. Descending order swaps the arguments rather
// than negating the result, so ties still compare false and stay stable: sizes 5, 5, 9 sorted
// descending give 9, then both 5s in their earlier order.
void FindResultsModel::sortRows() {
    const bool ascending = sortOrder_ == Qt::AscendingOrder;
    auto compare = [this](const FolderSize& a, const FolderSize& b) {
        switch (sortColumn_) {
            case name:
                return nameOf(a) < nameOf(b);
            case where:
                // Compares the full parent path, not the shortened text the cell shows.
                return parentPathOf(a) < parentPathOf(b);
            default:
                return a.bytes < b.bytes;
        }
    };
    std::stable_sort(rows_.begin(), rows_.end(), [&](const FolderSize& a, const FolderSize& b) {
        return ascending ? compare(a, b) : compare(b, a);
    });
}

}  // namespace korvane
