/*
 * Shows the header line: a ring with the disk's used share and a rich-text line with the free
 * space and what cleaning could add. setValues stores the status, level and reclaimable bytes,
 * then moves the ring toward the new fraction. The ring jumps on the first values or while hidden,
 * and otherwise animates over 400 ms through shown_. fitText makes the line fit its room by
 * shrinking the fonts down to 0.8 and then cutting characters. It does this through textScale_ and
 * kept_, which applyText turns into HTML. A resize, a palette change or a font change runs fitText
 * again.
 */
#include "popover/header_view.h"

#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

#include "cleanup/byte_format.h"
#include "ui/byte_text.h"
#include "ui/colors.h"
#include "ui/plain_tool_tip.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// The first `kept` characters and "…", without spaces before it; the whole text for -1.
QString cut(const QString& words, int kept) {
    // Example: cut("12 GB available", 3) takes "12 ", trims it to "12" and returns "12…".
    if (kept < 0 || kept >= words.size()) return words;
    return words.left(kept).trimmed() + QStringLiteral("…");
}

QColor tintOf(DiskLevel level, const QPalette& palette) {
    switch (level) {
        case DiskLevel::ok:
            return Colors::of(Tone::accent, palette);
        case DiskLevel::warning:
            return Colors::warning(palette);
        case DiskLevel::critical:
            return Colors::danger(palette);
    }
    // Reached only for a value outside the three cases.
    return Colors::of(Tone::accent, palette);
}

}  // namespace

// The 30-point ring: a faint full circle, the used share from the top clockwise in the
// level's tint, and the percentage in the middle.
class HeaderView::Ring : public QWidget {
public:
    explicit Ring(HeaderView* header) : QWidget(header), header_(header) {
        setFixedSize(TypeScale::pixels(30), TypeScale::pixels(30));
        setObjectName(QStringLiteral("ring"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 2-pixel inset keeps the 4-pixel pen, which is centred on the path, inside the
        // widget.
        const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
        QColor track = Colors::secondaryText(palette());
        track.setAlphaF(0.18f);
        painter.setPen(QPen(track, 4, Qt::SolidLine, Qt::FlatCap));
        painter.drawEllipse(circle);
        const double shown = std::clamp(header_->shown_, 0.0, 1.0);
        if (shown > 0) {
            painter.setPen(QPen(tintOf(header_->level_, palette()), 4, Qt::SolidLine, Qt::RoundCap));
            // Qt measures angles in sixteenths of a degree. The arc starts at the top (90°), and a
            // negative span runs clockwise. For example, 0.25 gives -1440, a quarter turn.
            painter.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(shown * 360 * 16)));
        }
        QFont font = TypeScale::systemFont(10, QFont::Bold);
        painter.setFont(font);
        painter.setPen(Colors::primaryText(palette()));
        // The number comes from the stored status, not from shown_, so it shows the target at once
        // while the arc is still animating.
        painter.drawText(rect(), Qt::AlignCenter, QString::number(percentage(HeaderView::fraction(header_->status_))));
    }

private:
    HeaderView* header_;
};

HeaderView::HeaderView(QWidget* accessory, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("header"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    ring_ = new Ring(this);
    layout->addWidget(ring_);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("headerText"));
    text_->setTextFormat(Qt::RichText);
    text_->setWordWrap(false);
    // With the Ignored policy, the text never asks for width; fitText adapts it to the width it
    // gets.
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text_->setMinimumWidth(0);
    layout->addWidget(text_, 1);
    layout->addSpacing(6);
    if (accessory) layout->addWidget(accessory);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(400);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        ring_->update();
    });
    // Sets up the text before any values arrive, from whatever status_ holds at this point.
    applyText();
}

double HeaderView::fraction(const std::optional<DiskStatus>& status) {
    // A missing status or a non-positive total gives 0, so there is no division by zero.
    if (!status || status->total <= 0) return 0;
    return static_cast<double>(status->used()) / static_cast<double>(status->total);
}

// Rounds to the nearest percent, so 0.456 gives 46.
int HeaderView::percentage(double fraction) {
    return static_cast<int>(std::lround(fraction * 100));
}

QString HeaderView::text(const std::optional<DiskStatus>& status, std::int64_t reclaimable) {
    if (!status) return QStringLiteral("Couldn't read disk status");
    QString words = sizeText(status->free) + QStringLiteral(" available");
    // Less than one reclaimable byte gives "X available of Y"; otherwise the line reads "X
    // available  ·  +Z more by cleaning".
    if (reclaimable < 1) return words + QStringLiteral(" of ") + sizeText(status->total);
    return words + QStringLiteral("  ·  +") + sizeText(reclaimable) + QStringLiteral(" more by cleaning");
}

