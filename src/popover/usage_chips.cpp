/*
 * Lays out one checkable Chip per usage profile, with equal widths in a row, each showing its
 * profile's symbol above its short name and the detail as a tooltip. A click toggles that chip's
 * profile in a copy of selection_, applies it through setSelection, which rechecks every chip from
 * the set, and then hands the set to onChange_. setSelection called from outside updates the chips
 * without calling onChange_.
 */
#include "popover/usage_chips.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "ui/colors.h"
#include "ui/icons.h"
#include "ui/kit_style.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

QString qt(std::string_view text) {
    // Uses the view's length, so the text need not end in a null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

class UsageChips::Chip : public QAbstractButton {
public:
    Chip(UsageProfile profile, QWidget* parent) : QAbstractButton(parent), profile_(profile) {
        setCheckable(true);
        setText(qt(shortName(profile)));
        setObjectName(QStringLiteral("chip") + qt(shortName(profile)));
        setAccessibleName(text());
        setToolTip(qt(detail(profile)));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        KitStyle::setFocusRingRadius(this, corner);
    }
    UsageProfile profile() const { return profile_; }

    QSize sizeHint() const override {
        const QFontMetrics metrics(TypeScale::font(TextStyle::caption, QFont::Medium));
        const int symbol = static_cast<int>(14 * TypeScale::scale());
        // Height stacks 8 px padding, the symbol (14 px times the type scale), a 4 px gap, the
        // text line and 8 px more: at scale 1 with a 15 px line, 49 px.
        return {metrics.horizontalAdvance(text()) + 12, 8 + symbol + 4 + metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Colors::of(Tone::accent, palette());
        QColor fill = accent;
        QColor ink = Colors::readableText(accent);
        // Unchecked chips drop the accent for a 12% wash of the secondary text colour and ordinary
        // text ink.
        if (!isChecked()) {
            fill = Colors::secondaryText(palette());
            fill.setAlphaF(0.12f);
            ink = Colors::primaryText(palette());
        }
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), corner, corner);
        painter.fillPath(shape, fill);
        const QFont font = TypeScale::font(TextStyle::caption, QFont::Medium);
        const QFontMetrics metrics(font);
        const int symbol = static_cast<int>(14 * TypeScale::scale());
        // Symbol, gap and label are centred vertically as one block.
        const int top = (height() - (symbol + 4 + metrics.height())) / 2;
        painter.drawPixmap(QRect((width() - symbol) / 2, top, symbol, symbol),
                           Icons::pixmap(qt(korvane::symbol(profile_)), symbol, ink, devicePixelRatioF()));
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRect(0, top + symbol + 4, width(), metrics.height()), Qt::AlignCenter, text());
    }

private:
    static constexpr qreal corner = 9;
    UsageProfile profile_;
};

UsageChips::UsageChips(std::function<void(std::set<UsageProfile>)> onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    setObjectName(QStringLiteral("usageChips"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (const UsageProfile profile : allUsageProfiles) {
        auto* chip = new Chip(profile, this);
        connect(chip, &QAbstractButton::clicked, this, [this, chip] {
            auto selection = selection_;
            // erase returns 0 when the profile was absent, and the profile is then added;
            // otherwise it is removed, so a click toggles just this chip.
            if (!selection.erase(chip->profile())) selection.insert(chip->profile());
            // setSelection rechecks every chip from the set, so check states match selection_
            // whatever the click already did to this chip.
            setSelection(selection);
            if (onChange_) onChange_(selection);
        });
        layout->addWidget(chip, 1);
        chips_.push_back(chip);
    }
}

void UsageChips::setSelection(const std::set<UsageProfile>& selection) {
    selection_ = selection;
    for (Chip* chip : chips_) chip->setChecked(selection_.contains(chip->profile()));
}

QAbstractButton* UsageChips::chip(UsageProfile profile) const {
    for (Chip* chip : chips_) {
        if (chip->profile() == profile) return chip;
    }
    // A profile with no chip gives null.
    return nullptr;
}

}  // namespace korvane
