#include "ui/keyboard_focus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcutEvent>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "ui/colors.h"
#include "ui/kit_style.h"
#include "ui/row_keys.h"
#include "ui/scroll_reveal.h"
#include "ui/view_place.h"

namespace korvane {

namespace {

// The ring around the control that holds the keyboard focus, drawn from above it in its
// window: it follows the control wherever it moves or scrolls, and is cut where the
// control itself is cut from view (by the edge of a scrolling area), not where only the
// ring would reach past a panel's edge.
class FocusRing : public QWidget {
public:
    FocusRing() {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Layouts and splitters take no note of it.
        setAttribute(Qt::WA_NoChildEventsForParent);
        setFocusPolicy(Qt::NoFocus);
    }

    ~FocusRing() override { watch(false); }

    // The control to ring; none hides the ring.
    void follow(QWidget* control) {
        if (control != control_ || (control && control->window() != parentWidget())) {
            watch(false);
            control_ = control;
            if (control && control->window() != parentWidget()) setParent(control->window());
            watch(true);
        }
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                place();
                break;
            case QEvent::ParentChange:
                // The control or one of its ancestors moved elsewhere: follow it afresh,
                // once the move is done.
                QTimer::singleShot(0, this, [this] {
                    QWidget* control = control_;
                    follow(nullptr);
                    follow(control);
                });
                break;
            case QEvent::ChildAdded:
                // A newer child of the window would lie above the ring.
                if (watched == parentWidget()) QTimer::singleShot(0, this, [this] { place(); });
                break;
            default:
                break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        if (!control_) return;
        QPainter painter(this);
        painter.setClipRect(visible_);
        const qreal margin = KitStyle::focusRingMargin();
        // The window's colours: a control with colours of its own (a tinted button, one
        // with a style sheet) may hold those of another appearance.
        KitStyle::drawFocusRing(&painter, QRectF(rect()).adjusted(margin, margin, -margin, -margin),
                                KitStyle::focusRingRadius(control_), Colors::focusRing(palette()));
    }

private:
    // Watches the control, its ancestors and its window for what moves it.
    void watch(bool on) {
        for (const QPointer<QWidget>& widget : watched_) {
            if (widget) widget->removeEventFilter(this);
        }
        watched_.clear();
        if (!on) return;
        for (QWidget* at = control_; at; at = at->parentWidget()) {
            at->installEventFilter(this);
            watched_.emplace_back(at);
            if (at->isWindow()) break;
        }
    }

    void place() {
        QWidget* window = parentWidget();
        if (!control_ || !window || control_ == window || control_->window() != window || !control_->isVisible()) {
            hide();
            return;
        }
        const int margin = KitStyle::focusRingMargin();
        const QRect shape = KitStyle::focusRingShape(control_);
        QRect inWindow(control_->mapTo(window, shape.topLeft()), shape.size());
        // A control at the window's edge (a scrolling area as wide as the window) is ringed
        // just inside it.
        const QRect room = window->rect().adjusted(margin, margin, -margin, -margin);
        if (!room.contains(inWindow)) inWindow &= room;
        const QRect area = inWindow.adjusted(-margin, -margin, margin, margin);
        QRect visible(QPoint(0, 0), area.size());
        for (QWidget* at = control_->parentWidget(); at && at != window; at = at->parentWidget()) {
            const QRect box(at->mapTo(window, QPoint(0, 0)), at->size());
            if (!box.contains(inWindow)) visible &= box.translated(-area.topLeft());
        }
        if (visible.isEmpty()) {
            hide();
            return;
        }
        if (geometry() != area) setGeometry(area);
        if (visible != visible_) {
            visible_ = visible;
            update();
        }
        if (window->children().constLast() != this) raise();
        if (!isVisible()) show();
    }

