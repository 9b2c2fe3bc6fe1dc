#pragma once

// One model of the keyboard for every window: the ring shows where the keyboard is, and a
// key acts there and nowhere else.
//
// A window is in keyboard use from the moment the keyboard moves its focus (Tab, Shift+Tab,
// a shortcut that focuses a control) or a key acts on a control in it outside a text field
// (Space, Return, Enter, the arrows, Escape and the like), until the next click; a window
// or dialog opened by a key press starts in keyboard use. While a window is in keyboard use:
// - its focused control shows the focus ring (KitStyle draws it);
// - Return and Enter act on the focused control as Space does: a button is pressed. Any
//   other control does with them what it does itself (a text field, a list opening its
//   row), and they go nowhere else: not to a shortcut, not to a page's default action, not
//   to a dialog's default button. Two keys pressed in turn on what the ring shows can never
//   carry out the action of a control the ring never reached;
// - every scrolling area keeps the focused control whole in view, as the focus moves and as
//   the content moves under it, until the wheel scrolls: where to look is then the user's;
// - a key that moves a list's current row keeps that row whole in sight, through every
//   scrolling area around the list.
// Whatever the keyboard's use, a key that acts or changes a value acts only on what stands
// whole in sight (see scroll_reveal.h): inside every scrolling area around it and under
// nothing drawn over it, such as a toast, for as long as the toast is drawn (also as it
// slides away). Those keys are Space, Select, Return, Enter, Delete, Backspace and the
// menu key, whatever the modifiers held with them, and Shift+F10; the arrows, Page Up and
// Down, Home and End on a control that holds a value (a picker, a slider, a combo box, a
// switch; on a spin box, those that step it) and a letter on a combo box; and a page's
// commands on a row, by their shortcut or by their button pressed from the keyboard. It is
// judged when the key comes, by where the target is, whatever scrolled it there (the
// wheel, the scroll bar, the program, an update). The target is the focused control; a
// list's current row (see RowKeys); for a command on a row, that row; for the menu key and
// Shift+F10, the row the focused control stands in; for Return and Enter with the mouse in
// use, the default action. A key whose target is not whole in sight brings it whole into
// sight, rings the focused control, and does nothing else; held down, its repeats go on
// doing nothing until it is let go; the next press acts. A repeat is a press Qt marks as
// one, or a press that comes at the very time stamp of the release of the same key just
// before it: X sends a held key so, and Qt's X plugin marks the pair as a repeat only when
// it reads the press together with the release. Whatever it falls on, in sight or not (a
// button, a switch, a list's row or tick, a menu or list a control opened), a key that
// acts acts once for each press, held down or not: its repeats do nothing; and so does a
// command's shortcut, whatever its keys, unless the command moves (from tab to tab, up a
// folder) and is no command on a row. A field that takes text keeps its own editing:
// Space, Delete and Backspace go on typing and erasing there, and Return and Enter
// breaking lines in one that holds lines. The keys that move (Tab, the arrows, Page Up and
// Down, Home and End), and so a slider's or spin box's steps, repeat as ever. A command on
// a row does nothing while its list is shown without that row (a filter took it out). A
// scrolling area a toast lies over at its foot scrolls on past its end while the toast is
// there (see scroll_room.h), so its last row or control comes clear of it like any other.
// Only where nothing can move the target further (no scrolling area holds it, or it is
// longer than the room) is it as much in sight as it can be, and the key acts. In a field
// that takes text, Space, Delete and Backspace type and the arrows move the cursor as
// ever; in a list, the arrows move the current row, which the list then shows. Shift, Ctrl
// or Alt alone changes nothing.
// The menu key and Shift+F10 ask for one menu at each press, and for none while held
// down: that of the focused control or of the row it stands in, at its cursor (a list's
// current row), as the desktop asks for the menu key. The desktop's own request comes just
// before the menu key's press and waits for it, as only the press tells a repeat from a
// new press; a request no press follows is answered on its own.
// A click on a row brings that row whole into sight.
// With the mouse in use, Return and Enter press the default action of the place the focus
// is in, as a click on it would.
//
// Escape, with the focus inside an inline confirmation (the item that holds a Cancel
// marked by ViewPlace::markCancel, else the line that holds that Cancel), closes it as its
// Cancel does.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QAbstractItemView;
class QApplication;
class QKeyEvent;
class QModelIndex;

