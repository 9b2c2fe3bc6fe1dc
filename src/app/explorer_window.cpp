#include "app/explorer_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "app/explorer_access.h"
#include "app/settings.h"

namespace korvane {

namespace {

const QString frameName = QStringLiteral("KorvaneExplorer");

// Saves its frame when it closes; deleted on close, so the next show builds anew.
class ExplorerMainWindow : public QMainWindow {
public:
    explicit ExplorerMainWindow(Settings& settings) : settings_(settings) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        settings_.setFrame(frameName, saveGeometry());
        QMainWindow::closeEvent(event);
    }

private:
    Settings& settings_;
};

}  // namespace

QPointer<QMainWindow> ExplorerWindow::window_;

void ExplorerWindow::show(ExplorerAccess& explorer, Settings& settings) {
    if (!window_) window_ = explorer.makeWindow(settings);
    if (!window_) {
        auto* window = new ExplorerMainWindow(settings);
        window->setObjectName(QStringLiteral("explorerWindow"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Korvane"));
        window->setCentralWidget(explorer.makeView(window));
        window->setMinimumSize(900, 560);
        window->resize(1180, 740);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            window->move(screen->availableGeometry().center() - window->rect().center());
        }
        const QByteArray frame = settings.frame(frameName);
        if (!frame.isEmpty()) window->restoreGeometry(frame);
        window_ = window;
    }
    explorer.flushLiveSoon();
    window_->show();
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->raise();
    window_->activateWindow();
}

bool ExplorerWindow::isOnScreen() {
    if (!window_ || !window_->isVisible() || window_->isMinimized()) return false;
    const QWindow* handle = window_->windowHandle();
    return handle && handle->isExposed();
}

}  // namespace korvane
