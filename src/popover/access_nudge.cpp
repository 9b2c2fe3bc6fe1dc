/*
 * Shows a card that asks for full disk access, or warns that a grant was lost, and follows the
 * model's disk-access state. The constructor draws the card once and asks its Refresher to redraw
 * whenever the model signals diskAccessChanged. Each redraw rebuilds the whole card inside one
 * shared column layout. Pressing "Open Settings" sets opened_, which adds a spinner and a waiting
 * line until startOver clears it.
 */
#include "popover/access_nudge.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/app_model.h"
#include "popover/outlined_card.h"
#include "popover/refresher.h"
#include "popover/text_button.h"
#include "ui/icons.h"
#include "ui/layout_clear.h"
#include "ui/prominent_button.h"
#include "ui/spinner.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// Seven days in seconds: 7 × 86,400 = 604,800, added to now for the snooze.
constexpr double week = 604'800;

// The 28-point tile: the state's colour with the symbol in the accent colour's
// readable text colour.
class Tile : public QWidget {
public:
    Tile(QString symbol, Tone tone) : symbol_(std::move(symbol)), tone_(tone) {
        setFixedSize(TypeScale::pixels(28), TypeScale::pixels(28));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Corner radius and symbol size follow the type scale; with a 28-pixel tile and a 15-pixel
        // symbol the symbol's offset is (28 − 15) / 2 = 6 on each axis.
        const qreal radius = 7 * TypeScale::scale();
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, Colors::of(tone_, palette()));
        const int side = static_cast<int>(15 * TypeScale::scale());
        // The symbol takes the text colour that reads on the accent colour, even when the tile is
        // painted in the warning tone.
        const QColor ink = Colors::readableText(Colors::of(Tone::accent, palette()));
        painter.drawPixmap(QRect((width() - side) / 2, (height() - side) / 2, side, side),
                           Icons::pixmap(symbol_, side, ink, devicePixelRatioF()));
    }

private:
    QString symbol_;
    Tone tone_;
};

}  // namespace

AccessNudge::AccessNudge(AppModel& model, std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent), model_(model), openSettings_(std::move(openSettings)) {
    setObjectName(QStringLiteral("accessNudge"));
    // An empty callback is replaced, so openSettings_ can always be called without a check.
    if (!openSettings_) openSettings_ = [] { AppModel::openAccessSettings(); };
    auto* content = Layouts::column(8);
    // showState fills this column's layout, and card_ is built around the column widget.
    layout_ = static_cast<QVBoxLayout*>(content->layout());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = new OutlinedCard(content, Tone::accent, 0.5);
    outer->addWidget(card_);
    refresher_ = new Refresher(this, [this] { refresh(); });
    // A model change only requests a refresh through the Refresher instead of redrawing inside the
    // signal.
    connect(&model_, &AppModel::diskAccessChanged, this, [this] { refresher_->request(); });
    // Draws the current state before any signal arrives.
    refresh();
}

void AccessNudge::startOver() {
    // Nothing to redraw when the waiting line is not showing.
    if (!opened_) return;
    opened_ = false;
    refresh();
}

void AccessNudge::refresh() {
    showState(static_cast<int>(model_.diskAccess()));
}

void AccessNudge::showState(int access) {
    refillLayout(layout_, [&] {
        // Any state other than lost gets the accent tone and the asking text; only lost switches
        // to the warning tone and text.
        const bool lost = static_cast<AppModel::DiskAccess>(access) == AppModel::DiskAccess::lost;
        const Tone tone = lost ? Tone::warning : Tone::accent;
        card_->setTone(tone);
        auto* top = Layouts::row(10);
        auto* topLayout = static_cast<QHBoxLayout*>(top->layout());
        topLayout->addWidget(
            new Tile(lost ? QStringLiteral("exclamationmark.lock.fill") : QStringLiteral("lock.open.fill"), tone), 0,
            Qt::AlignTop);
        auto* words = Layouts::column(3);
        auto* title = new TextLabel(
            lost ? QStringLiteral("Full Disk Access stopped working") : QStringLiteral("Let Korvane see everything"),
            TextStyle::headline);
        title->setObjectName(QStringLiteral("accessTitle"));
        words->layout()->addWidget(title);
        auto* text = new TextLabel(
            lost
                ? QStringLiteral(
                      "The system stopped honouring it, usually after Korvane updates. In Settings, switch Korvane off "
                      "and on again (or remove it with – and add it back).")
                : QStringLiteral(
                      "With Full Disk Access, Korvane can measure and empty the Trash, and see Mail downloads, "
                      "device backups and app data the system otherwise hides. Nothing leaves your computer."),
            TextStyle::caption, Tone::secondary);
        text->setWordWrap(true);
        words->layout()->addWidget(text);
        topLayout->addWidget(words, 1);
        layout_->addWidget(top);

        auto* bottom = Layouts::row(8);
        auto* bottomLayout = static_cast<QHBoxLayout*>(bottom->layout());
        if (opened_) {
            bottomLayout->addWidget(new Spinner(12));
            auto* waiting =
                new TextLabel(QStringLiteral("Waiting for you to switch it on…"), TextStyle::caption, Tone::secondary);
            waiting->setObjectName(QStringLiteral("waiting"));
            // Beside "Not now" and "Open Settings" the line has less room than it takes:
            // it wraps instead of running under them.
            waiting->setWordWrap(true);
            bottomLayout->addWidget(waiting, 1);
        } else {
            bottomLayout->addStretch(1);
        }
        // "Not now" is offered only while access is not lost; it stores on the model a snooze time
        // one week from now.
        if (!lost) {
            auto* later = new TextButton(QStringLiteral("Not now"), TextStyle::body, Tone::secondary);
            later->setObjectName(QStringLiteral("notNow"));
            connect(later, &TextButton::clicked, this,
                    [this] { model_.setAccessNudgeSnoozedUntil(Date::now().adding(week)); });
            bottomLayout->addWidget(later);
        }
        auto* open = new ProminentButton(QStringLiteral("Open Settings"));
        open->setObjectName(QStringLiteral("openSettings"));
        connect(open, &ProminentButton::clicked, this, [this] {
            // opened_ is set before the refresh request so that the redraw shows the waiting line,
            // and the settings are opened after that.
            opened_ = true;
            refresher_->request();
            openSettings_();
        });
        bottomLayout->addWidget(open);
        layout_->addWidget(bottom);
    });
}

}  // namespace korvane
