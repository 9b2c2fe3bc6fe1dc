#include "popover/pinned_panel.h"

#include <QApplication>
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

#include <cmath>

#include "app/app_model.h"
#include "popover/popover_view.h"

namespace korvane {

namespace {

// The panel window: frameless, on top, a tool window so it stays out of the task bar;
// Esc unpins it; dragging its background moves it; the corner grip resizes it; every
// move and resize is saved (a moment later, so a drag writes once).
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
        setMinimumWidth(PopoverView::width);
        resize(PopoverView::width, static_cast<int>(std::lround(PopoverView::height())));
        save_.setSingleShot(true);
        save_.setInterval(300);
        QObject::connect(&save_, &QTimer::timeout, this, [this] {
            model_.settings().setFrame(QString::fromLatin1(PinnedPanel::frameName), saveGeometry());
        });
    }

    PopoverView* view() const { return view_; }
    bool tracking = false;  // frame saving starts once the panel is placed

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            QTimer::singleShot(0, qApp, [] { PinnedPanel::close(); });
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
        QWidget::mousePressEvent(event);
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
    AppModel& model_;
    PopoverView* view_;
    QWidget* grip_;
    QTimer save_;
};

QPointer<FloatingPanel>& thePanel() {
    static QPointer<FloatingPanel> panel;
    return panel;
}

}  // namespace

QRect PinnedPanel::firstFrame(QSize size, QRect available) {
    return {QPoint(available.x() + available.width() - size.width() - 16, available.y() + 8), size};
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
        if (window->objectName() == QLatin1String("popover") && window->isVisible()) window->hide();
    }
}

void PinnedPanel::show(AppModel& model) {
    closeMenuBarWindow();
    if (!thePanel()) {
        auto* panel = new FloatingPanel(model);
        const QByteArray frame = model.settings().frame(QString::fromLatin1(frameName));
        if (frame.isEmpty() || !panel->restoreGeometry(frame)) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                panel->setGeometry(firstFrame(panel->size(), screen->availableGeometry()));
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
        panel->tracking = false;
        panel->hide();
        panel->deleteLater();
        thePanel() = nullptr;
    }
    if (model) model->settings().setValue(QString::fromLatin1(pinnedKey), false);
}

void PinnedPanel::restore(AppModel& model) {
    if (model.settings().boolValue(QString::fromLatin1(pinnedKey), false)) show(model);
}

void PinnedPanel::stepAside() {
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
    FloatingPanel* panel = thePanel();
    if (!panel || panel->isHidden()) return;
    panel->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    panel->show();
    panel->raise();
}

}  // namespace korvane
