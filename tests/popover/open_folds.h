#pragma once

// The test caches are small, so their rows sit in the clean list's folds ("N small
// items"): a test that walks every row opens them all first, as a user would, by clicks.

#include <QAbstractButton>
#include <QTest>

#include <functional>

#include "popover/clean_list.h"
#include "popover/clean_tab.h"
#include "popover/popover_view.h"

namespace korvane::test {

// `settle` lets the list rebuild after each click.
inline void openEveryFold(PopoverView& view, const std::function<void()>& settle) {
    for (int round = 0; round < 8; ++round) {
        CleanList* list = view.cleanTab()->cleanList();
        QAbstractButton* closed = nullptr;
        for (auto* fold : list->findChildren<QAbstractButton*>(QStringLiteral("smallItems"))) {
            if (!list->expandedSmall().contains(fold->property("foldKey").toString())) closed = fold;
        }
        if (!closed) return;
        QTest::mouseClick(closed, Qt::LeftButton);
        settle();
    }
}

}  // namespace korvane::test
