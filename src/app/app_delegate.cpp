/*
 * Hands outside requests to whichever AppModel is current when a zero-delay timer fires, so each
 * runs from the event loop after the caller returns; if no model exists then, the request is
 * dropped. Restoring the pinned panel retries every 250 ms instead.
 */
#include "app/app_delegate.h"

#include <QTimer>

#include "app/app_model.h"
#include "app/command_line.h"
#include "platform/url.h"

namespace korvane {

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

void AppDelegate::applicationDidFinishLaunching() {
    restorePinned(0);
}

void AppDelegate::restorePinned(int attempt) {
    if (AppModel* model = AppModel::current()) {
        if (restorePinnedPanel) restorePinnedPanel(*model);
        return;
    }
    // Attempt 0 runs at launch and attempts 1 to 20 follow 250 ms apart, so the wait ends after
    // about five seconds.
    if (attempt > 19) return;
    QTimer::singleShot(250, this, [this, attempt] { restorePinned(attempt + 1); });
}

void AppDelegate::openLink(const QString& link) {
    const auto url = Url::parse(link.toStdString());
    if (!url) return;
    const auto command = CommandLine2::parse(*url);
    if (!command) return;
    QTimer::singleShot(0, this, [command = *command] {
        if (AppModel* model = AppModel::current()) model->handle(command);
    });
}

void AppDelegate::analyze(const QString& path) {
    if (path.isEmpty()) return;
    QTimer::singleShot(0, this, [path] {
        if (AppModel* model = AppModel::current()) model->analyze(path.toStdString());
    });
}

}  // namespace korvane