    QPointer<QWidget> control_;
    std::vector<QPointer<QWidget>> watched_;
    QRect visible_;
};

// What a default action answers for: the button is the mark's parent.
class DefaultActionMark : public QObject {
public:
    DefaultActionMark(QAbstractButton* action, QWidget* within) : QObject(action), scope(within) {
        setObjectName(QLatin1String(name));
    }
    static constexpr char name[] = "_korvaneDefaultAction";
    QPointer<QWidget> scope;
};

const QEvent::Type keyTurnEnded = static_cast<QEvent::Type>(QEvent::registerEventType());

bool inKeyboardUse(const QWidget* widget) {
    return widget && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

// A control that takes typed text: the keys that move and press elsewhere edit it.
bool takesText(const QWidget* widget) {
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)) {
        return true;
    }
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && combo->isEditable();
}

bool isReturn(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isEscape(const QKeyEvent* key) {
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
}

// A key pressed on its own that only changes what the next key means.
bool isModifier(const QKeyEvent* key) {
    switch (key->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
            return true;
        default:
            return false;
    }
}

// What a key that acts does in a field that takes typed text: it types or erases there.
bool editsText(const QKeyEvent* key) {
    return key->key() == Qt::Key_Space || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace;
}

// A field that holds lines, where Return and Enter break them.
bool breaksLines(const QWidget* widget) {
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget)) return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget)) return !edit->isReadOnly();
    return false;
}

// How many event loops run inside one another now: a menu or a dialog that runs its own
// adds one for as long as it is open.
int loopDepth() {
    return QThread::currentThread()->loopLevel();
}

// A key that moves: the focus, a list's current row, a page, from tab to tab.
bool moves(int key) {
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

// A key that moves a list's current row.
bool movesCurrentRow(const QKeyEvent* key) {
    return key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && moves(key->key());
}

// A key that acts on the control it falls on, rather than type or call a shortcut.
bool actsOnControl(const QKeyEvent* key) {
    if ((key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) != Qt::NoModifier) return false;
    switch (key->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

// A key that changes the value of the control it falls on: the arrows, Page Up and Down,
// Home and End, whatever the modifiers, on a picker, a slider, a combo box, a switch;
// on a spin box, those that step it; a letter on a combo box, which picks the first
// choice it starts. A list moves its current row with them and shows where it went, and
// a text field its cursor: those keep them.
bool changesValue(const QWidget* control, const QKeyEvent* key) {
    if (qobject_cast<const QAbstractScrollArea*>(control)) return false;
    if (movesCurrentRow(key)) {
        if (!takesText(control)) return true;
        const bool steps = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
                           key->key() == Qt::Key_PageDown;
        return steps && !qobject_cast<const QLineEdit*>(control);
    }
    const auto* combo = qobject_cast<const QComboBox*>(control);
    return combo && !combo->isEditable() && !key->text().isEmpty() && key->text().front().isPrint();
}

// A window that a control opens and that answers its keys itself: a menu, a combo box's
// list, a tool tip. A popup window of the application's own (the popover the tray opens)
// follows the keyboard as any other window does.
bool ownsItsKeys(const QWidget* widget) {
    const QWidget* window = widget->window();
    const Qt::WindowType type = window->windowType();
    if (type == Qt::ToolTip) return true;
    return type == Qt::Popup && (qobject_cast<const QMenu*>(window) || window->parentWidget());
}

// The confirmation a Cancel closes: the item that holds it, or the line it stands in. An
// item is looked for only up to the scrolling area around the Cancel, so a whole list
// never counts as one confirmation.
const QWidget* confirmationOf(const QWidget* cancel) {
    for (const QWidget* at = cancel->parentWidget();
         at && !at->isWindow() && !qobject_cast<const QAbstractScrollArea*>(at); at = at->parentWidget()) {
        if (ViewPlace::identifies(at)) return at;
    }
    return cancel->parentWidget();
}

// The Cancel of the inline confirmation the focus is inside, if any.
QAbstractButton* cancelAround(QWidget* focus) {
    if (!focus) return nullptr;
    for (QAbstractButton* button : focus->window()->findChildren<QAbstractButton*>()) {
        if (!ViewPlace::isCancel(button) || !button->isVisible() || !button->isEnabled()) continue;
        const QWidget* confirmation = confirmationOf(button);
        if (confirmation && (confirmation == focus || confirmation->isAncestorOf(focus))) return button;
    }
    return nullptr;
}

// The row whose menu the menu key asks for with the focus on `focus`: the nearest widget
// around it, inside the list that holds it, that has a menu of its own or stands for an
// item (a row, a pick); else the focused control itself.
QWidget* menuOwner(QWidget* focus) {
    for (QWidget* at = focus; at && !at->isWindow(); at = at->parentWidget()) {
        // The list's viewport: the rows are inside it.
        if (at != focus && qobject_cast<const QAbstractScrollArea*>(at->parentWidget())) break;
        const Qt::ContextMenuPolicy policy = at->contextMenuPolicy();
        if (policy == Qt::CustomContextMenu || (policy == Qt::ActionsContextMenu && !at->actions().isEmpty()) ||
            ViewPlace::identifies(at)) {
            return at;
        }
    }
    return focus;
}

// The row a click fell in, inside a scrolling list of row widgets, if any.
QWidget* clickedRow(QWidget* clicked) {
    QWidget* row = menuOwner(clicked);
    if (row == clicked && !ViewPlace::identifies(clicked)) return nullptr;
    for (QWidget* at = row->parentWidget(); at && !at->isWindow(); at = at->parentWidget()) {
        if (qobject_cast<QScrollArea*>(at)) return row;
    }
    return nullptr;
}

// The default action of the place `at` is in, shown and enabled, if any.
QAbstractButton* defaultActionFor(QWidget* at) {
    QWidget* window = at->window();
    for (QObject* found : window->findChildren<QObject*>(QLatin1String(DefaultActionMark::name))) {
        const auto* mark = dynamic_cast<DefaultActionMark*>(found);
        auto* action = mark ? qobject_cast<QAbstractButton*>(mark->parent()) : nullptr;
        if (!action || !action->isVisible() || !action->isEnabled() || action->window() != window) continue;
        const QWidget* scope = mark->scope ? mark->scope.data() : window;
        if (scope == at || scope->isAncestorOf(at)) return action;
    }
    return nullptr;
}

}  // namespace

void KeyboardFocus::start() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || application->findChild<KeyboardFocus*>(QString(), Qt::FindDirectChildrenOnly)) return;
    new KeyboardFocus(application);
}

