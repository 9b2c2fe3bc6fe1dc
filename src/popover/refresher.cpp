/*
 * Coalesces refresh requests for one widget, defers them to a later turn of the event loop, and
 * also supplies small layout helpers. A Refresher watches its view's Show event. request() either
 * marks the view stale while it is hidden or queues one call of the refresh function, and
 * refreshNow() runs that function at once. The Layouts helpers build margin-free box-layout
 * widgets and put content on a Card.
 */
#include "popover/refresher.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLayoutItem>

#include "ui/card.h"

namespace korvane {

// Parented to the view, so it is deleted with it, and the queued call below, which uses this
// object as its context, is dropped with it.
Refresher::Refresher(QWidget* view, std::function<void()> refresh)
    : QObject(view), view_(view), refresh_(std::move(refresh)) {
    view_->installEventFilter(this);
}

void Refresher::request() {
    if (!view_->isVisible()) {
        stale_ = true;
        return;
    }
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A refreshNow() in between clears pending_, so this queued call then does nothing.
            // Visibility is checked again because the view may have been hidden since the request.
            if (!pending_) return;
            pending_ = false;
            if (!view_->isVisible()) {
                stale_ = true;
                return;
            }
            refresh_();
        },
        Qt::QueuedConnection);
}

void Refresher::refreshNow() {
    pending_ = false;
    stale_ = false;
    refresh_();
}

bool Refresher::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Show && stale_) {
        stale_ = false;
        refresh_();
    }
    return false;
}

namespace Layouts {

QWidget* card(QWidget* content, int padding) {
    auto* card = new Card(padding);
    card->body()->setAlignment(Qt::Alignment());
    card->body()->addWidget(content);
    return card;
}

QWidget* column(int spacing, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

QWidget* row(int spacing, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

}  // namespace Layouts

}  // namespace korvane
