// Entry point of the tray app, korvane-desktop, which the korvane command becomes when it
// is given no command word (see src/app/main.cpp). The tray app starts unless one already
// runs for this user: a link or a folder is then handed over to it.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRect>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/app_model.h"
#include "app/clean_prompt.h"
#include "app/explorer_model_access.h"
#include "app/explorer_window.h"
#include "app/popover_host.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "app/tray_icon.h"
#include "platform/concurrent_loop.h"
#include "platform/data_folder.h"
#include "platform/desktop_entries.h"
#include "platform/executables.h"
#include "platform/memory_relief.h"
#include "platform/xdg.h"
#include "popover/pinned_panel.h"
#include "ui/appearance.h"
#include "ui/icons.h"
#include "ui/kept_frame.h"
#include "ui/window_fit.h"

namespace {

void printLine(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// What this launch asks of the tray app: a link, a folder to analyze, or just to be open.
QString requestFrom(const std::vector<std::string>& arguments) {
    if (arguments.size() >= 2 && arguments[1].starts_with("korvane:")) {
        return korvane::SingleInstance::linkRequest(QString::fromStdString(arguments[1]));
    }
    if (arguments.size() >= 3 && arguments[1] == "--analyze") {
        return korvane::SingleInstance::analyzeRequest(
            QFileInfo(QString::fromStdString(arguments[2])).absoluteFilePath());
    }
    return korvane::SingleInstance::openRequest();
}

// Another launch holds the instance's lock and is about to listen, or already does:
// the request goes to it once it answers.
bool handOverToStartingInstance(const QString& request) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (korvane::SingleInstance::handOver(request)) return true;
        ::usleep(100 * 1000);
    }
    return false;
}

// SIGTERM (the session ending, systemd stopping the app), SIGINT (Ctrl+C where it was
// started) and SIGHUP (the terminal it was started from closed, the user logging out)
// quit the app the way its Quit does, so a file being written is finished and the tools
// it started end with it. A SIGHUP ignored when the app started (nohup) stays ignored.
int quitSignalPipe[2] = {-1, -1};

void onQuitSignal(int) {
    const int saved = errno;
    const char byte = 'q';
    (void)!::write(quitSignalPipe[1], &byte, 1);
    errno = saved;
}