KeyboardFocus::KeyboardFocus(QApplication* application) : QObject(application) {
    application->installEventFilter(this);
    connect(application, &QApplication::focusChanged, this, [this] {
        refresh();
        revealSoon();
    });
}

KeyboardFocus::~KeyboardFocus() {
    delete ring_.data();
}

void KeyboardFocus::setDefaultAction(QAbstractButton* action, QWidget* scope) {
    start();
    new DefaultActionMark(action, scope);
}

void KeyboardFocus::setActsOnRow(QObject* binding, QAbstractItemView* view, std::function<QModelIndex()> row) {
    start();
    RowKeys::bind(binding, view, std::move(row));
}

bool KeyboardFocus::event(QEvent* event) {
    if (event->type() != keyTurnEnded) return QObject::event(event);
    keyTurn_ = false;
    turnEndPosted_ = false;
    return true;
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            // A window or dialog a key opened shows at once where the keyboard is.
            if (auto* window = qobject_cast<QWidget*>(watched);
                keyTurn_ && window && window->isWindow() && !ownsItsKeys(window)) {
                window->setAttribute(Qt::WA_KeyboardFocusChange);
                refreshSoon();
            }
            break;
        case QEvent::Hide:
            // A window shown again (the popover, at a click on the tray) starts without
            // the ring, until the keyboard is used there. One minimized, or taken off the
            // screen by the desktop, comes back as it was: the keys go on where they were.
            if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow() && !event->spontaneous()) {
                window->setAttribute(Qt::WA_KeyboardFocusChange, false);
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TabletPress:
        case QEvent::TouchBegin:
            mouseTookOver(watched);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                clicked(qobject_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event)->position().toPoint());
            }
            break;
        case QEvent::FocusIn:
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) mouseTookOver(watched);
            break;
        case QEvent::Wheel:
            if (auto* widget = qobject_cast<QWidget*>(watched)) lookedAway_ = widget->window();
            break;
        case QEvent::ContextMenu:
            // The desktop asks the focused control for its menu just before the menu key's
            // press, at each repeat too: the press, which alone tells a repeat from a new
            // press, answers it (see keyPressed). One no press follows is answered on its
            // own, once every event already waiting has been delivered.
            if (auto* widget = qobject_cast<QWidget*>(watched);
                event != asking_ && widget && widget == QApplication::focusWidget() && !ownsItsKeys(widget) &&
                static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
                const auto* request = static_cast<QContextMenuEvent*>(event);
                const unsigned number = ++menuRequests_;
                menuAsked_ = MenuRequest{widget, request->pos(), request->globalPos(), request->modifiers(), number};
                QTimer::singleShot(0, this, [this, number] { answerMenuRequest(number); });
                event->accept();
                return true;
            }
            break;
        case QEvent::Shortcut: {
            const QKeySequence keys = static_cast<QShortcutEvent*>(event)->key();
            const auto bound = RowKeys::boundRow(watched);
            if (bound && (shownKeyHeld_ || RowKeys::leftOut(*bound) ||
                          (!keys.isEmpty() && showsRowFirst(bound->view, bound->row, keys[0].key())))) {
                event->accept();
                return true;
            }
            // A command's shortcut held down runs it once, a command on a row too; one
            // that moves (from tab to tab, up a folder) goes on.
            if (shortcutHeld_ && (bound || keys.isEmpty() || !moves(keys[0].key()))) {
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::Move:
        case QEvent::Resize:
            if (movesFocusedControl(qobject_cast<QWidget*>(watched), event->type())) revealSoon();
            break;
        case QEvent::ShortcutOverride:
            // A new key. Tab with one control to go to marks the window without moving
            // the focus, and so does a shortcut that only focuses its control.
            pressesDone();
            noteKey(static_cast<QKeyEvent*>(event));
            refreshSoon();
            shownKeyHeld_ = heldOnShown(static_cast<QKeyEvent*>(event));
            shortcutHeld_ = isRepeat(static_cast<QKeyEvent*>(event));
            // A key that acts, held down, reaches no shortcut either; its press is dropped
            // on its way to the control.
            if (overridesShortcut(static_cast<QKeyEvent*>(event)) ||
                repeatsAnAction(qobject_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            noteKey(static_cast<QKeyEvent*>(event));
            refreshSoon();
            if (auto* receiver = qobject_cast<QWidget*>(watched))
                return keyPressed(receiver, static_cast<QKeyEvent*>(event));
            break;
        case QEvent::KeyRelease:
            pressesDone();
            noteKey(static_cast<QKeyEvent*>(event));
            startKeyTurn();
            break;
        default:
            break;
    }
    return false;
}

bool KeyboardFocus::overridesShortcut(QKeyEvent* key) const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || ownsItsKeys(focus)) return false;
    // The key goes to the focused control, not to a shortcut of the window.
    if (isReturn(key)) return inKeyboardUse(focus);
    if (isEscape(key)) return cancelAround(focus) != nullptr;
    return false;
}

