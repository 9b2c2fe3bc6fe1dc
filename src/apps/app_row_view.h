#pragma once

// One row of the installed apps: icon, name and size line (and, expanded, the activity
// lines and the detail pane), the CPU sparkline, the total size, the chevron that opens
// the row and "Uninstall…" (or, for an app that can't be removed here, why not). The
// row reads the app's activity summary from the model when it is built and again on
// refreshActivity(), which changes only the activity parts, in place.

#include <QWidget>

#include <functional>
#include <optional>

#include "apps/app_activity.h"
#include "apps/installed_app.h"

class QHBoxLayout;
class QVBoxLayout;

namespace korvane {

class AppsModel;
class Sparkline;
class SymbolButton;

class AppRow : public QWidget {
    Q_OBJECT
public:
    AppRow(AppsModel& model, InstalledApp app, bool expanded, std::function<void()> onToggle,
           std::function<void()> onUninstall, QWidget* parent = nullptr);

    const InstalledApp& app() const { return app_; }
    bool isExpanded() const { return expanded_; }

    // Reads the app's activity summary again; `expanded` opens or closes the row.
    void refreshActivity(bool expanded);

    // The app's icon: its Icon= from the theme (or a file), else the entry file's type icon.
    static QIcon iconFor(const InstalledApp& app);

private:
    AppsModel& model_;
    InstalledApp app_;
    bool expanded_ = false;
    // What the expanded part was last built from: once the 24-hour window is full, each
    // sample drops the oldest as it comes, so only the figures themselves tell it changed.
    std::optional<AppActivity::Summary> shownSummary_;
    QVBoxLayout* column_;
    QWidget* expandedPart_ = nullptr;
    QWidget* cell_;
    Sparkline* sparkline_ = nullptr;
    QHBoxLayout* chevronSlot_;
    SymbolButton* chevron_ = nullptr;
    std::function<void()> onToggle_;
};

}  // namespace korvane