QString HeaderView::ringToolTip(const std::optional<DiskStatus>& status, const QString& volumeName) {
    if (!status) return {};
    return volumeName + QStringLiteral(": ") + QString::number(percentage(fraction(status))) +
           QStringLiteral("% full, ") + sizeText(status->free) + QStringLiteral(" free of ") + sizeText(status->total);
}

QString HeaderView::plainText() const {
    return text(status_, reclaimable_);
}

void HeaderView::setValues(const std::optional<DiskStatus>& status, DiskLevel level, std::int64_t reclaimable) {
    const bool first = !hasValues_;
    hasValues_ = true;
    status_ = status;
    level_ = level;
    reclaimable_ = reclaimable;
    const double target = fraction(status);
    // On the first values, or while hidden, the ring jumps to the target. Otherwise it animates
    // from wherever shown_ stands, even in the middle of an earlier animation.
    if (first || !isVisible()) {
        animation_->stop();
        shown_ = target;
    } else if (target != shown_) {
        animation_->stop();
        animation_->setStartValue(shown_);
        animation_->setEndValue(target);
        animation_->start();
    }
    // The volume name is read once and reused for every later call.
    static const QString volume = QString::fromStdString(DiskStatus::volumeName());
    ring_->setToolTip(plainToolTip(ringToolTip(status, volume)));
    fitText();
    ring_->update();
}

void HeaderView::applyText() {
    const QPalette& colours = palette();
    const double scale = textScale_;
    const auto css = [scale](const QFont& font, const QColor& colour) {
        // The pixel size is the font's size times textScale_, and never less than 1.
        return QStringLiteral("font-size:%1px; font-weight:%2; color:%3;")
            .arg(std::max(1, static_cast<int>(std::lround(QFontInfo(font).pixelSize() * scale))))
            .arg(font.weight())
            .arg(colour.name());
    };
    const auto escaped = [](const QString& words) {
        // Non-breaking spaces keep rich text from collapsing the double spaces around "·" and from
        // breaking the line.
        return words.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    };
    if (!status_) {
        text_->setText(QStringLiteral("<span style=\"%1\">%2</span>")
                           .arg(css(TypeScale::font(TextStyle::body), Colors::secondaryText(colours)),
                                escaped(cut(text(status_, reclaimable_), kept_))));
        text_->setAccessibleName(plainText());
        return;
    }
    QString free = sizeText(status_->free) + QStringLiteral(" available");
    // The tail is taken from the full text, so both parts keep the same wording as text().
    QString rest = text(status_, reclaimable_).mid(free.size());
    // kept_ counts characters of the whole line. If the cut falls inside the free part, the tail
    // is dropped. Otherwise the tail is cut at kept_ minus the free part's length: with a
    // 15-character free part and kept_ 20, the tail keeps its first 5 characters.
    if (kept_ >= 0) {
        if (kept_ < free.size()) {
            free = cut(free, kept_);
            rest.clear();
        } else {
            rest = cut(rest, kept_ - static_cast<int>(free.size()));
        }
    }
    // At the ok level the free part uses the primary text colour; warning and critical use their
    // tint.
    const QColor freeColour = level_ == DiskLevel::ok ? Colors::primaryText(colours) : tintOf(level_, colours);
    text_->setText(QStringLiteral("<span style=\"%1\">%2</span><span style=\"%3\">%4</span>")
                       .arg(css(TypeScale::font(TextStyle::headline), freeColour), escaped(free),
                            css(TypeScale::font(TextStyle::callout), Colors::secondaryText(colours)), escaped(rest)));
    text_->setAccessibleName(plainText());
}

QString HeaderView::shownText() const {
    const QString full = plainText();
    return kept_ < 0 ? full : cut(full, kept_);
}

void HeaderView::fitText() {
    // Measured whenever the words or the room change: at full size first, then shrunk as
    // far as 0.8, and only then cut with "…", so the line never ends in half a word.
    textScale_ = 1;
    kept_ = -1;
    applyText();
    const int room = text_->contentsRect().width();
    // With no room yet, as before the first layout, the text stays full size and uncut.
    if (room <= 0) return;
    const auto natural = [this] { return text_->sizeHint().width(); };
    if (natural() <= room) return;
    // The scale jumps straight to an estimate: room 180 and natural width 200 give 0.9, and
    // nothing goes below 0.8.
    textScale_ = std::max(0.8, static_cast<double>(room) / natural());
    applyText();
    // Font sizes are whole pixels: step down until it fits or the floor is reached.
    while (natural() > room && textScale_ > 0.8) {
        textScale_ = std::max(0.8, textScale_ - 0.02);
        applyText();
    }
    if (natural() <= room) return;
    // Characters are removed one at a time from the full length. kept_ 0 leaves only "…".
    kept_ = static_cast<int>(plainText().size());
    while (kept_ > 0 && natural() > room) {
        --kept_;
        applyText();
    }
}

void HeaderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitText();
}

void HeaderView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) fitText();
}

}  // namespace korvane
