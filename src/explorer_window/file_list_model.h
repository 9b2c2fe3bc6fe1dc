#pragma once

// The rows of a long file list (old files, duplicate groups, the cleanup list) as an item
// model: section headings and file rows, each a plain value, painted by FileRowDelegate.
// A page rebuilds its rows from the explorer model whenever that publishes; when only
// ticks or texts changed (the same rows in the same order) the view is told which rows
// changed instead of being reset, so its scroll position and current row stay.

#include <QAbstractListModel>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct FileListRow {
    enum class Kind { heading, item };
    Kind kind = Kind::item;
    QString title;
    // An item's detail line, or a heading's trailing text.
    QString detail;
    std::optional<std::int64_t> bytes;
    // The path as shown and handed to the desktop, and the item's own path: a file name
    // need not be UTF-8, so what is acted on is always `url`, never the text.
    QString path;
    std::string url;
    bool isFolder = false;
    bool checkable = false;
    bool checked = false;
    // Which group of the page's list the row belongs to (a duplicate group), or -1.
    int group = -1;

    static FileListRow heading(const QString& title, const QString& trailing = {});
    // A row's identity across rebuilds.
    bool sameItem(const FileListRow& other) const;
    bool operator==(const FileListRow&) const = default;
};

class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { pathRole = Qt::UserRole + 1, detailRole, bytesRole, checkedRole, headingRole };

    explicit FileListModel(QObject* parent = nullptr);

    void setRows(std::vector<FileListRow> rows);
    const std::vector<FileListRow>& rows() const { return rows_; }
    const FileListRow& rowAt(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    // The first item row with that path, or -1.
    int rowOf(const QString& path) const;
    int rowOf(const std::string& url) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<FileListRow> rows_;
};

}  // namespace korvane
