#pragma once

// Where requests from outside reach the main model after start: links and the file
// manager's "Analyze in Korvane" handed over by later launches, and restoring the pinned
// popover panel, which waits for the main model for up to five seconds.

#include <QObject>
#include <QString>

#include <functional>

namespace korvane {

class AppModel;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);

    // Reopens the pinned panel for the model; wired to the popover's panel when it exists.
    std::function<void(AppModel&)> restorePinnedPanel;

    void applicationDidFinishLaunching();
    void restorePinned(int attempt);

    // A link ("korvane://report"); one that holds no command is ignored.
    void openLink(const QString& link);
    // The first selected item of the file manager's action.
    void analyze(const QString& path);
};

}  // namespace korvane
