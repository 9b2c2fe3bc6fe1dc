#pragma once

// Finds the text of a shown widget tree that does not fit where it is drawn: a one-line
// label wider than its contents, a wrapped label taller than its height (or with a word
// wider than its width), a button whose text is wider than the button, a pop-up picker
// whose choice is wider than its field, and any of them cut off by an ancestor that does
// not scroll that way. Text that the kit shortens with "…" by design (an eliding
// TextLabel, a LinkButton) fits whatever its room. Every finding names the widget (its
// object name, or its class, after the nearest named ancestors), its text and the sizes,
// so one run reports all of them at once.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "explorer_window/link_button.h"
#include "popover/text_button.h"
#include "ui/prominent_button.h"
#include "ui/text_label.h"
#include "ui/wrapping_check_box.h"

namespace korvane::test {

struct UnfitText {
    QString widget;  // "recent › clearConfirmation › korvane::TextLabel"
    QString text;
    QString problem;  // what does not fit, with the sizes
};

namespace text_fit_detail {

inline QString nameOf(const QWidget* widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The widget's name after the names of its two nearest named ancestors.
inline QString path(const QWidget* widget) {
    QStringList names{nameOf(widget)};
    for (const QWidget* up = widget->isWindow() ? nullptr : widget->parentWidget(); up && names.size() < 3;
         up = up->isWindow() ? nullptr : up->parentWidget()) {
        if (!up->objectName().isEmpty() && !up->objectName().startsWith(QLatin1String("qt_"))) {
            names.prepend(up->objectName());
        }
    }
    return names.join(QStringLiteral(" › "));
}

inline QString size(int width, int height) {
    return QStringLiteral("%1×%2").arg(width).arg(height);
}

inline bool isRichText(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The room a QLabel leaves its text on each side: its margin, and its indent on the side
// the text is aligned to.
inline int horizontalInset(const QLabel* label) {
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0) {
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - label->margin();
    }
    const bool aligned = (label->alignment() & (Qt::AlignLeft | Qt::AlignRight)) != 0;
    return 2 * label->margin() + (aligned ? std::max(indent, 0) : 0);
}

// Where the text of a label stands, in the label's coordinates, and whether it is cut
// within the label.
inline QRect checkLabel(const QLabel* label, std::vector<UnfitText>& found) {
    const QRect contents = label->contentsRect();
    const auto* kit = qobject_cast<const TextLabel*>(label);
    const bool elides = kit && kit->elide() != Qt::ElideNone;
    const QFontMetrics metrics = label->fontMetrics();
    const int inset = horizontalInset(label);
    const int vertical = 2 * label->margin();
    const auto report = [&](const QString& problem) {
        found.push_back({path(label), kit ? kit->fullText() : label->text(), problem});
    };
    if (isRichText(label)) {
        // Rich text is measured as the label measures it.
        const QSize needed = label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width()))
                                               : label->QLabel::sizeHint();
        if (needed.width() > label->width() || needed.height() > label->height()) {
            report(QStringLiteral("rich text needs %1, has %2")
                       .arg(size(needed.width(), needed.height()), size(label->width(), label->height())));
        }
        return label->rect();
    }
    const QString text = label->text();
    const int room = contents.width() - inset;
    QRect needed;
    if (label->wordWrap()) {
        needed = metrics.boundingRect(QRect(0, 0, std::max(room, 1), INT_MAX / 4),
                                      Qt::TextWordWrap | Qt::TextExpandTabs, text);
        if (needed.width() > room) {
            report(QStringLiteral("wrapped, a word needs %1 px of width, has %2").arg(needed.width()).arg(room));
        }
        if (needed.height() + vertical > contents.height()) {
            report(QStringLiteral("wrapped at %1 px, needs %2 px of height, has %3")
                       .arg(room)
                       .arg(needed.height() + vertical)
                       .arg(contents.height()));
        }
    } else {
        needed = metrics.boundingRect(QRect(0, 0, INT_MAX / 4, INT_MAX / 4), Qt::TextExpandTabs, text);
        if (!elides && needed.width() > room) {
            report(QStringLiteral("one line %1 px wide in %2 (label %3)")
                       .arg(needed.width())
                       .arg(room)
                       .arg(size(label->width(), label->height())));
        }
        if (needed.height() + vertical > contents.height()) {
            report(QStringLiteral("one line %1 px high in %2").arg(needed.height() + vertical).arg(contents.height()));
        }
    }
    const QSize shown(std::min(needed.width() + inset, contents.width()),
                      std::min(needed.height() + vertical, contents.height()));
    return QStyle::alignedRect(label->layoutDirection(), label->alignment(), shown, contents);
}

inline QStyleOptionButton buttonOption(const QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
        if (push->menu()) option.features |= QStyleOptionButton::HasMenu;
        if (push->autoDefault() || push->isDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    return option;
}

// Whether a button's text is cut within the button. A push button, check box or radio
// button drawn by the style draws its text in the style's contents rectangle; the kit's
// prominent and text buttons draw theirs across the whole button; any other button draws
// itself, and is taken to need the width of its size hint.
inline void checkButton(const QAbstractButton* button, std::vector<UnfitText>& found) {
    if (qobject_cast<const LinkButton*>(button)) return;  // ends in "…" when short of room
    const QMetaObject* kind = button->metaObject();
    const QStyleOptionButton option = buttonOption(button);
    int needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
    if (!button->icon().isNull()) needed += button->iconSize().width() + 4;
    int room = button->width();
    QString what = QStringLiteral("text");
    if (const auto* wrapping = qobject_cast<const WrappingCheckBox*>(button)) {
        // Its lines, each beside the box, and the height they take.
        room = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button).width();
        needed = 0;
        for (const QString& line : wrapping->shownText().split(QLatin1Char('\n'))) {
            needed = std::max(needed, button->fontMetrics().horizontalAdvance(line));
        }
        const int tall = wrapping->heightForWidth(button->width());
        if (tall > button->height()) {
            found.push_back({path(button), button->text(),
                             QStringLiteral("wrapped, needs %1 px of height, has %2").arg(tall).arg(button->height())});
        }
    } else if (kind == &QPushButton::staticMetaObject) {
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        if (option.features & QStyleOptionButton::HasMenu) {
            room -= button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
        }
    } else if (kind == &QCheckBox::staticMetaObject || kind == &QRadioButton::staticMetaObject) {
        const auto element =
            kind == &QCheckBox::staticMetaObject ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
        room = button->style()->subElementRect(element, &option, button).width();
    } else if (!qobject_cast<const ProminentButton*>(button) && !qobject_cast<const TextButton*>(button)) {
        needed = button->sizeHint().width();
        what = QStringLiteral("size hint");
    }
    if (needed > room) {
        found.push_back({path(button), button->text(),
                         QStringLiteral("button %1 needs %2 px of width, has %3 (button %4)")
                             .arg(what)
                             .arg(needed)
                             .arg(room)
                             .arg(size(button->width(), button->height()))});
    }
    const int lineHeight = button->fontMetrics().height();
    if (lineHeight > button->height()) {
        found.push_back({path(button), button->text(),
                         QStringLiteral("button needs %1 px of height, has %2").arg(lineHeight).arg(button->height())});
    }
}

// Whether a pop-up picker's current choice is cut: the style draws it, uncut, in the
// picker's field.
inline void checkComboBox(const QComboBox* combo, std::vector<UnfitText>& found) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.currentText = combo->currentText();
    option.currentIcon = combo->itemIcon(combo->currentIndex());
    option.iconSize = combo->iconSize();
    const int room =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
    int needed = combo->fontMetrics().horizontalAdvance(combo->currentText());
    if (!option.currentIcon.isNull()) needed += combo->iconSize().width() + 4;
    if (needed > room) {
        found.push_back({path(combo), combo->currentText(),
                         QStringLiteral("picker's choice needs %1 px of width, has %2 (picker %3)")
                             .arg(needed)
                             .arg(room)
                             .arg(size(combo->width(), combo->height()))});
    }
}