bool KeyboardFocus::keyPressed(QWidget* receiver, QKeyEvent* key) {
    if (ownsItsKeys(receiver)) {
        // A menu or a list that a control opened answers its own keys, once a press too.
        if (!repeatsAnAction(receiver, key)) return false;
        key->accept();
        return true;
    }
    startKeyTurn();
    // A key ends the user's look elsewhere; Shift, Ctrl or Alt alone changes nothing.
    if (!isModifier(key)) lookedAway_ = nullptr;
    // The desktop's request for a menu that came with this press of the menu key, its
    // repeats' too, so that none is answered on its own.
    const std::optional<MenuRequest> asked =
        RowKeys::opensMenu(key) ? std::exchange(menuAsked_, std::nullopt) : std::nullopt;
    // The same key that brought its control or row into sight, or any key that acts, held
    // down.
    if (heldOnShown(key) || repeatsAnAction(receiver, key)) {
        key->accept();
        return true;
    }
    // The control the key falls on first; after it, the key is passed on to the widgets
    // around it, only where that control left it, whatever ran in between (the menu it
    // opened, with the keys that closed it).
    const int depth = loopDepth();
    forgetPressesFrom(depth + 1);
    const Press* followed = presses_.empty() ? nullptr : &presses_.back();
    const bool passedOn = followed && followed->event == key && followed->depth == depth && followed->on &&
                          receiver != followed->on && receiver->isAncestorOf(followed->on);
    QWidget* control = passedOn ? followed->on.data() : receiver;
    if (!passedOn) {
        forgetPressesFrom(depth);
        presses_.push_back(Press{key, receiver, depth});
    }
    QWidget* window = control->window();
    const bool wasInKeyboardUse = inKeyboardUse(control);
    // A key that would act on what is not whole in sight, or change the value of a
    // control that is not, brings it into sight and does nothing else.
    if (!passedOn && (RowKeys::actsOnRow(key) || changesValue(control, key)) &&
        showsTargetFirst(control, key, wasInKeyboardUse)) {
        key->accept();
        return true;
    }
    // The menu key and Shift+F10 ask for a menu at their press; the key goes on to the
    // control, as it does after the desktop's request.
    if (!passedOn && RowKeys::opensMenu(key)) {
        const QPointer<QWidget> asker = control;
        askForMenu(control, key->modifiers(), asked);
        // What the menu did may have taken the control away, before the key reached it.
        if (!asker) {
            key->accept();
            return true;
        }
    }
    // A key that moves a list's current row keeps that row whole in sight, through the
    // page around the list too, once the list has moved it.
    if (auto* view = qobject_cast<QAbstractItemView*>(control); view && !passedOn && movesCurrentRow(key)) {
        QTimer::singleShot(0, view, [view] {
            if (view->isVisible()) RowKeys::bring(view, view->currentIndex());
        });
    }
    if (!passedOn && actsOnControl(key) && !takesText(control) && !wasInKeyboardUse) {
        window->setAttribute(Qt::WA_KeyboardFocusChange);
    }
    if (isEscape(key) && !passedOn) {
        if (QAbstractButton* cancel = cancelAround(control)) {
            cancel->click();
            key->accept();
            return true;
        }
        return false;
    }
    if (!isReturn(key)) return false;
    if (wasInKeyboardUse) {
        auto* button = qobject_cast<QAbstractButton*>(control);
        if (passedOn || !button) {
            // Where the control itself did nothing with it, nothing else does.
            if (passedOn) {
                key->accept();
                return true;
            }
            return false;
        }
        if (button->isEnabled()) button->click();
        key->accept();
        return true;
    }
    if (passedOn) return false;
    if (QAbstractButton* action = defaultActionFor(control)) {
        // Held down in a field that breaks lines, Return goes on there, not here.
        if (!isRepeat(key)) action->click();
        key->accept();
        return true;
    }
    return false;
}

