#pragma once

// The Find page's table: the explorer model's results in three columns (Name, Where,
// Size), sorted by the column the user clicked. Names and folders compare as plain byte
// strings (capitals before small letters); "Where" sorts by the full parent path though
// its cell shows the home folder as "~".

#include <QAbstractTableModel>

#include <string>
#include <vector>

#include "index/folder_size.h"

namespace korvane {

class FindResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, where, size, columnCount_ };
    enum Role { pathRole = Qt::UserRole + 1, isFolderRole };

    explicit FindResultsModel(std::string home, QObject* parent = nullptr);

    void setResults(const std::vector<FolderSize>& results);
    const std::vector<FolderSize>& rows() const { return rows_; }
    const FolderSize& rowAt(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    // The row of a path, or -1.
    int rowOf(const std::string& path) const;
    Column sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    static std::string nameOf(const FolderSize& item);
    static std::string parentPathOf(const FolderSize& item);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void sortRows();

    std::string home_;
    std::vector<FolderSize> rows_;
    Column sortColumn_ = size;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
};

}  // namespace korvane