namespace korvane {

class KeyboardFocus : public QObject {
    Q_OBJECT
public:
    // Follows the keyboard through every window of the application from now on, for as
    // long as it lives; once, however often it is asked. The application's style starts it,
    // and so does every window that takes keys.
    static void start();
    ~KeyboardFocus() override;

    // Makes `action` the default action of `scope` (an ancestor of it; its window when
    // none): with the mouse in use, Return and Enter press it while the focus is in `scope`
    // and it is shown and enabled.
    static void setDefaultAction(QAbstractButton* action, QWidget* scope = nullptr);

    // Makes `binding` (a QShortcut, or a button with a shortcut) a command on a row of
    // `view`: the row `row` gives, the view's current row when none is given. Its key
    // then acts only while that row is in view, as the view's own keys do.
    static void setActsOnRow(QObject* binding, QAbstractItemView* view, std::function<QModelIndex()> row = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // A request for a menu by the keyboard: of `widget`, at `at` in it.
    struct MenuRequest {
        QPointer<QWidget> widget;
        QPoint at;
        QPoint globalAt;
        Qt::KeyboardModifiers modifiers;
        unsigned number = 0;
    };

    explicit KeyboardFocus(QApplication* application);
    bool keyPressed(QWidget* receiver, QKeyEvent* key);
    bool showsTargetFirst(QWidget* control, const QKeyEvent* key, bool keyboardUse);
    bool showsRowFirst(QAbstractItemView* view, const QModelIndex& row, int key);
    bool showsFirst(QWidget* widget, int key);
    void ring(QWidget* control);
    bool heldOnShown(const QKeyEvent* key);
    bool isRepeat(const QKeyEvent* key) const;
    bool repeatsAnAction(const QWidget* target, const QKeyEvent* key) const;
    void pressesDone();
    void forgetPressesFrom(int depth);
    void noteKey(const QKeyEvent* key);
    void askForMenu(QWidget* control, Qt::KeyboardModifiers modifiers, const std::optional<MenuRequest>& asked);
    void answerMenuRequest(unsigned number);
    void clicked(QWidget* widget, QPoint at);
    bool overridesShortcut(QKeyEvent* key) const;
    void startKeyTurn();
    void mouseTookOver(QObject* watched);
    void refresh();
    void refreshSoon();
    bool movesFocusedControl(const QWidget* widget, QEvent::Type type) const;
    void revealSoon();
    void reveal();

    QPointer<QWidget> ring_;
    std::vector<QPointer<QWidget>> keyboardWindows_;
    QPointer<QWidget> painted_;
    bool paintedShown_ = false;
    bool refreshPending_ = false;
    bool revealPending_ = false;
    bool clickPending_ = false;
    // A key's turn lasts until what it set going is done: a window shown meanwhile was
    // opened by that key.
    bool keyTurn_ = false;
    bool turnEndPosted_ = false;
    // The key presses on their way, the outermost first: each with the control it fell on
    // first and the depth of event loops it came at. A menu or dialog that a press opens
    // runs a loop of its own; the keys handled there (the press's own release, the Escape
    // that closes the menu) leave the press that is still on its way below them, to be
    // passed on as it was once the loop ends. A key that comes at a depth ends every press
    // followed there or deeper: their delivery is done.
    struct Press {
        const QKeyEvent* event = nullptr;
        QPointer<QWidget> on;
        int depth = 0;
    };
    std::vector<Press> presses_;
    // The window the wheel scrolled in since the last key: there the scrolling areas stop
    // keeping the focused control in view, as where to look is the user's. Whether a key
    // acts never depends on it, only on where its target is when the key comes.
    QPointer<QWidget> lookedAway_;
    // The key whose press last brought a control or row into sight, until it is let go;
    // and whether the key on its way (its shortcut's turn) is that key held down.
    int shownKey_ = 0;
    bool shownKeyHeld_ = false;
    // Whether the key on its way (its shortcut's turn) repeats one held down.
    bool shortcutHeld_ = false;
    // The last key let go and its time stamp, until another key comes: the press of that
    // key at that same time stamp repeats it.
    int releasedKey_ = 0;
    quint64 releasedAt_ = 0;
    // The desktop's request for a menu, waiting for the menu key's press it came with;
    // numbered, so that only its own turn answers it when no press comes.
    std::optional<MenuRequest> menuAsked_;
    unsigned menuRequests_ = 0;
    // The request for a menu this filter sends itself, let through.
    const QEvent* asking_ = nullptr;
};

}  // namespace korvane
