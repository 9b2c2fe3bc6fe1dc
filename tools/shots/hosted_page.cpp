/*
 * Puts a caller's page where an ExplorerView's own page sat, swapping the old page's toolbar
 * actions for the new page's, in one of three kinds of container.
 */
#include "hosted_page.h"

#include <QAction>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolBar>

#include "explorer_window/explorer_view.h"
#include "ui/view_place.h"

namespace korvane::shots {

ExplorerView* hosting(ExplorerView* view, QWidget* page) {
    QWidget* made = view->page();
    QWidget* holder = made->parentWidget();
    // The new actions go before the last action shown as the search spinner; with none found,
    // insertAction appends them.
    if (auto* toolbar = view->findChild<QToolBar*>(QStringLiteral("toolbar"))) {
        QAction* before = nullptr;
        for (QAction* action : toolbar->actions()) {
            const QWidget* shown = toolbar->widgetForAction(action);
            if (shown && shown->objectName() == QLatin1String("searchSpinner")) before = action;
        }
        for (QAction* action : made->actions()) toolbar->removeAction(action);
        for (QAction* action : page->actions()) toolbar->insertAction(before, action);
    }
    if (auto* stack = qobject_cast<QStackedLayout*>(holder->layout())) {
        stack->addWidget(page);
        stack->setCurrentWidget(page);
    } else if (auto* area = qobject_cast<QScrollArea*>(holder->parentWidget()); area && area->widget() == made) {
        // Taking the old page out first keeps setWidget from destroying it; it is then reparented
        // to the view and hidden.
        area->takeWidget();
        made->setParent(view);
        made->hide();
        area->setWidget(page);
    } else if (holder->layout()) {
        // replaceWidget hands back the old item, which the caller owns; the old page stays a
        // hidden child of its holder.
        delete holder->layout()->replaceWidget(made, page);
        made->hide();
    }
    ViewPlace::followLayout(view);
    return view;
}

}  // namespace korvane::shots
