#include "explorer_window/file_list_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "explorer_window/file_row_delegate.h"
#include "ui/colors.h"
#include "ui/file_actions.h"
#include "ui/file_commands.h"

namespace korvane {

FileListView::FileListView(QWidget* parent)
    : QListView(parent), model_(new FileListModel(this)), delegate_(new FileRowDelegate(model_, this)) {
    setObjectName(QStringLiteral("fileList"));
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Row heights never depend on their texts, so the layout can be done in batches.
    setLayoutMode(QListView::Batched);
    setBatchSize(2000);
    // New rows (a group gone, an item put back) keep the current row on the same file, so
    // the keys never act on whatever slid into its place.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = currentIndex();
        currentUrl_ = current.isValid() && model_->rowAt(current.row()).kind == FileListRow::Kind::item
                          ? model_->rowAt(current.row()).url
                          : std::string();
        currentHighlighted_ = current.isValid() && selectionModel()->isSelected(current);
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        const int row = currentUrl_.empty() ? -1 : model_->rowOf(currentUrl_);
        if (row < 0) return;
        // A row whose highlight the user took off stays without it.
        selectionModel()->setCurrentIndex(model_->index(row), currentHighlighted_
                                                                  ? QItemSelectionModel::ClearAndSelect
                                                                  : QItemSelectionModel::NoUpdate);
    });
    connect(delegate_, &FileRowDelegate::toggled, this, &FileListView::toggled);
    connect(this, &QWidget::customContextMenuRequested, this, &FileListView::openMenu);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const FileListRow& row = model_->rowAt(index.row());
        if (row.kind == FileListRow::Kind::item) FileCommands::open(row.url);
    });
}

void FileListView::openMenu(const QPoint& at) {
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) return;
    const FileListRow& row = model_->rowAt(index.row());
    if (row.kind != FileListRow::Kind::item) return;
    setCurrentIndex(index);
    QMenu menu(this);
    if (fillMenu) {
        fillMenu(menu, row);
    } else {
        FileActions::addTo(menu, row.url);
    }
    if (!menu.isEmpty()) menu.exec(viewport()->mapToGlobal(at));
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    // Only a highlighted row is acted on: Ctrl+click or Ctrl+Space takes the highlight off
    // and leaves the row current.
    const QModelIndex current = currentIndex();
    const bool onItem = current.isValid() && selectionModel()->isSelected(current) &&
                        model_->rowAt(current.row()).kind == FileListRow::Kind::item;
    // Enter and Delete on the keypad are those keys too.
    if (onItem && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const FileListRow& row = model_->rowAt(current.row());
        switch (event->key()) {
            case Qt::Key_Space:
                if (row.checkable) emit toggled(current.row());
                event->accept();
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                FileCommands::open(row.url);
                event->accept();
                return;
            case Qt::Key_Delete:
            case Qt::Key_Backspace:
                emit removeRequested(current.row());
                event->accept();
                return;
            default:
                break;
        }
    }
    QListView::keyPressEvent(event);
}

void FileListView::paintEvent(QPaintEvent* event) {
    // The list's own ground: the card surface, inset style, rounded to radius 10.
    {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(viewport()->rect()), 10, 10);
        painter.fillPath(shape, Colors::surface(1, palette()));
    }
    QListView::paintEvent(event);
}

}  // namespace korvane
