/*
 * Shows the Trash card and rebuilds all of its widgets from state: rebuild refills layout_ from
 * trashBytes_, inTrash_, message_, confirming_ and cannotOpen_. setValues stores new figures and
 * rebuilds only when one of them differs. The buttons flip confirming_ or cannotOpen_ and queue a
 * rebuild rather than running it at once, and the Actions callbacks carry out emptying, opening,
 * marking and granting access. Without a readable size the card shows inTrash_ as a lower bound
 * and adds the access row.
 */
#include "popover/trash_card.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "cleanup/byte_format.h"
#include "popover/refresher.h"
#include "popover/text_button.h"
#include "popover/tinted_button.h"
#include "ui/file_commands.h"
#include "ui/layout_clear.h"
#include "ui/prominent_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"
#include "ui/view_place.h"

namespace korvane {

namespace {

// Names the button, sets the callout font and fixes its width to the text plus 24 px, so a 30 px
// "Open" is 54 px wide; it returns the same button so it can wrap a new one in place.
QPushButton* small(QPushButton* button, const QString& name) {
    button->setObjectName(name);
    button->setFont(TypeScale::font(TextStyle::callout));
    // As wide as the text needs, not the style's usual minimum: the size line beside the
    // buttons takes the rest of the row and wraps, whole, when that is too short for it.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 24);
    return button;
}

}  // namespace

TrashCard::TrashCard(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("trashCard"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(6);
    rebuild();
}

QString TrashCard::sizeLine(std::optional<std::int64_t> trashBytes, std::int64_t inTrash) {
    // A known size is shown exactly; otherwise inTrash is shown as a lower bound with "or more".
    if (trashBytes)
        return QString::fromStdString(ByteFormat::longText(*trashBytes)) + QStringLiteral(" waiting to be freed");
    return QString::fromStdString(ByteFormat::longText(inTrash)) + QStringLiteral(" or more waiting to be freed");
}

void TrashCard::setValues(std::optional<std::int64_t> trashBytes, std::int64_t inTrash,
                          std::optional<QString> message) {
    // Unchanged values skip the rebuild, which would otherwise recreate every widget on each
    // refresh.
    if (trashBytes == trashBytes_ && inTrash == inTrash_ && message == message_) return;
    trashBytes_ = trashBytes;
    inTrash_ = inTrash;
    message_ = std::move(message);
    rebuild();
}

void TrashCard::rebuild() {
    // The lambda adds the card's rows to layout_ from the members alone, so each rebuild reflects
    // only the current state.
    refillLayout(layout_, [&] {
        auto* main = Layouts::row(10);
        auto* mainLayout = static_cast<QHBoxLayout*>(main->layout());
        auto* symbol = new SymbolIcon(QStringLiteral("trash.fill"), 18, Tone::warning);
        symbol->setFixedWidth(TypeScale::pixels(22));
        mainLayout->addWidget(symbol);
        auto* words = Layouts::column(1);
        auto* title = new TextLabel(QStringLiteral("Trash"), TextStyle::callout);
        title->setTextStyle(TextStyle::callout, QFont::DemiBold);
        words->layout()->addWidget(title);
        auto* size = new TextLabel(sizeLine(trashBytes_, inTrash_), TextStyle::caption, Tone::secondary);
        size->setObjectName(QStringLiteral("trashSize"));
        // Beside the list's scroll bar and the two buttons the longer line ("… or more
        // waiting to be freed") can have less room than it takes: it wraps, whole.
        size->setWordWrap(true);
        words->layout()->addWidget(size);
        mainLayout->addWidget(words, 1);
        // While confirming, Open and Empty… are left out and the confirmation row takes their
        // place.
        if (!confirming_) {
            auto* open = small(new QPushButton(QStringLiteral("Open")), QStringLiteral("openTrash"));
            connect(open, &QPushButton::clicked, this, [this] {
                // A failure note from an earlier attempt is cleared before trying again.
                if (cannotOpen_) {
                    cannotOpen_ = false;
                    // The rebuild is queued: running it now would delete this button while its
                    // clicked signal is still being delivered.
                    QMetaObject::invokeMethod(this, &TrashCard::rebuild, Qt::QueuedConnection);
                }
                if (actions_.onOpen) {
                    actions_.onOpen();
                    return;
                }
                // The failure callback may run after the card is gone; the QPointer is null then
                // and the callback returns.
                QPointer<TrashCard> card(this);
                FileCommands::openTrash(this, [card] {
                    if (!card) return;
                    // Raises the failure note, which the queued rebuild then shows below the rows.
                    card->cannotOpen_ = true;
                    QMetaObject::invokeMethod(card.data(), &TrashCard::rebuild, Qt::QueuedConnection);
                });
            });
            mainLayout->addWidget(open);
            auto* empty = small(new ProminentButton(QStringLiteral("Empty…")), QStringLiteral("emptyTrash"));
            connect(empty, &QPushButton::clicked, this, [this] {
                // Empty… only opens the confirmation; nothing is emptied until the red Empty is
                // pressed.
                confirming_ = true;
                QMetaObject::invokeMethod(this, &TrashCard::rebuild, Qt::QueuedConnection);
            });
            mainLayout->addWidget(empty);
        }
        layout_->addWidget(main);
        if (confirming_) {
            auto* confirm = Layouts::row(8);
            auto* confirmLayout = static_cast<QHBoxLayout*>(confirm->layout());
            auto* question =
                new TextLabel(QStringLiteral("Permanently delete everything in the Trash?"), TextStyle::caption);
            question->setTextStyle(TextStyle::caption, QFont::DemiBold);
            question->setWordWrap(true);
            confirmLayout->addWidget(question, 1);
            auto* cancel = small(new QPushButton(QStringLiteral("Cancel")), QStringLiteral("cancelEmpty"));
            ViewPlace::markCancel(cancel);
            connect(cancel, &QPushButton::clicked, this, [this] {
                confirming_ = false;
                QMetaObject::invokeMethod(this, &TrashCard::rebuild, Qt::QueuedConnection);
            });
            confirmLayout->addWidget(cancel);
            auto* empty =
                small(new TintedButton(QStringLiteral("Empty"), Tone::danger), QStringLiteral("confirmEmpty"));
            connect(empty, &QPushButton::clicked, this, [this] {
                // The confirmation closes first and then onEmpty runs; the queued rebuild comes
                // after this handler has returned.
                confirming_ = false;
                QMetaObject::invokeMethod(this, &TrashCard::rebuild, Qt::QueuedConnection);
                if (actions_.onEmpty) actions_.onEmpty();
            });
            confirmLayout->addWidget(empty);
            layout_->addWidget(confirm);
        }
        // Without a readable size the card offers the way to grant access, and lets the user
        // report the Trash emptied because the card cannot see it.
        if (!trashBytes_) {
            auto* access = Layouts::row(12);
            auto* allow = new TextButton(QStringLiteral("Allow Full Disk Access to see its size…"), TextStyle::caption);
            allow->setObjectName(QStringLiteral("allowAccess"));
            connect(allow, &QPushButton::clicked, this, [this] {
                if (actions_.onOpenAccess) actions_.onOpenAccess();
            });
            access->layout()->addWidget(allow);
            auto* emptied = new TextButton(QStringLiteral("I've emptied it"), TextStyle::caption);
            emptied->setObjectName(QStringLiteral("markEmptied"));
            connect(emptied, &QPushButton::clicked, this, [this] {
                if (actions_.onMarkEmptied) actions_.onMarkEmptied();
            });
            access->layout()->addWidget(emptied);
            // The stretch keeps the two text buttons together at the left.
            static_cast<QHBoxLayout*>(access->layout())->addStretch(1);
            layout_->addWidget(access);
        }
        if (message_) {
            auto* message = new TextLabel(*message_, TextStyle::caption, Tone::secondary);
            message->setObjectName(QStringLiteral("trashMessage"));
            message->setWordWrap(true);
            layout_->addWidget(message);
        }
        // Shown after a failed open until Open is pressed again.
        if (cannotOpen_) {
            auto* failure = new TextLabel(FileCommands::cannotOpenTrashText(), TextStyle::caption, Tone::secondary);
            failure->setObjectName(QStringLiteral("openTrashFailure"));
            failure->setWordWrap(true);
            layout_->addWidget(failure);
        }
    });
}

}  // namespace korvane
