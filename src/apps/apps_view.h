#pragma once

// The Explorer's Apps page over the one apps model: three tabs (the installed apps,
// leftovers of deleted apps, updates), the loading line of the selected tab, the
// model's message with a dismiss button, and the uninstall confirmation. An app's
// desktop entry dropped onto the installed list asks to uninstall it.
//
// The tab switch ("Show") and "Refresh" sit in the page's own header row; a window that
// has a toolbar can take them from tabPicker() and refreshButton().

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

#include "apps/installed_app.h"

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvane {

class AppsModel;
class LeftoversView;
class LoadingLine;
class SegmentedControl;
class TextLabel;
class UpdatesView;

enum class AppsTab { installed, leftovers, updates };

class AppsView : public QWidget {
    Q_OBJECT
public:
    explicit AppsView(AppsModel& model, QWidget* parent = nullptr);

    AppsTab tab() const { return tab_; }
    void setTab(AppsTab tab);
    const std::optional<std::string>& expanded() const { return expanded_; }
    // The app awaiting confirmation, and its dialog while it shows.
    const std::optional<InstalledApp>& pending() const { return pending_; }
    QMessageBox* confirmation() const { return confirmation_; }
    void askToUninstall(const InstalledApp& app);
    // What a dropped file does: the listed app with that entry asks to be uninstalled,
    // anything else leaves a message.
    void handleDrop(const QString& path);

    SegmentedControl* tabPicker() const { return picker_; }
    QPushButton* refreshButton() const { return refresh_; }
    LeftoversView* leftoversView() const { return leftovers_; }
    UpdatesView* updatesView() const { return updates_; }

    static QString title(AppsTab tab);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuildApps();
    void refreshActivity();
    void tintRefresh();
    void refreshStatus();
    void refresh();

    AppsModel& model_;
    AppsTab tab_ = AppsTab::installed;
    std::optional<std::string> expanded_;
    std::optional<InstalledApp> pending_;
    QPointer<QMessageBox> confirmation_;
    SegmentedControl* picker_;
    QPushButton* refresh_;
    LoadingLine* loading_;
    QWidget* messageRow_;
    TextLabel* message_;
    TextLabel* noAnswer_;
    QStackedWidget* stack_;
    QVBoxLayout* appRows_;
    LeftoversView* leftovers_;
    UpdatesView* updates_;
};

}  // namespace korvane