// What the key would act on, when it is not whole in sight, is brought into sight: the
// default action that Return and Enter press with the mouse in use; a list's current row;
// the menu key's row; else the control. The control is ringed, so the next key's target
// shows; a default action is not, as ringing would give Return to the control instead.
bool KeyboardFocus::showsTargetFirst(QWidget* control, const QKeyEvent* key, bool keyboardUse) {
    if (isReturn(key) && !keyboardUse) {
        if (QAbstractButton* action = defaultActionFor(control)) return showsFirst(action, key->key());
    }
    bool shown = false;
    if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        shown = showsRowFirst(view, view->currentIndex(), key->key());
    } else if (!(takesText(control) && editsText(key))) {
        shown = showsFirst(RowKeys::opensMenu(key) ? menuOwner(control) : control, key->key());
    }
    // A command on a row (a page's button on the highlighted result) pressed from the
    // keyboard acts on that row, as its shortcut does: the row shows first.
    if (const auto bound = RowKeys::boundRow(control); bound && !RowKeys::opensMenu(key)) {
        if (RowKeys::leftOut(*bound)) {
            shown = true;
        } else {
            shown = showsRowFirst(bound->view, bound->row, key->key()) || shown;
        }
    }
    if (shown) ring(control);
    return shown;
}

// Brings the row into sight when it is out of it; the key that asked does nothing else, nor
// do its repeats while it is held down.
bool KeyboardFocus::showsRowFirst(QAbstractItemView* view, const QModelIndex& row, int key) {
    if (!RowKeys::showFirst(view, row)) return false;
    shownKey_ = key;
    return true;
}

// The same for a widget, brought with the room of the focus ring around it. Where nothing
// could move it is as much in sight as it can be, and the key acts.
bool KeyboardFocus::showsFirst(QWidget* widget, int key) {
    if (!widget || !widget->isVisible() || inSight(widget, widget->rect())) return false;
    if (!showWhole(widget, KitStyle::focusRingMargin())) return false;
    shownKey_ = key;
    return true;
}

void KeyboardFocus::ring(QWidget* control) {
    control->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    refreshSoon();
}

// Whether the key is the one that last brought something into sight, still held down; a
// new press lets it go.
bool KeyboardFocus::heldOnShown(const QKeyEvent* key) {
    if (!isRepeat(key)) {
        shownKey_ = 0;
        return false;
    }
    return shownKey_ != 0 && key->key() == shownKey_;
}

