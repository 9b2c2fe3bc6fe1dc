/*
 * Keeps a file list's rows as plain values and serves them to Qt views through display, check and
 * custom roles. setRows compares the new rows with the old ones. A different count or identity
 * resets the model. Rows that keep their identity but change ticks, texts or sizes are reported as
 * one dataChanged range.
 */
#include "explorer_window/file_list_model.h"

#include "ui/plain_tool_tip.h"

namespace korvane {

// A heading keeps its trailing text in detail. It is not checkable and belongs to no group (-1).
FileListRow FileListRow::heading(const QString& title, const QString& trailing) {
    FileListRow row;
    row.kind = Kind::heading;
    row.title = title;
    row.detail = trailing;
    return row;
}

bool FileListRow::sameItem(const FileListRow& other) const {
    // Items are matched by kind, url, path and group only, so a changed title updates the row in
    // place. Headings must also keep their title to count as the same.
    return kind == other.kind && url == other.url && path == other.path && group == other.group &&
           (kind == Kind::item || title == other.title);
}

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

void FileListModel::setRows(std::vector<FileListRow> rows) {
    bool sameShape = rows.size() == rows_.size();
    for (std::size_t i = 0; sameShape && i < rows.size(); ++i) sameShape = rows[i].sameItem(rows_[i]);
    if (!sameShape) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    // The range runs from the first changed row to the last. For example, if rows 2 and 5 of 8
    // differ, one signal covers rows 2 to 5, including the unchanged 3 and 4.
    int first = -1;
    int last = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == rows_[i]) continue;
        if (first < 0) first = static_cast<int>(i);
        last = static_cast<int>(i);
    }
    rows_ = std::move(rows);
    // If every row is equal, first stays -1 and no signal is sent.
    if (first >= 0) emit dataChanged(index(first), index(last));
}

// This is a linear scan, and a heading with the same path never matches.
int FileListModel::rowOf(const QString& path) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].kind == FileListRow::Kind::item && rows_[i].path == path) return static_cast<int>(i);
    }
    return -1;
}

int FileListModel::rowOf(const std::string& url) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].kind == FileListRow::Kind::item && rows_[i].url == url) return static_cast<int>(i);
    }
    return -1;
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // This guards a row past the end as well as an invalid index, because rowAt would otherwise
    // throw std::out_of_range.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const FileListRow& row = rowAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return row.title;
        case Qt::ToolTipRole:
            return row.kind == FileListRow::Kind::item ? plainToolTip(row.path) : QVariant();
        case pathRole:
            return row.path;
        case detailRole:
            return row.detail;
        case bytesRole:
            // An absent size is an invalid QVariant, which keeps it distinct from a size of zero.
            return row.bytes ? QVariant::fromValue<qlonglong>(*row.bytes) : QVariant();
        case checkedRole:
            return row.checked;
        case headingRole:
            return row.kind == FileListRow::Kind::heading;
        case Qt::CheckStateRole:
            // Rows without a tick box report no check state at all, rather than Unchecked.
            if (!row.checkable) return {};
            return row.checked ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
    }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Headings are enabled but never selectable.
    if (rowAt(index.row()).kind == FileListRow::Kind::heading) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace korvane
