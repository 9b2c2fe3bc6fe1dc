#include "ui/scroll_room.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace korvane::ScrollRoom {

namespace {

constexpr char keeperName[] = "_korvaneScrollRoom";

// Holds the room on one scroll bar: the bar's child, watching the cover it is kept for.
class Keeper : public QObject {
public:
    explicit Keeper(QScrollBar* bar) : QObject(bar), bar_(bar), natural_(bar->maximum()) {
        setObjectName(QLatin1String(keeperName));
        // The area sets the bar's range from its content; the room goes on top of that.
        // The range is announced before the value is held to it, so the place the user
        // scrolled to in the room stays.
        connect(bar, &QAbstractSlider::rangeChanged, this, [this](int, int maximum) {
            if (setting_) return;
            natural_ = maximum;
            apply();
        });
    }

    void grow(QWidget* cover, int steps) {
        if (cover != cover_) {
            if (cover_) {
                cover_->removeEventFilter(this);
                disconnect(cover_, nullptr, this, nullptr);
            }
            cover_ = cover;
            cover->installEventFilter(this);
            connect(cover, &QObject::destroyed, this, [this] { giveUp(); });
        }
        extra_ += steps;
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == cover_ && event->type() == QEvent::Hide) giveUp();
        return false;
    }

private:
    void apply() {
        if (!bar_) return;
        setting_ = true;
        bar_->setMaximum(natural_ + extra_);
        setting_ = false;
    }

    // The content ends where it does again; a later cover finds no keeper here.
    void giveUp() {
        extra_ = 0;
        apply();
        setObjectName(QString());
        if (cover_) {
            cover_->removeEventFilter(this);
            disconnect(cover_, nullptr, this, nullptr);
        }
        if (bar_) disconnect(bar_, nullptr, this, nullptr);
        deleteLater();
    }

    QPointer<QScrollBar> bar_;
    QPointer<QWidget> cover_;
    int natural_;
    int extra_ = 0;
    bool setting_ = false;
};

Keeper* keeperOf(QAbstractScrollArea* area) {
    return dynamic_cast<Keeper*>(
        area->verticalScrollBar()->findChild<QObject*>(QLatin1String(keeperName), Qt::FindDirectChildrenOnly));
}

}  // namespace

void grow(QAbstractScrollArea* area, QWidget* cover, int steps) {
    if (!area || !cover || steps <= 0) return;
    Keeper* keeper = keeperOf(area);
    if (!keeper) keeper = new Keeper(area->verticalScrollBar());
    keeper->grow(cover, steps);
}

}  // namespace korvane::ScrollRoom
