#include "popover/pinned_panel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QSizeGrip>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>
#include <utility>
#include <vector>

#include "app/app_model.h"
#include "popover/popover_view.h"
#include "ui/kept_frame.h"
#include "ui/window_manager.h"

namespace korvane {

namespace {

// The panel window: frameless, on top, a tool window so it stays out of the task bar,
// on every workspace; Esc and the window manager's close unpin it; dragging its
// background moves it (a press and release in place, a touchpad's tap, leaves it); the corner grip resizes it; every move and resize is saved (a
// moment later, so a drag writes once).
class FloatingPanel : public QWidget {
public:
    explicit FloatingPanel(AppModel& model)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), model_(model) {
        setObjectName(QStringLiteral("pinnedPanel"));
        setWindowTitle(QStringLiteral("Korvane"));
        setAttribute(Qt::WA_DeleteOnClose, false);
        view_ = new PopoverView(model, PopoverTab::clean, true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view_);
        auto* grip = new QSizeGrip(this);
        grip->setObjectName(QStringLiteral("resizeGrip"));
        grip->resize(14, 14);
        grip_ = grip;
        setMinimumWidth(PopoverView::pixelWidth());
        resize(PopoverView::pixelWidth(), PopoverView::windowHeight());
        save_.setSingleShot(true);
        save_.setInterval(300);
        QObject::connect(&save_, &QTimer::timeout, this, [this] { saveFrame(); });
        KeptFrame::mark(*this);
    }

    PopoverView* view() const { return view_; }
    bool tracking = false;  // frame saving starts once the panel is placed

    // The panel is going: a frame still waiting to be saved is saved now, while the model
    // is sure to be there, and nothing is saved after.
    void stopTracking() {
        tracking = false;
        if (!save_.isActive()) return;
        save_.stop();
        saveFrame();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            QTimer::singleShot(0, qApp, [] { PinnedPanel::close(); });
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void showEvent(QShowEvent* event) override {
        WindowManager::showOnEveryWorkspace(*this);
        QWidget::showEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        // Only a close from outside (the window manager's button or menu) unpins: the
        // windows closed as the app quits leave the panel pinned for the next start.
        if (!event->spontaneous() || !event->isAccepted()) return;
        QTimer::singleShot(0, qApp, [self = QPointer<FloatingPanel>(this)] {
            if (self && self == PinnedPanel::panel() && self->isHidden()) PinnedPanel::close();
        });
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) pressedAt_ = event->globalPosition().toPoint();
        QWidget::mousePressEvent(event);
    }
    // The window manager's move starts only once the pointer has gone the drag distance
    // with the button held: started on the press, a quick tap left the manager moving the
    // panel after a pointer whose button was already up.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (pressedAt_ && event->buttons().testFlag(Qt::LeftButton) &&
            (event->globalPosition().toPoint() - *pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
            pressedAt_.reset();
            // The toolkit may not have heard the release (a window manager can keep it):
            // the window system says whether the button is still down.
            if (windowHandle() && WindowManager::primaryButtonHeld().value_or(true)) windowHandle()->startSystemMove();
        }
        QWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) pressedAt_.reset();
        QWidget::mouseReleaseEvent(event);
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (tracking) save_.start();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
        grip_->move(width() - grip_->width(), height() - grip_->height());
        grip_->raise();
        if (tracking) save_.start();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
    }

private:
    void saveFrame() { model_.settings().setFrame(QString::fromLatin1(PinnedPanel::frameName), saveGeometry()); }

    AppModel& model_;
    PopoverView* view_;
    QWidget* grip_;
    QTimer save_;
    std::optional<QPoint> pressedAt_;
};

QPointer<FloatingPanel>& thePanel() {
    static QPointer<FloatingPanel> panel;
    return panel;
}

std::function<QRect()>& trayIconPlace() {
    static std::function<QRect()> place;
    return place;
}

// The prompts up now, and the stand-in windows hidden for them.
int promptsUp = 0;
std::vector<QPointer<QWidget>>& hiddenForPrompts() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

