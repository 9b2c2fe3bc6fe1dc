#pragma once

// The Settings tab: four cards ("General", "Menu Bar", "Scanning", "Automation") holding
// every setting. Most controls write the main model's settings; "usageProfiles" and
// "backgroundUpdateInterval" are written here directly (the latter then tells the
// Explorer); launch at login goes to the autostart entry and "Install…" to the model's
// installer. The controls follow the settings when they change elsewhere.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace korvane {

class AppModel;
class LaunchAtLogin;
class SegmentedControl;
class TextLabel;
class UsageChips;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    // The login item the tab switches; the autostart entry of the model's home unless
    // tests hand in their own.
    using LaunchAtLoginSource = std::function<std::unique_ptr<LaunchAtLogin>(const AppModel&)>;
    static LaunchAtLoginSource& launchAtLoginSource();

    explicit SettingsView(AppModel& model, QWidget* parent = nullptr);
    ~SettingsView() override;

    static constexpr const char* intervalKey = "backgroundUpdateInterval";
    // The caption under "Background updates" and whether it is drawn as a warning.
    static std::pair<QString, bool> intervalCaption(double seconds);

    // Each opening of the popover shows the login item as the system reports it now,
    // without the messages of an earlier opening.
    void startOver();

    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<QString>& cliMessage() const { return cliMessage_; }

private:
    QWidget* general();
    QWidget* menuBar();
    QWidget* scanning();
    QWidget* automation();
    void updateValues();
    void changeLaunchAtLogin(bool on);

    AppModel& model_;
    std::unique_ptr<LaunchAtLogin> launchAtLogin_;
    std::optional<QString> errorMessage_;
    std::optional<QString> cliMessage_;

    QCheckBox* login_ = nullptr;
    TextLabel* error_ = nullptr;
    SegmentedControl* appearance_ = nullptr;
    QSpinBox* threshold_ = nullptr;
    QCheckBox* cpu_ = nullptr;
    QCheckBox* memory_ = nullptr;
    QCheckBox* network_ = nullptr;
    QCheckBox* stats_ = nullptr;
    QComboBox* interval_ = nullptr;
    TextLabel* intervalCaption_ = nullptr;
    UsageChips* chips_ = nullptr;
    QCheckBox* autoClean_ = nullptr;
    TextLabel* autoCleanDetail_ = nullptr;
    TextLabel* cliDetail_ = nullptr;
};

}  // namespace korvane