// Whether the press repeats a key held down: Qt marks it so, or it comes at the time stamp
// of that key's release just before it. X sends each repeat as a release and a press at one
// time stamp, and Qt's X plugin marks the two as repeated only when it reads the press
// together with the release; else neither is marked. A real release and the next press of
// the same key never share a millisecond.
bool KeyboardFocus::isRepeat(const QKeyEvent* key) const {
    if (key->isAutoRepeat()) return true;
    return releasedKey_ != 0 && key->key() == releasedKey_ && key->timestamp() != 0 && key->timestamp() == releasedAt_;
}

// Whether the press repeats a key that acts, held down: a repeat that only a field taking
// text goes on with (typing, erasing, breaking lines).
bool KeyboardFocus::repeatsAnAction(const QWidget* target, const QKeyEvent* key) const {
    if (!RowKeys::actsOnRow(key) || !isRepeat(key)) return false;
    if (!target || !takesText(target)) return true;
    const bool breaksLine = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && breaksLines(target);
    return !editsText(key) && !breaksLine;
}

// A key comes at the depth of loops now: every press followed there or deeper has been
// delivered.
void KeyboardFocus::pressesDone() {
    forgetPressesFrom(loopDepth());
}

void KeyboardFocus::forgetPressesFrom(int depth) {
    std::erase_if(presses_, [depth](const Press& press) { return press.depth >= depth; });
}

// Keeps the last key let go until another key comes (the same press is seen as it is
// offered as a shortcut, and by each widget it is passed on to).
void KeyboardFocus::noteKey(const QKeyEvent* key) {
    if (key->type() == QEvent::KeyRelease) {
        releasedKey_ = key->key();
        releasedAt_ = key->timestamp();
    } else if (key->key() != releasedKey_ || key->timestamp() != releasedAt_) {
        releasedKey_ = 0;
    }
}

// Asks the control for its menu as the desktop asks for the menu key's, at its cursor (a
// list's, at its current row): the control opens it, or passes the request on to the
// widgets around it, up to the row that has one. The desktop's own request, when it came
// for this control, is passed on as it was.
void KeyboardFocus::askForMenu(QWidget* control, Qt::KeyboardModifiers modifiers,
                               const std::optional<MenuRequest>& asked) {
    QPoint at;
    QPoint globalAt;
    if (asked && asked->widget == control) {
        at = asked->at;
        globalAt = asked->globalAt;
        modifiers = asked->modifiers;
    } else {
        at = control->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        globalAt = control->mapToGlobal(at);
    }
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, globalAt, modifiers);
    // The menu may run a loop of its own until it closes.
    const QEvent* outer = std::exchange(asking_, &request);
    QApplication::sendEvent(control, &request);
    asking_ = outer;
}

// A request for a menu that no press of the menu key came with: judged as such a press.
void KeyboardFocus::answerMenuRequest(unsigned number) {
    if (!menuAsked_ || menuAsked_->number != number) return;
    const MenuRequest asked = *std::exchange(menuAsked_, std::nullopt);
    QWidget* widget = asked.widget;
    if (!widget || !widget->isVisible() || widget != QApplication::focusWidget()) return;
    auto* view = qobject_cast<QAbstractItemView*>(widget);
    if (view ? showsRowFirst(view, view->currentIndex(), Qt::Key_Menu) : showsFirst(menuOwner(widget), Qt::Key_Menu)) {
        ring(widget);
        return;
    }
    askForMenu(widget, asked.modifiers, asked);
}

// A click brings the row it fell in whole into sight, once the click is done: a list's
// row that became current, a row of a list built of row widgets. A row longer than the
// room stays where it is, under the pointer.
void KeyboardFocus::clicked(QWidget* widget, QPoint at) {
    if (!widget || clickPending_) return;
    auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget());
    if (view && view->viewport() != widget) view = nullptr;
    const QPersistentModelIndex row = view ? QPersistentModelIndex(view->indexAt(at)) : QPersistentModelIndex();
    QPointer<QWidget> rowWidget = view ? nullptr : clickedRow(widget);
    if (view ? !row.isValid() : !rowWidget) return;
    clickPending_ = true;
    QTimer::singleShot(0, this, [this, list = QPointer<QAbstractItemView>(view), row, rowWidget] {
        clickPending_ = false;
        if (list) {
            if (list->isVisible() && list->currentIndex() == row &&
                fitsInSight(list->viewport(), list->visualRect(row))) {
                RowKeys::bring(list, row);
            }
        } else if (rowWidget && rowWidget->isVisible() && fitsInSight(rowWidget, rowWidget->rect())) {
            showWhole(rowWidget, 0);
        }
    });
}

