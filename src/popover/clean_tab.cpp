/*
 * Builds the Clean tab as one column: a top column for cards that come and go, then the free-up
 * card, the empty-state line and the clean list. Every model signal the tab watches, plus a change
 * of the "usageAsked" setting, goes to one Refresher, which runs refresh(). refresh() creates or
 * removes the access card, the usage question and the Trash card to match the model. It also
 * passes the Trash card its values and rebuilds the Trash result line and the empty line. The
 * constructor calls refresh() once itself, so the first layout is right before any signal arrives.
 */
#include "popover/clean_tab.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/app_model.h"
#include "popover/access_nudge.h"
#include "popover/clean_list.h"
#include "popover/free_up_card.h"
#include "popover/refresher.h"
#include "popover/trash_card.h"
#include "popover/usage_question_card.h"
#include "ui/layout_clear.h"
#include "ui/spinner.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"

namespace korvane {

CleanTab::CleanTab(AppModel& model, PopoverState& state, Services services, QWidget* parent)
    : QWidget(parent), model_(model), services_(std::move(services)) {
    setObjectName(QStringLiteral("cleanTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* top = Layouts::column(12);
    // refresh() inserts cards into top_ by index, so their order depends on this layout.
    top_ = static_cast<QVBoxLayout*>(top->layout());
    layout->addWidget(top);
    freeUp_ = new FreeUpCard(model_);
    layout->addWidget(freeUp_);
    emptyLine_ = new QWidget;
    emptyLine_->setObjectName(QStringLiteral("emptyLine"));
    emptyLine_->setMinimumHeight(80);
    // The empty line starts with a bare horizontal layout; refresh() fills it each time.
    new QHBoxLayout(emptyLine_);
    layout->addWidget(emptyLine_);
    list_ = new CleanList(model_, state);
    layout->addWidget(list_);

    refresher_ = new Refresher(this, [this] { refresh(); });
    const auto request = [this] { refresher_->request(); };
    connect(&model_, &AppModel::diskAccessChanged, this, request);
    connect(&model_, &AppModel::trashChanged, this, request);
    connect(&model_, &AppModel::historyChanged, this, request);
    connect(&model_, &AppModel::rowsChanged, this, request);
    connect(&model_, &AppModel::scanningChanged, this, request);
    // Only the "usageAsked" key matters here; changes to any other setting are ignored.
    connect(&model_.settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String("usageAsked")) refresher_->request();
    });
    refresh();
}

void CleanTab::refreshNow() {
    refresher_->refreshNow();
}

void CleanTab::startOver() {
    // Only the access card is told to start over; the other cards keep their state.
    if (nudge_) nudge_->startOver();
}

void CleanTab::refresh() {
    // The cards above the free-up card, in their order; each is made when it appears, so
    // its own state starts afresh.
    const bool showNudge = model_.showsAccessNudge();
    if (showNudge && !nudge_) {
        nudge_ = new AccessNudge(model_, services_.openAccessSettings);
        // Inserted at index 0, so the access card stays first even when the usage card already
        // exists.
        top_->insertWidget(0, nudge_);
    } else if (!showNudge && nudge_) {
        // hide() takes the card out of view at once, while deleteLater() waits to destroy it until
        // control returns to the event loop.
        nudge_->hide();
        nudge_->deleteLater();
        nudge_ = nullptr;
    }
    const bool asked = model_.settings().boolValue(QStringLiteral("usageAsked"), false);
    if (!asked && !usage_) {
        usage_ = new UsageQuestionCard(model_.settings());
        // Index 1 puts the question right after the access card when there is one.
        top_->insertWidget(nudge_ ? 1 : 0, usage_);
    } else if (asked && usage_) {
        usage_->hide();
        usage_->deleteLater();
        usage_ = nullptr;
    }

    // When the Trash size is unknown, the bytes counted as moved to the Trash stand in. For
    // example, nullopt and 0 give 0, and then no card is shown.
    const std::int64_t trashSize = model_.trashBytes().value_or(model_.inTrashBytes());
    const bool showCard = trashSize >= 1;
    if (showCard && !trashCard_) {
        TrashCard::Actions actions;
        actions.onEmpty = [this] { model_.emptyTrash(); };
        actions.onMarkEmptied = [this] { model_.markTrashEmptied(); };
        actions.onOpen = services_.openTrash;
        actions.onOpenAccess = services_.openAccessSettings;
        trash_ = new TrashCard(std::move(actions));
        trashCard_ = Layouts::card(trash_, 12);
        top_->addWidget(trashCard_);
    } else if (!showCard && trashCard_) {
        trashCard_->hide();
        trashCard_->deleteLater();
        trashCard_ = nullptr;
        // trash_ is cleared together with its card, so the setValues call below never reaches a
        // removed card.
        trash_ = nullptr;
    }
    // Values are passed on every refresh, including the one that just created the card.
    if (trash_) {
        const auto& message = model_.trashMessage();
        trash_->setValues(model_.trashBytes(), model_.inTrashBytes(),
                          message ? std::optional<QString>(QString::fromStdString(*message)) : std::nullopt);
    }
    // The result line is rebuilt from scratch each time, so its text always follows the current
    // message.
    if (trashMessage_) {
        trashMessage_->hide();
        trashMessage_->deleteLater();
        trashMessage_ = nullptr;
    }
    // Only a message that is not an error, shown while there is no Trash card, gets this line.
    // Errors reach the user only through the Trash card's setValues.
    if (!showCard && model_.trashMessage() && !model_.trashMessageIsError()) {
        trashMessage_ = Layouts::row(4);
        trashMessage_->setObjectName(QStringLiteral("trashResult"));
        trashMessage_->layout()->addWidget(new SymbolIcon(QStringLiteral("checkmark.circle.fill"),
                                                          TypeScale::referenceSize(TextStyle::caption), Tone::success));
        trashMessage_->layout()->addWidget(
            new TextLabel(QString::fromStdString(*model_.trashMessage()), TextStyle::caption, Tone::success));
        static_cast<QHBoxLayout*>(trashMessage_->layout())->addStretch(1);
        top_->addWidget(trashMessage_);
    }

    // Without any of those cards the free-up card starts right under the tab bar.
    top_->parentWidget()->setVisible(nudge_ || usage_ || trashCard_ || trashMessage_);

    // The line is visible only while the model has no rows; a spinner comes before the text while
    // a scan runs.
    refillLayout(emptyLine_->layout(), [&] {
        emptyLine_->setVisible(model_.rows().empty());
        if (model_.rows().empty()) {
            auto* line = static_cast<QHBoxLayout*>(emptyLine_->layout());
            line->setSpacing(8);
            line->addStretch(1);
            if (model_.isScanning()) line->addWidget(new Spinner(12));
            auto* text = new TextLabel(
                model_.isScanning() ? QStringLiteral("Measuring caches…") : QStringLiteral("Nothing to clean."),
                TextStyle::body, Tone::secondary);
            text->setObjectName(QStringLiteral("emptyText"));
            line->addWidget(text);
            line->addStretch(1);
        }
    });
}

}  // namespace korvane
