#include "ui/block_column.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/block_column_layout.h"

namespace korvane {

namespace {

// A block holds at most this many widgets; one more in the middle of a full block splits
// it in two. Small enough that laying out a block stays cheap, large enough that the
// column of blocks stays short.
constexpr std::size_t mostPerBlock = 64;

// A turn's share of hiding, showing or deleting blocks lasts about this long.
constexpr qint64 pacingMilliseconds = 10;

// Gives the widget another parent in the same window, keeping it shown and focused as it
// was (a new parent hides it, and may take the focus from it).
void reparent(QWidget* widget, QWidget* parent) {
    if (widget->parentWidget() == parent) return;
    QWidget* focus = widget->window()->focusWidget();
    const bool focused = focus && (focus == widget || widget->isAncestorOf(focus));
    const bool shown = !widget->isHidden();
    widget->setParent(parent);
    if (shown) widget->show();
    if (focused && widget->window()->focusWidget() != focus) focus->setFocus(Qt::OtherFocusReason);
}

}  // namespace

BlockColumn::BlockColumn(QWidget* parent) : QWidget(parent), blocks_(new BlockColumnLayout(this)) {
    pacing_.setSingleShot(true);
    pacing_.setInterval(0);
    connect(&pacing_, &QTimer::timeout, this, &BlockColumn::pace);
}

void BlockColumn::dismantle() {
    dismantling_ = true;
    // Out of the window in one step, which costs no more than a walk along its Tab chain;
    // hidden, nothing in it takes events any more.
    if (parentWidget()) setParent(nullptr);
    hide();
    pacing_.start();
}

bool BlockColumn::isWaking() const {
    return isVisible() && std::any_of(column_.begin(), column_.end(), [](const Block& block) { return block.resting; });
}

void BlockColumn::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) pacing_.start();
}

void BlockColumn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) pacing_.start();
}

void BlockColumn::pace() {
    QElapsedTimer clock;
    clock.start();
    const auto over = [&clock] { return clock.elapsed() >= pacingMilliseconds; };
    if (dismantling_) {
        // The blocks, then what was taken out of them and not yet deleted.
        QWidget* child = nullptr;
        while (!over()) {
            if (!column_.empty()) {
                delete column_.back().widget;
                column_.pop_back();
            } else if ((child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))) {
                delete child;
            } else {
                deleteLater();
                return;
            }
        }
        pacing_.start();
        return;
    }
    bool left = false;
    if (!isVisible()) {
        QWidget* focus = window()->focusWidget();
        for (Block& block : column_) {
            if (block.resting || (focus && block.widget->isAncestorOf(focus))) continue;
            if (over()) {
                left = true;
                break;
            }
            block.resting = true;
            block.widget->hide();
        }
    } else {
        // Those in sight first, then the rest from the top.
        const QRect seen = visibleRegion().boundingRect();
        for (const bool inSight : {true, false}) {
            for (Block& block : column_) {
                if (!block.resting || (inSight && !block.widget->geometry().intersects(seen))) continue;
                if (!inSight && over()) {
                    left = true;
                    break;
                }
                block.resting = false;
                block.widget->show();
            }
        }
        if (!left) emit woken();
    }
    if (left) pacing_.start();
}

void BlockColumn::setSpacing(int spacing) {
    blocks_->setSpacing(spacing);
    for (const Block& block : column_) block.layout->setSpacing(spacing);
}

QWidget* BlockColumn::widgetAt(int index) const {
    if (index < 0 || index >= count_) return nullptr;
    const auto [block, at] = locate(index);
    return column_[block].widgets[static_cast<std::size_t>(at)];
}

std::pair<std::size_t, int> BlockColumn::locate(int index) const {
    int start = 0;
    for (std::size_t b = 0; b < column_.size(); ++b) {
        const int size = static_cast<int>(column_[b].widgets.size());
        if (index < start + size) return {b, index - start};
        start += size;
    }
    return {column_.size() - 1, static_cast<int>(column_.back().widgets.size())};
}

std::size_t BlockColumn::addBlock(std::size_t at) {
    Block block;
    block.widget = new QWidget(this);
    block.layout = new QVBoxLayout(block.widget);
    block.layout->setContentsMargins(0, 0, 0, 0);
    block.layout->setSpacing(blocks_->spacing());
    blocks_->insertBlock(static_cast<int>(at), block.widget);
    column_.insert(column_.begin() + static_cast<std::ptrdiff_t>(at), block);
    touch(column_[at]);
    if (isVisible()) block.widget->show();
    return at;
}

