#pragma once

// One row of the installed apps: icon, name and size line (and, expanded, the activity
// lines and the detail pane), the CPU sparkline, the total size, the chevron that opens
// the row and "Uninstall…". The row reads the app's activity summary from the model each
// time it is built.

#include <QWidget>

#include <functional>

#include "apps/installed_app.h"

namespace korvane {

class AppsModel;

class AppRow : public QWidget {
    Q_OBJECT
public:
    AppRow(AppsModel& model, InstalledApp app, bool expanded, std::function<void()> onToggle,
           std::function<void()> onUninstall, QWidget* parent = nullptr);

    const InstalledApp& app() const { return app_; }

    // The app's icon: its Icon= from the theme (or a file), else the entry file's type icon.
    static QIcon iconFor(const InstalledApp& app);

private:
    InstalledApp app_;
};

}  // namespace korvane
