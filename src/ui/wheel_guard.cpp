/*
 * Wheel events on combo boxes, spin boxes and the line edits directly inside them go through one
 * application-wide filter. When the control does not hold focus, the filter resends the wheel to
 * each ancestor in turn until one accepts it, then swallows the original. The resending stops at a
 * window or at a widget with WA_NoMousePropagation. `guard` installs the filter and lowers the
 * control's focus policy so that the wheel cannot give it focus.
 */
#include "ui/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QWheelEvent>

namespace korvane::WheelGuard {

namespace {

bool guarded(const QWidget* widget) {
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

bool focusedWithin(const QWidget* widget) {
    const QWidget* focus = QApplication::focusWidget();
    return widget->hasFocus() || (focus && widget->isAncestorOf(focus));
}

class Filter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        if (event->type() != QEvent::Wheel) return false;
        auto* widget = static_cast<QWidget*>(watched);
        // A line edit inside a guarded control gets the wheel itself, so its parent is the control
        // whose focus decides.
        QWidget* control = guarded(widget) ? widget : widget->parentWidget();
        if (!control || !guarded(control) || focusedWithin(control)) return false;
        // Unfocused: the wheel goes on to what holds the control, as if it were not there.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QPointF position = wheel->position();
        QWidget* holder = control;
        while (!holder->isWindow() && holder->parentWidget() && !holder->testAttribute(Qt::WA_NoMousePropagation)) {
            // Shifts the point into the parent's coordinates: a wheel at (5,5) in a child placed
            // at (20,30) becomes (25,35).
            position += holder->pos();
            holder = holder->parentWidget();
            QWheelEvent passed(position, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                               wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source(),
                               wheel->pointingDevice());
            passed.setTimestamp(wheel->timestamp());
            QCoreApplication::sendEvent(holder, &passed);
            // The first ancestor that accepts it ends the walk, as normal propagation would.
            if (passed.isAccepted()) break;
        }
        // Handled here: Qt passes it on no further.
        event->accept();
        return true;
    }
};

QObject* filter() {
    // QPointer clears itself if the application object deletes the filter, so a later call makes a
    // new one.
    static QPointer<QObject> instance;
    if (!instance) instance = new Filter(QCoreApplication::instance());
    return instance;
}

// The wheel must not give focus: a click or Tab does.
void withoutWheelFocus(QWidget* widget) {
    // Only a policy that includes the wheel's bit is lowered; StrongFocus keeps focus by click and
    // Tab.
    if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
}

void watchField(QLineEdit* edit) {
    withoutWheelFocus(edit);
    // Removing first keeps a single install however often `guard` runs.
    edit->removeEventFilter(filter());
    edit->installEventFilter(filter());
}

}  // namespace

void guard(QWidget* widget) {
    if (!widget || !guarded(widget)) return;
    withoutWheelFocus(widget);
    for (auto* edit : widget->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)) watchField(edit);
    widget->removeEventFilter(filter());
    widget->installEventFilter(filter());
}

}  // namespace korvane::WheelGuard