// Whether an ancestor that does not scroll that way cuts off part of `area` (in the
// widget's coordinates).
inline void checkAncestors(const QWidget* widget, const QRect& area, const QString& text,
                           std::vector<UnfitText>& found) {
    if (widget->isWindow()) return;
    const QWidget* ancestor = widget->parentWidget();
    QRect inAncestor = area.translated(widget->pos());
    while (ancestor) {
        bool scrollsAcross = false;
        bool scrollsDown = false;
        if (const auto* scroller = qobject_cast<const QAbstractScrollArea*>(ancestor->parentWidget());
            scroller && scroller->viewport() == ancestor) {
            // It scrolls that way with its bar, or without one (a path bar kept at its end).
            scrollsAcross = scroller->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
                            scroller->horizontalScrollBar()->maximum() > 0;
            scrollsDown = scroller->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
                          scroller->verticalScrollBar()->maximum() > 0;
        }
        const QRect room = ancestor->rect();
        // What a scrolling viewport hides is scrolled to, not cut: past it only the part in
        // sight counts.
        if (scrollsAcross) {
            inAncestor.setLeft(std::max(inAncestor.left(), room.left()));
            inAncestor.setRight(std::min(inAncestor.right(), room.right()));
        }
        if (scrollsDown) {
            inAncestor.setTop(std::max(inAncestor.top(), room.top()));
            inAncestor.setBottom(std::min(inAncestor.bottom(), room.bottom()));
        }
        if (inAncestor.isEmpty()) return;
        const bool cutAcross = !scrollsAcross && (inAncestor.left() < room.left() || inAncestor.right() > room.right());
        const bool cutDown = !scrollsDown && (inAncestor.top() < room.top() || inAncestor.bottom() > room.bottom());
        if (cutAcross || cutDown) {
            found.push_back(
                {path(widget), text,
                 QStringLiteral("cut off by %1: text at %2,%3 %4 in its %5")
                     .arg(path(ancestor))
                     .arg(inAncestor.x())
                     .arg(inAncestor.y())
                     .arg(size(inAncestor.width(), inAncestor.height()), size(room.width(), room.height()))});
            return;
        }
        if (ancestor->isWindow()) return;
        inAncestor.translate(ancestor->pos());
        ancestor = ancestor->parentWidget();
    }
}

}  // namespace text_fit_detail

// Every shown label, button and pop-up picker below `root` (and `root` itself) whose text
// does not fit.
inline std::vector<UnfitText> unfitTexts(QWidget* root) {
    using namespace text_fit_detail;
    std::vector<UnfitText> found;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty()) continue;
            const QRect area = checkLabel(label, found);
            checkAncestors(label, area, label->text(), found);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->text().isEmpty()) continue;
            if (auto* tool = qobject_cast<QToolButton*>(button);
                tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) {
                continue;
            }
            checkButton(button, found);
            checkAncestors(button, button->rect(), button->text(), found);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            if (combo->isEditable() || combo->currentText().isEmpty()) continue;
            checkComboBox(combo, found);
            checkAncestors(combo, combo->rect(), combo->currentText(), found);
        }
    }
    return found;
}

// The findings one a line, for a test's failure message.
inline std::string describe(const std::vector<UnfitText>& found) {
    std::string lines;
    for (const UnfitText& unfit : found) {
        lines +=
            (unfit.widget + QStringLiteral(" \"") + unfit.text + QStringLiteral("\": ") + unfit.problem).toStdString() +
            "\n";
    }
    return lines;
}

}  // namespace korvane::test
