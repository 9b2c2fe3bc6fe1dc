/*
 * Builds the Updates tab from AppsModel's state and rebuilds all of it whenever the updates or the
 * app list change. Before a check, and after a check that found nothing, the tab shows an empty
 * state with one check button. Otherwise it shows a header with the count and Check Again, then a
 * scrolled list with one row per update. Buttons only call the model, and their effect comes back
 * through the model's signals as another rebuild.
 */
#include "apps/updates_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "apps/app_row_view.h"
#include "apps/apps_model.h"
#include "apps/apps_text.h"
#include "ui/empty_state.h"
#include "ui/layout_clear.h"
#include "ui/page_intro.h"
#include "ui/prominent_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

UpdatesView::UpdatesView(AppsModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(10);
    connect(&model_, &AppsModel::updatesChanged, this, &UpdatesView::rebuild);
    // The app list matters too, because each row's icon is looked up among the model's apps by
    // name.
    connect(&model_, &AppsModel::appsChanged, this, &UpdatesView::rebuild);
    // The first call fills the tab before any signal arrives.
    rebuild();
}

void UpdatesView::rebuild() {
    refillLayout(layout_, [&] {
        const bool checked = model_.checkedUpdates();
        const bool checking = model_.isCheckingUpdates();
        // The empty state shows when no check has run, or after a check when no updates were found
        // and no check is running. For example, checked with no updates and not checking shows
        // "Everything's Up to Date". Checked with no updates while a new check runs falls through
        // to the list view, which shows a zero count and a disabled Check Again.
        if (!(checked && (!model_.updates().empty() || checking))) {
            auto* button = new ProminentButton(checked ? tr("Check Again") : tr("Check for Updates"));
            button->setObjectName(QStringLiteral("checkButton"));
            // The button is disabled while a check is running.
            button->setEnabled(!checking);
            connect(button, &QPushButton::clicked, this, [this] { model_.checkUpdates(); });
            auto* empty = new EmptyState(
                checked ? QStringLiteral("checkmark.circle") : QStringLiteral("arrow.down.app"),
                checked ? tr("Everything's Up to Date") : tr("Check for App Updates"),
                tr("Checks Flatpak, APT's package lists and Snap. This is the only time Korvane goes online, and only "
                   "when you ask."),
                button);
            empty->setObjectName(QStringLiteral("emptyState"));
            layout_->addWidget(empty, 1);
            return;
        }
        auto* header = new QHBoxLayout;
        auto* count = new PageIntro(QString::fromStdString(AppsText::updatesHeader(model_.updates().size())));
        count->setObjectName(QStringLiteral("count"));
        header->addWidget(count, 1);
        auto* again = new QPushButton(tr("Check Again"));
        again->setObjectName(QStringLiteral("checkButton"));
        again->setEnabled(!checking);
        connect(again, &QPushButton::clicked, this, [this] { model_.checkUpdates(); });
        header->addWidget(again);
        layout_->addLayout(header);

        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        for (const auto& update : model_.updates()) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("updateRow"));
            // Both the accessible name and the updateID property use update.id(), so a row can be
            // identified by its update.
            row->setAccessibleName(QString::fromStdString(update.id()));
            // The row is the item its button belongs to: the focus stays with it while the
            // update runs.
            row->setProperty("updateID", QString::fromStdString(update.id()));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(4, 2, 4, 2);
            line->setSpacing(10);
            // The match is the first app whose display name equals the update's name. When none
            // matches, a generic box symbol fills the same scaled 32-pixel width, so names line up
            // with rows that have icons.
            const InstalledApp* app = nullptr;
            for (const auto& candidate : model_.apps()) {
                if (candidate.name == update.name) {
                    app = &candidate;
                    break;
                }
            }
            if (app) {
                auto* icon = new QLabel;
                const int side = TypeScale::pixels(32);
                icon->setPixmap(AppRow::iconFor(*app).pixmap(side, side));
                icon->setFixedSize(side, side);
                line->addWidget(icon);
            } else {
                auto* box = new SymbolIcon(QStringLiteral("shippingbox.fill"), 17);
                box->setFixedColor(QColor(0xa2, 0x84, 0x5e));
                box->setFixedWidth(TypeScale::pixels(32));
                line->addWidget(box);
            }
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            auto* name = new TextLabel(QString::fromStdString(update.name));
            name->setTextStyle(TextStyle::body, QFont::Medium);
            texts->addWidget(name);
            auto* versions = new TextLabel(
                QString::fromStdString(update.installed + " \u2192 " + update.latest + " \u00b7 " + update.source),
                TextStyle::callout, Tone::secondary);
            versions->setObjectName(QStringLiteral("versions"));
            texts->addWidget(versions);
            line->addLayout(texts, 1);
            // The same isUpdating answer sets both the label and the disabled state, so a running
            // update shows "Updating…" on a button that can't be pressed again.
            auto* action = new QPushButton(model_.isUpdating(update) ? tr("Updating\u2026") : tr("Update"));
            action->setObjectName(QStringLiteral("updateButton"));
            action->setEnabled(!model_.isUpdating(update));
            action->setToolTip(tr("Runs the update through %1").arg(QString::fromStdString(update.source)));
            // The update is captured by value, so the click applies this row's update whatever a
            // later rebuild does to the model's list.
            connect(action, &QPushButton::clicked, this, [this, update] { model_.applyUpdate(update); });
            line->addWidget(action);
            rows->addWidget(row);
        }
        // The stretch keeps a short list at the top of the scroll area.
        rows->addStretch(1);
        scroll->setWidget(list);
        layout_->addWidget(scroll, 1);
    });
}

}  // namespace korvane
