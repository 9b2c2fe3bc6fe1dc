#pragma once

// Paints the rows of a FileListModel the way the kit's file rows look (tick box, the
// file's icon at 28, title over detail, size, and the small "Show in Files" arrow at the
// end; headings as group headings) without a widget per row, so a list of ten thousand
// files scrolls as fast as the screen refreshes. A click on the tick box reports
// `toggled`; a click on the arrow reveals the file.

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

namespace korvane {

class FileListModel;

class FileRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FileRowDelegate(const FileListModel* model, QObject* parent = nullptr);

    static constexpr int itemHeight = 48;
    static constexpr int headingHeight = 32;
    static constexpr int sideMargin = 12;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    static QRect checkRect(const QRect& row);
    static QRect revealRect(const QRect& row);
    // The theme icon of a row, looked up once per kind of file (by extension) and folder.
    static QIcon iconFor(const QString& path, bool isFolder);

signals:
    void toggled(int row);

private:
    const FileListModel* model_;
};

}  // namespace korvane