void KeyboardFocus::startKeyTurn() {
    keyTurn_ = true;
    if (turnEndPosted_) return;
    turnEndPosted_ = true;
    // Behind every event already waiting, and those these post in turn.
    QCoreApplication::postEvent(this, new QEvent(keyTurnEnded), Qt::LowEventPriority);
}

// Every window the keyboard was in use in forgets it: the one clicked, and the one a
// clicked menu or list opened from.
void KeyboardFocus::mouseTookOver(QObject* watched) {
    keyTurn_ = false;
    bool changed = false;
    const auto forget = [&changed](QWidget* window) {
        if (!window || !window->testAttribute(Qt::WA_KeyboardFocusChange)) return;
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        changed = true;
    };
    if (auto* widget = qobject_cast<QWidget*>(watched)) forget(widget->window());
    for (const QPointer<QWidget>& window : keyboardWindows_) forget(window);
    keyboardWindows_.clear();
    if (changed) refresh();
}

void KeyboardFocus::refreshSoon() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshPending_ = false;
        refresh();
    });
}

void KeyboardFocus::refresh() {
    QWidget* focused = QApplication::focusWidget();
    const bool shown = focused && KitStyle::showsFocusRing(focused);
    // A dialog closed since is forgotten, though no click came: the keyboard alone may run
    // the tray's app all day.
    std::erase_if(keyboardWindows_, [](const QPointer<QWidget>& window) { return !window; });
    if (shown &&
        std::find(keyboardWindows_.begin(), keyboardWindows_.end(), focused->window()) == keyboardWindows_.end()) {
        keyboardWindows_.emplace_back(focused->window());
    }
    if (focused != painted_ || shown != paintedShown_) {
        // A control that draws its own ring, and an item view's current row, show the
        // change at their next painting.
        for (QWidget* control : {painted_.data(), focused}) {
            if (!control) continue;
            if (auto* view = qobject_cast<QAbstractScrollArea*>(control)) view->viewport()->update();
            control->update();
        }
        painted_ = focused;
        paintedShown_ = shown;
    }
    QWidget* ringed = shown && !focused->isWindow() && !KitStyle::drawsOwnFocusRing(focused) ? focused : nullptr;
    if (ringed && !ring_) ring_ = new FocusRing;
    if (ring_) static_cast<FocusRing*>(ring_.data())->follow(ringed);
}

// Whether a move or resize of `widget` may have taken the focused control out of view:
// it is that control or holds it, and the window is in keyboard use. A scrolling area
// moving its content is a scroll, not a move.
bool KeyboardFocus::movesFocusedControl(const QWidget* widget, QEvent::Type type) const {
    QWidget* focus = QApplication::focusWidget();
    if (!widget || !focus || (widget != focus && !widget->isAncestorOf(focus))) return false;
    if (!inKeyboardUse(focus) || focus->window() == lookedAway_) return false;
    if (type == QEvent::Move) {
        const QWidget* viewport = widget->parentWidget();
        const auto* area = qobject_cast<const QScrollArea*>(viewport ? viewport->parentWidget() : nullptr);
        if (area && area->widget() == widget) return false;
    }
    return true;
}

void KeyboardFocus::revealSoon() {
    if (revealPending_) return;
    revealPending_ = true;
    QTimer::singleShot(0, this, [this] { reveal(); });
}

void KeyboardFocus::reveal() {
    // Each layout that changes asks the one around it in turn; all of them are done here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    revealPending_ = false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !inKeyboardUse(focus) || focus->window() == lookedAway_ || !focus->isVisible()) return;
    // A list taller than the room shows its current row rather than its top.
    auto* view = qobject_cast<QAbstractItemView*>(focus);
    const bool onRow = view && view->currentIndex().isValid();
    if (!onRow || fitsInSight(focus, focus->rect())) showWhole(focus, KitStyle::focusRingMargin());
    if (onRow) RowKeys::bring(view, view->currentIndex());
}

}  // namespace korvane
