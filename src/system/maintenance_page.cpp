/*
 * Lays out the Maintenance page: a scrolling column holding an intro and a grid with one tile per
 * task of the model, and re-flows the grid whenever the scroll viewport is resized. A press on a
 * tile goes through press, which opens the task's confirmation first if it has one, then passes
 * the task to the model. The model's runningChanged refreshes every tile's running state, while
 * resultChanged refreshes only the tile whose id matches.
 */
#include "system/maintenance_page.h"

#include <QEvent>
#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "system/maintenance_model.h"
#include "system/maintenance_tile_view.h"
#include "system/page_column_view.h"
#include "ui/page_intro.h"
#include "ui/type_scale.h"

namespace korvane {

// The model is made before the page exists and is parented once the page is built, so it is
// deleted with the page; with the other constructor, the caller keeps the model alive.
MaintenancePage::MaintenancePage(QWidget* parent) : MaintenancePage(*new MaintenanceModel, parent) {
    model_.setParent(this);
}

MaintenancePage::MaintenancePage(MaintenanceModel& model, QWidget* parent)
    : QWidget(parent), model_(model), grid_(new QGridLayout) {
    setObjectName(QStringLiteral("maintenancePage"));
    PageColumnView* scroll = PageColumnView::fill(this, 14);
    viewport_ = scroll->viewport();
    // Viewport resizes come back through eventFilter, which re-flows the tiles.
    viewport_->installEventFilter(this);

    auto* intro = new PageIntro(QStringLiteral(
        "Small fixes for common desktop annoyances. None of them delete your files. Tasks with a lock ask for your "
        "password in your desktop's own window; Korvane never sees it."));
    intro->setObjectName(QStringLiteral("intro"));
    // Its size policy drops the height-for-width that a wrapped text needs: without it
    // the intro stands as tall as it would be at a quarter of the width.
    QSizePolicy policy = intro->sizePolicy();
    policy.setHeightForWidth(true);
    intro->setSizePolicy(policy);
    scroll->add(intro);
    grid_->setHorizontalSpacing(spacing);
    grid_->setVerticalSpacing(spacing);
    scroll->add(grid_);

    for (const MaintenanceTask& task : model_.tasks()) {
        auto* tile = new MaintenanceTileView(task);
        tile->setResult(model_.result(task.id));
        connect(tile, &MaintenanceTileView::runPressed, this, [this, tile] { press(tile->task()); });
        tiles_.push_back(tile);
    }
    // This width fits exactly one column, since (w + spacing) / (w + spacing) is 1, so the page
    // starts with a single column until the viewport's first resize.
    placeTiles(TypeScale::pixels(minimumColumnWidth));
    connect(&model_, &MaintenanceModel::runningChanged, this, &MaintenancePage::updateRunning);
    connect(&model_, &MaintenanceModel::resultChanged, this, [this](const QString& id) {
        for (MaintenanceTileView* tile : tiles_) {
            if (QString::fromStdString(tile->task().id) == id) tile->setResult(model_.result(tile->task().id));
        }
    });
    // The tiles start idle, but a model that is handed in may already be running a task.
    updateRunning();
}

bool MaintenancePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport_ && event->type() == QEvent::Resize) {
        // Both side margins are taken off, so the grid is measured by the room it really has.
        placeTiles(viewport_->width() - 2 * PageColumnView::margin);
    }
    return QWidget::eventFilter(watched, event);
}

// As many columns of at least 300 points as the width holds, one at the least.
void MaintenancePage::placeTiles(int width) {
    // When the scale gives 300 pixels, a width of 628 makes (642) / 314 = 2 columns and 941 makes
    // 3; a width of 0 still gives 1.
    const int columns = std::max(1, (width + spacing) / (TypeScale::pixels(minimumColumnWidth) + spacing));
    // A resize that keeps the same column count leaves the grid as it is.
    if (columns == columns_) return;
    // Stretch is cleared over the old and the new counts alike, so a column left over from a wider
    // layout keeps no stretch and no empty room.
    for (int column = 0; column < std::max(columns, columns_); ++column) grid_->setColumnStretch(column, 0);
    columns_ = columns;
    for (MaintenanceTileView* tile : tiles_) grid_->removeWidget(tile);
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const int at = static_cast<int>(i);
        // The tiles fill the grid row by row: with 3 columns, tile 4 lands in row 1, column 1.
        grid_->addWidget(tiles_[i], at / columns, at % columns, Qt::AlignTop);
    }
    // Equal stretch makes the columns share the width evenly.
    for (int column = 0; column < columns; ++column) grid_->setColumnStretch(column, 1);
}

void MaintenancePage::press(const MaintenanceTask& task) {
    if (!task.confirmation) {
        model_.run(task);
        return;
    }
    const QString title = QString::fromStdString(task.title);
    // The title serves as the dialog's question and again as a later field; the task is copied
    // into the action, so confirming runs the task as it was pressed.
    confirmation_.open(this, {title + QStringLiteral("?"), QString::fromStdString(*task.confirmation), title, false},
                       [this, task] { model_.run(task); });
}

void MaintenancePage::updateRunning() {
    // Each tile compares the running id with its own: only the running tile swaps its button for a
    // spinner, and every button is disabled while any task runs.
    for (MaintenanceTileView* tile : tiles_) tile->setRunning(model_.running());
}

}  // namespace korvane
