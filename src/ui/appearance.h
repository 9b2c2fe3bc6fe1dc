#pragma once

// Light or dark for the whole application. The app's "appearance" setting is "light",
// "dark" or anything else for the system's choice; the system's choice is the XDG
// desktop portal's org.freedesktop.appearance color-scheme (1 prefers dark, anything
// else, or no portal at all, is light), read over the session bus without blocking and
// followed through the portal's SettingChanged signal.
//
// Applying sets the kit style (Fusion with control edges that stand 3:1, ui/kit_style.h)
// and a QPalette built from the interface's surfaces: window #FFFFFF / #1E1E1E, cards
// #F2F2F2 / #2A2A2A, controls #E3E3E3 / #3A3A3A, text in ink (#1C1C1E) or near-white,
// selection in the first hue. Widgets learn about a switch from QEvent::PaletteChange
// (Colors reads light or dark from their palette); other
// code connects to Appearance::shared()'s `changed` signal.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPalette>
#include <QString>

#include <optional>

namespace korvane {

class Appearance : public QObject {
    Q_OBJECT
public:
    // The application's appearance, over the session bus; made on first use.
    static Appearance& shared();
    // Applies a setting value to the application ("system", "light", "dark"; any other
    // text means "system"). Main thread; needs a QApplication.
    static void apply(const QString& appearance);

    // The palette of either appearance.
    static QPalette palette(bool dark);

    explicit Appearance(const QDBusConnection& bus, QObject* parent = nullptr);

    // The same as the static apply(), on this object.
    void setChoice(const QString& appearance);
    // "system", "light" or "dark" (the normalised setting).
    QString choice() const { return choice_; }
    // What the application shows now.
    bool isDark() const { return dark_; }
    // The portal's latest answer (true: prefers dark), absent while unknown or without
    // a portal.
    std::optional<bool> systemPrefersDark() const { return systemDark_; }

signals:
    // The shown appearance switched between light and dark.
    void changed(bool dark);
    // The portal answered or reported a change (tests and diagnostics wait on it).
    void systemSchemeRead();

private slots:
    void onSettingChanged(const QDBusMessage& message);

private:
    void readSystemScheme();
    void askPortal(const QString& method);
    void takeSystemValue(const QVariant& value);
    void update(bool force);

    QDBusConnection bus_;
    QString choice_ = QStringLiteral("system");
    std::optional<bool> systemDark_;
    bool dark_ = false;
    bool applied_ = false;
    bool listening_ = false;
};

}  // namespace korvane
