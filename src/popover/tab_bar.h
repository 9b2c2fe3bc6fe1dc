#pragma once

// The popover's tab bar: one cell per tab in an equal share of the width, on a faint
// rounded track; behind the selected cell one accent highlight that glides to the next
// tab when the selection moves. Each cell is a button (object name "tab" + title) and
// the selected one is checked, so a screen reader hears which tab is open.
//
// From the keyboard the bar is one Tab stop, as Qt's own tab bars are: the ring goes round
// the selected cell, Left and Right select the tab beside it and Home and End the first
// and the last. The cells themselves take no focus.

#include <QWidget>

#include <vector>

#include "popover/popover_tab.h"

class QAbstractButton;
class QVariantAnimation;

namespace korvane {

class TabBar : public QWidget {
    Q_OBJECT
public:
    explicit TabBar(PopoverTab selection = PopoverTab::clean, QWidget* parent = nullptr);

    PopoverTab selection() const { return selection_; }
    // Moves the highlight (gliding while the bar is on screen); emits nothing.
    void setSelection(PopoverTab tab);
    QAbstractButton* button(PopoverTab tab) const;

    // The tab `steps` places after `tab` in the bar's order, round from the last to the
    // first (negative steps go back).
    static PopoverTab cycled(PopoverTab tab, int steps);

signals:
    // A cell was clicked, or a key selected its tab.
    void selected(PopoverTab tab);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Cell;
    QRectF cellRect(PopoverTab tab) const;
    void choose(PopoverTab tab);
    void announceSelection();

    std::vector<Cell*> cells_;
    PopoverTab selection_;
    QVariantAnimation* glide_;
    QRectF highlight_;
};

}  // namespace korvane
