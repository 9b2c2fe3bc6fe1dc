#include "ui/empty_state.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

int EmptyState::messageWidth() {
    return TypeScale::pixels(440);
}

EmptyState::EmptyState(const QString& icon, const QString& title, const QString& message, QWidget* actions,
                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    auto* symbol = new SymbolIcon(icon, 40, Tone::secondary, this);
    symbol->setObjectName(QStringLiteral("symbol"));

    auto* titleLabel = new TextLabel(title, TextStyle::title2, Tone::primary, this);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setTextStyle(TextStyle::title2, QFont::DemiBold);
    titleLabel->setWordWrap(true);
    titleLabel->setAlignment(Qt::AlignHCenter);

    auto* messageLabel = new TextLabel(message, TextStyle::callout, Tone::secondary, this);
    messageLabel->setObjectName(QStringLiteral("message"));
    messageLabel->setWordWrap(true);
    messageLabel->setAlignment(Qt::AlignHCenter);
    messageLabel->setMaximumWidth(messageWidth());

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(40, 40, 40, 40);
    stack->setSpacing(12);
    stack->addStretch(1);
    stack->addWidget(symbol, 0, Qt::AlignHCenter);
    // The title takes the whole width and centres its lines: given only its own size
    // hint, a wrapped title would get the height of one line and lose the rest.
    titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    stack->addWidget(titleLabel);
    // Full width up to its widest, centred: a wrapped label needs its width from the layout.
    messageLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* messageRow = new QHBoxLayout;
    messageRow->addStretch(0);
    messageRow->addWidget(messageLabel, 1);
    messageRow->addStretch(0);
    stack->addLayout(messageRow);
    if (actions) {
        actions->setParent(this);
        stack->addSpacing(4);
        stack->addWidget(actions, 0, Qt::AlignHCenter);
    }
    stack->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

}  // namespace korvane
