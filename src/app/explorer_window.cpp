#include "app/explorer_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <utility>

#include "app/explorer_access.h"
#include "app/settings.h"
#include "explorer_window/explorer_view.h"
#include "ui/kept_frame.h"
#include "ui/window_fit.h"

namespace korvane {

namespace {

const QString frameName = QStringLiteral("KorvaneExplorer");

// Saves the frame a moment after the last move or resize, and at once on close, once the
// frame is the user's.
class FrameKeeper : public QObject {
public:
    FrameKeeper(QWidget& window, Settings& settings, QString name, std::function<void()> activated)
        : QObject(&window),
          window_(window),
          settings_(settings),
          name_(std::move(name)),
          activated_(std::move(activated)) {
        pause_.setSingleShot(true);
        pause_.setInterval(ExplorerWindow::frameSaveDelayMs);
        connect(&pause_, &QTimer::timeout, this, [this] { save(); });
        window.installEventFilter(this);
        KeptFrame::mark(window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_) {
            switch (event->type()) {
                case QEvent::Move:
                case QEvent::Resize:
                case QEvent::WindowStateChange:
                    // Only a frame the user can see is worth keeping; a hidden window's
                    // geometry is the one it was made with.
                    if (window_.isVisible()) pause_.start();
                    break;
                case QEvent::Close:
                    pause_.stop();
                    save();
                    break;
                case QEvent::ActivationChange:
                    if (window_.isActiveWindow() && activated_) activated_();
                    break;
                default:
                    break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // What the app opened the window at, and what the window manager did with it by itself
    // before the window settled (a maximise of its own, the size it restores that to), is
    // no frame the user made: the frame saved before stays.
    void save() {
        if (WindowFit::settled(window_)) settings_.setFrame(name_, window_.saveGeometry());
    }

    QWidget& window_;
    Settings& settings_;
    QString name_;
    std::function<void()> activated_;
    QTimer pause_;
};

}  // namespace

QPointer<QMainWindow> ExplorerWindow::window_;

void ExplorerWindow::show(ExplorerAccess& explorer, Settings& settings) {
    if (!window_) {
        QMainWindow* window = explorer.makeWindow(settings);
        if (!window) {
            window = new QMainWindow;
            window->setObjectName(QStringLiteral("explorerWindow"));
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->setWindowTitle(QStringLiteral("Korvane"));
            window->setCentralWidget(explorer.makeView(window));
        }
        // Whichever window holds the Explorer, it opens and keeps its frame the same way.
        WindowFit::open(*window, ExplorerView::openingSize(), ExplorerView::smallestSize(nullptr),
                        settings.frame(frameName));
        keepFrameSaved(*window, settings, frameName);
        window_ = window;
    }
    explorer.flushLiveSoon();
    window_->show();
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->raise();
    window_->activateWindow();
}

bool ExplorerWindow::isOnScreen() {
    return window_ && countsAsOnScreen(*window_);
}

bool ExplorerWindow::countsAsOnScreen(const QWidget& window) {
    return window.isVisible() && !window.isMinimized();
}

void ExplorerWindow::keepFrameSaved(QWidget& window, Settings& settings, const QString& name,
                                    std::function<void()> activated) {
    new FrameKeeper(window, settings, name, std::move(activated));
}

}  // namespace korvane