void quitOnSignals(QObject* context) {
    if (::pipe2(quitSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(quitSignalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char byte = 0;
        while (::read(quitSignalPipe[0], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    struct sigaction hangUp {};
    if (::sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
        ::sigaction(SIGHUP, &action, nullptr);
}

// Asked to quit, Qt closes the windows at once, and each saves its frame as it closes. A
// busy app may not yet have taken in what the window manager last did to a window (a
// restore just before a logout): that is taken in first, so the frame saved is the one on
// the screen rather than the maximised one before it. Toolkit events that are on their way
// are waited for a moment, as long as the state or place of a window whose frame is kept
// is not yet the server's. Only those: the tray icon's window, embedded in the tray, is
// where the server has it and never where the toolkit does, and would hold every quit for
// the whole moment.
class ScreenTakenInBeforeQuitting : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && !takingIn_) {
            takingIn_ = true;
            const QDeadlineTimer patience(std::chrono::seconds(2));
            QGuiApplication::sync();
            while (!korvane::KeptFrame::asOnTheScreen() && !patience.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            takingIn_ = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool takingIn_ = false;
};

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const QString request = requestFrom(arguments);
    if (korvane::SingleInstance::handOver(request)) return 0;
    if (!hasDisplay()) {
        printLine("Korvane needs a desktop session; see `korvane help` for the command line.");
        return 1;
    }
    // Under XWayland the tray app runs on X11, where popups can be placed at the icon.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    korvane::MemoryRelief::returnLargeBlocksAtOnce();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setDesktopFileName(QStringLiteral("korvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Dialogs, previews and pickers too open whole on small screens and large fonts.
    korvane::WindowFit::keepWindowsInside();

    korvane::SingleInstance instance;
    if (!instance.listen()) {
        if (!instance.listenError().isEmpty()) {
            printLine("Korvane can't listen for later launches at " +
                      korvane::SingleInstance::socketPath().toStdString() + ": " +
                      instance.listenError().toStdString());
            return 1;
        }
        // Another instance started at the same moment and won.
        if (handOverToStartingInstance(request)) return 0;
        printLine("Korvane is already running but does not answer at " +
                  korvane::SingleInstance::socketPath().toStdString() + ".");
        return 1;
    }
    quitOnSignals(&application);
    application.installEventFilter(new ScreenTakenInBeforeQuitting(&application));
    // A save that an earlier run could not finish (killed, out of power, a quit that did
    // not wait long enough) left its temporary file; none has a writer any more.
    (void)QtConcurrent::run([folder = korvane::defaultDataFolder()] {
        korvane::lowerThisThreadPriority();
        korvane::removeStaleTemporaries(folder);
    });

    korvane::Icons::useFallbackTheme();

    korvane::CleanPrompt prompt;
    korvane::AppModel::Environment environment;
    environment.stepAside = [] { korvane::PinnedPanel::stepAside(); };
    environment.stepBack = [] { korvane::PinnedPanel::stepBack(); };
    environment.applyAppearance = [](const QString& appearance) { korvane::Appearance::apply(appearance); };
    korvane::ExplorerModel::Environment explorerEnvironment;
    explorerEnvironment.windowOnScreen = [] { return korvane::ExplorerWindow::isOnScreen(); };
    environment.explorer = std::make_unique<korvane::ExplorerModelAccess>(
        std::make_unique<korvane::ExplorerModel>(std::move(explorerEnvironment)));
    environment.confirmLinkClean = [&prompt](const std::string& name, std::int64_t bytes,
                                             std::function<void(bool)> answer) {
        prompt.ask(name, bytes, std::move(answer));
    };
    korvane::AppModel model(std::move(environment));
    // Every way to the Explorer (the popover's button, the tray's menu, links, the file
    // manager's action) closes the popover first, the window standing in for a missing
    // tray too: it comes back once the Explorer goes.
    model.showExplorerWindow = [&model] {
        korvane::PinnedPanel::closeMenuBarWindow();
        korvane::ExplorerWindow::show(model.explorer(), korvane::Settings::shared());
    };

    korvane::TrayIcon tray(model);
    QObject::connect(&tray, &korvane::TrayIcon::openExplorerRequested, &model,
                     [&model] { model.showExplorerWindow(); });
    tray.start();

    korvane::AppDelegate delegate;
    delegate.restorePinnedPanel = [](korvane::AppModel& pinned) { korvane::PinnedPanel::restore(pinned); };
    QObject::connect(&instance, &korvane::SingleInstance::linkReceived, &delegate, &korvane::AppDelegate::openLink);
    QObject::connect(&instance, &korvane::SingleInstance::analyzeReceived, &delegate, &korvane::AppDelegate::analyze);
    QObject::connect(&instance, &korvane::SingleInstance::openReceived, &tray, [&tray] {
        if (tray.popover()) tray.popover()->open(QRect());
    });
    delegate.applicationDidFinishLaunching();
    if (request.startsWith(QLatin1String("link "))) delegate.openLink(request.mid(5));
    if (request.startsWith(QLatin1String("analyze "))) delegate.analyze(request.mid(8));

    // The desktop learns about the app and its actions in the background; entries that
    // would start an unknown program are not written.
    if (std::string executable = korvane::Executables::commandLine(); !executable.empty()) {
        (void)QtConcurrent::run([home = korvane::currentHome(), executable = std::move(executable)] {
            korvane::lowerThisThreadPriority();
            korvane::DesktopEntries::install(home, executable);
        });
    }

    const int status = QApplication::exec();
    // Quitting waits for nothing the user would not lose: settings and histories are written
    // whole at every change, and windows save their frames as they close. A write under way
    // is let finish and none starts after it; one that takes longer than the wait has its
    // temporary file removed, so no half-written file stays behind. Background work that
    // would only write later (a rescan, a measurement, a tool's probe) is left where it
    // stands instead of being waited for by every destructor down to the thread pool's.
    QApplication::closeAllWindows();
    korvane::finishFileWrites(std::chrono::seconds(5));
    std::fflush(nullptr);
    std::_Exit(status);
}
