/*
 * A rounded banner for one message: the constructor decides once whether the message reads as a
 * problem, picks the symbol and tone from that, and lays out symbol, message, the caller's actions
 * and a dismiss button in one row. Dismissing, by button or Escape, only calls the owner's
 * callback, so the owner decides when the toast goes. paintEvent draws the card and its border by
 * hand each time, reading colours from the current palette, so both appearances follow without
 * extra state. The width comes from the type scale in both the size limit and sizeHint.
 */
#include "ui/toast.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

#include "ui/colors.h"
#include "ui/symbol_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

// Matches substrings after lowering, so "Error" counts and "kept" also matches inside a longer
// word; the first match returns true.
bool Toast::isProblem(const QString& message) {
    const QString lowered = message.toLower();
    for (const char* word : {"can't", "couldn't", "failed", "error", "protected", "outside", "kept"}) {
        if (lowered.contains(QLatin1String(word))) return true;
    }
    return false;
}

Toast::Toast(const QString& message, QWidget* actions, std::function<void()> onDismiss, QWidget* parent, bool problem)
    : QWidget(parent),
      problem_(problem || isProblem(message)),
      message_(new TextLabel(message, TextStyle::callout, Tone::primary, this)),
      onDismiss_(std::move(onDismiss)) {
    setObjectName(QStringLiteral("toast"));
    setAttribute(Qt::WA_StyledBackground, false);
    // This is the static Toast::maximumWidth, not QWidget's, so the limit is 620 reference points
    // in current pixels (about 763 at a 16 px body font).
    setMaximumWidth(maximumWidth());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    auto* symbol = new SymbolIcon(
        problem_ ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill"),
        TypeScale::referenceSize(TextStyle::title3) + 2, problem_ ? Tone::warning : Tone::success, this);
    symbol->setObjectName(QStringLiteral("symbol"));
    symbol->setAccessibleName(problem_ ? tr("Problem") : tr("Done"));

    message_->setObjectName(QStringLiteral("message"));
    message_->setMaxLines(3);
    message_->setAccessibleName(message);

    // The caption size (10 reference points), beside a small caption smaller too.
    auto* dismiss = new SymbolButton(QStringLiteral("xmark"), 10, this);
    // The symbol is drawn at 10 reference points converted to pixels, so it grows with the desktop
    // font like the caption beside it.
    dismiss->setSymbolPixels(TypeScale::pixels(10));
    // NoFocus keeps the button out of the tab order; Escape still dismisses.
    dismiss->setFocusPolicy(Qt::NoFocus);
    dismiss->setObjectName(QStringLiteral("dismiss"));
    dismiss->setToolTip(tr("Dismiss"));
    dismiss->setAccessibleName(tr("Dismiss"));
    dismiss->setAccessibleDescription(tr("Dismiss"));
    connect(dismiss, &QToolButton::clicked, this, [this] {
        if (onDismiss_) onDismiss_();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // The shortcut is window-wide, so without the visibility check a hidden toast would still
        // call its owner on Escape.
        if (isVisible() && onDismiss_) onDismiss_();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(message_, 1, Qt::AlignVCenter);
    // The row's spacing (10) already keeps the 8 points between message and actions.
    if (actions) {
        // Reparenting gives the toast ownership, so the actions are deleted with it.
        actions->setParent(this);
        row->addWidget(actions, 0, Qt::AlignVCenter);
    }
    row->addWidget(dismiss, 0, Qt::AlignVCenter);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, qRound(0.18 * 255)));
    setGraphicsEffect(shadow);
}

int Toast::maximumWidth() {
    return TypeScale::pixels(620);
}

QSize Toast::sizeHint() const {
    // The width is always the maximum; only the height comes from the layout, so a three-line
    // message makes the toast taller, not wider.
    return {maximumWidth(), QWidget::sizeHint().height()};
}

QString Toast::message() const {
    return message_->fullText();
}

void Toast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the 1 px stroke on pixel centres inside rect(), so antialiasing
    // does not clip or blur the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // The regular material: the window surface, a touch lifted off the page.
    painter.fillPath(path, Colors::isDark(palette()) ? Colors::surface(1, palette()) : Colors::surface(0, palette()));
    QColor border = Colors::separator(palette());
    // The separator's alpha is multiplied by 1.2 and capped at 1: an alpha of 0.5 becomes 0.6, and
    // 0.9 becomes 1.0.
    border.setAlphaF(std::min(1.0f, border.alphaF() * 0.6f * 2));
    painter.setPen(QPen(border, 1.0));
    painter.drawPath(path);
}

}  // namespace korvane