void BlockColumn::removeBlock(std::size_t at) {
    QWidget* widget = column_[at].widget;
    column_.erase(column_.begin() + static_cast<std::ptrdiff_t>(at));
    blocks_->removeWidget(widget);
    // Empty by now: whatever it held was taken out of it or moved to another block.
    delete widget;
}

void BlockColumn::dropEmptyBlocks() {
    QWidget* focus = window()->focusWidget();
    for (std::size_t at = column_.size(); at-- > 0;) {
        const QWidget* block = column_[at].widget;
        // One that holds the keyboard focus for a widget that went stays, empty, until the
        // focus has gone on.
        if (column_[at].widgets.empty() && !(focus && (focus == block || block->isAncestorOf(focus)))) removeBlock(at);
    }
}

void BlockColumn::split(std::size_t at) {
    const std::size_t next = addBlock(at + 1);
    Block& full = column_[at];
    Block& half = column_[next];
    touch(full);
    const std::size_t keep = full.widgets.size() / 2;
    for (std::size_t i = keep; i < full.widgets.size(); ++i) {
        QWidget* widget = full.widgets[i];
        full.layout->removeWidget(widget);
        reparent(widget, half.widget);
        half.layout->addWidget(widget);
        half.widgets.push_back(widget);
    }
    full.widgets.resize(keep);
}

void BlockColumn::touch(Block& block) {
    block.changed = true;
    if (held_) block.layout->setEnabled(false);
}

void BlockColumn::insertWidget(int index, QWidget* widget) {
    index = std::clamp(index, 0, count_);
    if (column_.empty()) addBlock(0);
    auto [b, at] = locate(index);
    if (column_[b].widgets.size() >= mostPerBlock) {
        if (static_cast<std::size_t>(at) == column_[b].widgets.size()) {
            // At the end of a full block: the start of the next one, or a new one.
            if (b + 1 >= column_.size() || column_[b + 1].widgets.size() >= mostPerBlock) addBlock(b + 1);
            ++b;
            at = 0;
        } else {
            split(b);
            const int kept = static_cast<int>(column_[b].widgets.size());
            if (at > kept) {
                at -= kept;
                ++b;
            }
        }
    }
    Block& block = column_[b];
    touch(block);
    reparent(widget, block.widget);
    block.widgets.insert(block.widgets.begin() + at, widget);
    block.layout->insertWidget(at, widget);
    if (isVisible()) widget->show();
    ++count_;
}

QWidget* BlockColumn::detach(int index) {
    const auto [b, at] = locate(index);
    Block& block = column_[b];
    touch(block);
    QWidget* widget = block.widgets[static_cast<std::size_t>(at)];
    block.widgets.erase(block.widgets.begin() + at);
    block.layout->removeWidget(widget);
    --count_;
    return widget;
}

QWidget* BlockColumn::takeWidget(int index) {
    if (index < 0 || index >= count_) return nullptr;
    QWidget* widget = detach(index);
    widget->hide();
    // Out of the block, so that the block can go once empty; still in this window, which
    // is cheap to move within, and in the Tab chain where it stood. Hidden by hand first,
    // it stays hidden whenever the column is shown.
    widget->setParent(this);
    dropEmptyBlocks();
    if (!held_) layOut();
    return widget;
}

void BlockColumn::moveWidget(int from, int to) {
    if (from == to || from < 0 || from >= count_) return;
    insertWidget(to, detach(from));
    dropEmptyBlocks();
}

void BlockColumn::holdLayout(bool held) {
    if (held == held_) return;
    held_ = held;
    enableLayouts(!held);
    if (!held) layOut();
}

void BlockColumn::enableLayouts(bool enabled) {
    // Every block: a widget of one that changes in place (shows or hides a part) would lay
    // out its block at once too.
    blocks_->setEnabled(enabled);
    for (const Block& block : column_) block.layout->setEnabled(enabled);
}

void BlockColumn::layOut() {
    dropEmptyBlocks();
    if (held_) enableLayouts(true);
    // The blocks in their places first, then laid out inside at the sizes they took: a
    // block whose size stayed the same lays out what changed in it.
    blocks_->invalidate();
    blocks_->activate();
    for (Block& block : column_) {
        if (!block.changed) continue;
        block.layout->activate();
        block.changed = false;
    }
    if (held_) enableLayouts(false);
}

}  // namespace korvane