bool isPopoverWindow(const QWidget* window) {
    return window->objectName() == QLatin1String("popover");
}

// Without a tray the popover is an ordinary window, the only one the user has; with one it
// is a popup, gone as soon as the user works elsewhere.
bool isStandIn(const QWidget* window) {
    return isPopoverWindow(window) && window->windowType() != Qt::Popup;
}

}  // namespace

QRect PinnedPanel::firstFrame(QSize size, QRect available, QRect icon) {
    const QRect first(QPoint(available.x() + available.width() - size.width() - 16, available.y() + 8), size);
    if (icon.isEmpty() || !first.intersects(icon)) return first;
    const QRect candidates[] = {
        QRect(QPoint(first.x(), icon.y() + icon.height() + 8), size),
        QRect(QPoint(icon.x() - 8 - size.width(), first.y()), size),
    };
    for (const QRect& candidate : candidates) {
        if (available.contains(candidate) && !candidate.intersects(icon)) return candidate;
    }
    return first;
}

void PinnedPanel::setTrayIconPlace(std::function<QRect()> place) {
    trayIconPlace() = std::move(place);
}

bool PinnedPanel::isPinned() {
    return thePanel() && thePanel()->isVisible();
}

QWidget* PinnedPanel::panel() {
    return thePanel();
}

PopoverView* PinnedPanel::view() {
    return thePanel() ? thePanel()->view() : nullptr;
}

bool PinnedPanel::isFloating() {
    return thePanel() && thePanel()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void PinnedPanel::closeMenuBarWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (isPopoverWindow(window) && window->isVisible()) window->hide();
    }
}

void PinnedPanel::show(AppModel& model) {
    closeMenuBarWindow();
    if (!thePanel()) {
        auto* panel = new FloatingPanel(model);
        const QByteArray frame = model.settings().frame(QString::fromLatin1(frameName));
        if (frame.isEmpty() || !panel->restoreGeometry(frame)) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect icon = trayIconPlace() ? trayIconPlace()() : QRect();
                panel->setGeometry(firstFrame(panel->size(), screen->availableGeometry(), icon));
            }
        }
        panel->tracking = true;
        thePanel() = panel;
    }
    thePanel()->show();
    thePanel()->raise();
    thePanel()->activateWindow();
    model.settings().setValue(QString::fromLatin1(pinnedKey), true);
}

void PinnedPanel::close() {
    AppModel* model = AppModel::current();
    if (FloatingPanel* panel = thePanel()) {
        panel->stopTracking();
        panel->hide();
        panel->deleteLater();
        thePanel() = nullptr;
    }
    if (model) model->settings().setValue(QString::fromLatin1(pinnedKey), false);
}

void PinnedPanel::restore(AppModel& model) {
    if (restores(model)) show(model);
}

bool PinnedPanel::restores(const AppModel& model) {
    return model.settings().boolValue(QString::fromLatin1(pinnedKey), false);
}

void PinnedPanel::stepAside() {
    ++promptsUp;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (isStandIn(window) && window->isVisible()) hiddenForPrompts().emplace_back(window);
    }
    closeMenuBarWindow();
    if (FloatingPanel* panel = thePanel()) {
        const bool visible = panel->isVisible();
        panel->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        if (visible) {
            panel->show();
            panel->lower();
        }
    }
}

void PinnedPanel::stepBack() {
    if (promptsUp > 0 && --promptsUp > 0) return;
    const std::vector<QPointer<QWidget>> hidden = std::exchange(hiddenForPrompts(), {});
    FloatingPanel* panel = thePanel();
    if (panel && !panel->isHidden()) {
        panel->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        panel->show();
        panel->raise();
    }
    // A stand-in comes back as it was, on the tab that started the prompt, so its outcome
    // is in view. One that became the tray's popup meanwhile waits for the icon's click,
    // and a panel pinned in the meantime keeps the popover away.
    for (const QPointer<QWidget>& window : hidden) {
        if (!window || !isStandIn(window) || isPinned()) continue;
        window->show();
        window->raise();
        window->activateWindow();
    }
}

}  // namespace korvane
