/*
 * Tests how Appearance applies fixed light and dark choices and follows the desktop portal's
 * colour-scheme setting. FakePortal sits on the service side of a PrivateBus: it answers ReadOne,
 * or only Read in old mode, and broadcasts SettingChanged. Appearance runs on the client side and
 * emits systemSchemeRead each time it learns the scheme; waitFor counts those emissions
 * cumulatively. The tests that need the portal skip when no dbus-daemon runs, while the
 * fixed-choice test falls back to the session bus.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyle>

#include "private_bus.h"
#include "support/patience.h"
#include "ui/appearance.h"
#include "ui/colors.h"

namespace korvane::test {

namespace {

// A stand-in for the desktop portal's settings: answers ReadOne (or, when told to be an
// old portal, only Read) with the colour scheme it holds, and announces changes.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Registering the object with its slots exported and then claiming the well-known name lets
    // the client's calls reach this object.
    FakePortal(QDBusConnection bus, uint scheme, bool oldVersion) : bus_(bus), scheme_(scheme), old_(oldVersion) {
        bus_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this, QDBusConnection::ExportAllSlots);
        bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    // Stores the new scheme before broadcasting it, so a Read after the signal returns the same
    // value.
    void change(uint scheme) {
        scheme_ = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(scheme));
        bus_.send(signal);
    }

public slots:
    // In old mode, or for any other group or key, this replies with UnknownMethod.
    // OlderPortalAnswersThroughRead relies on that error to reach Read.
    QDBusVariant ReadOne(const QString& group, const QString& key, const QDBusMessage& message) {
        if (old_ || group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), "no"));
            return {};
        }
        return QDBusVariant(scheme_);
    }
    QDBusVariant Read(const QString& group, const QString& key) {
        (void)group;
        (void)key;
        // The first version wraps the value once more.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme_)));
    }

private:
    QDBusConnection bus_;
    uint scheme_;
    bool old_;
};

// The count is a running total, so callers pass 2, 3 and so on for later signals. The function
// returns false as soon as one wait times out.
bool waitFor(QSignalSpy& spy, int count = 1) {
    while (spy.count() < count) {
        if (!spy.wait(patience)) return false;
    }
    return true;
}

}  // namespace

TEST(Appearance, FixedChoicesSetFusionAndThePalette) {
    PrivateBus bus;
    // Fixed choices need no portal, so the session bus serves when the private bus is not running.
    Appearance appearance(bus.running() ? bus.client() : QDBusConnection::sessionBus());
    QSignalSpy changed(&appearance, &Appearance::changed);
    appearance.setChoice(QStringLiteral("dark"));
    EXPECT_TRUE(appearance.isDark());
    // The kit's style: Fusion underneath, with the kit's control edges.
    auto* kit = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->baseStyle()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x1E, 0x1E, 0x1E));
    EXPECT_TRUE(Colors::isDark(QApplication::palette()));
    appearance.setChoice(QStringLiteral("light"));
    EXPECT_FALSE(appearance.isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor(0x1C, 0x1C, 0x1E));
    EXPECT_EQ(changed.count(), 2);
    // Any other text means the system's choice.
    appearance.setChoice(QStringLiteral("purple"));
    // Unrecognised text is stored as "system".
    EXPECT_EQ(appearance.choice(), QStringLiteral("system"));
}

TEST(Appearance, PalettesUseTheSurfaces) {
    const QPalette light = Appearance::palette(false);
    const QPalette dark = Appearance::palette(true);
    EXPECT_EQ(light.color(QPalette::Window), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(light.color(QPalette::AlternateBase), QColor(0xF2, 0xF2, 0xF2));
    EXPECT_EQ(light.color(QPalette::Button), QColor(0xE3, 0xE3, 0xE3));
    EXPECT_EQ(dark.color(QPalette::Window), QColor(0x1E, 0x1E, 0x1E));
    EXPECT_EQ(dark.color(QPalette::AlternateBase), QColor(0x2A, 0x2A, 0x2A));
    EXPECT_EQ(dark.color(QPalette::Button), QColor(0x3A, 0x3A, 0x3A));
    EXPECT_EQ(light.color(QPalette::Highlight), QColor(0x31, 0x72, 0xD5));
}

TEST(Appearance, SystemFollowsThePortal) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    FakePortal portal(bus.service(), 1, false);
    Appearance appearance(bus.client());
    appearance.setChoice(QStringLiteral("light"));
    // The spy is created after the light choice, so its first signal comes from switching to
    // "system". In this file, scheme 1 reads as dark, while 2 and 0 read as light.
    QSignalSpy read(&appearance, &Appearance::systemSchemeRead);
    appearance.setChoice(QStringLiteral("system"));
    ASSERT_TRUE(waitFor(read));
    EXPECT_TRUE(appearance.isDark());
    EXPECT_EQ(appearance.systemPrefersDark(), std::optional<bool>(true));

    portal.change(2);  // prefers light
    ASSERT_TRUE(waitFor(read, 2));
    EXPECT_FALSE(appearance.isDark());
    portal.change(1);
    ASSERT_TRUE(waitFor(read, 3));
    EXPECT_TRUE(appearance.isDark());
    portal.change(0);  // no preference reads as light
    ASSERT_TRUE(waitFor(read, 4));
    EXPECT_FALSE(appearance.isDark());

    // A fixed choice ignores the portal's changes.
    appearance.setChoice(QStringLiteral("light"));
    portal.change(1);
    // The scheme is still read while a fixed choice is set, but the appearance stays light.
    ASSERT_TRUE(waitFor(read, 5));
    EXPECT_FALSE(appearance.isDark());
}

TEST(Appearance, OlderPortalAnswersThroughRead) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    FakePortal portal(bus.service(), 1, true);
    Appearance appearance(bus.client());
    QSignalSpy read(&appearance, &Appearance::systemSchemeRead);
    appearance.setChoice(QStringLiteral("system"));
    ASSERT_TRUE(waitFor(read));
    EXPECT_TRUE(appearance.isDark());
}

TEST(Appearance, NoPortalMeansLight) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
    Appearance appearance(bus.client());
    appearance.setChoice(QStringLiteral("dark"));
    QSignalSpy read(&appearance, &Appearance::systemSchemeRead);
    appearance.setChoice(QStringLiteral("system"));
    ASSERT_TRUE(waitFor(read));
    // No portal is registered on this bus: the read still completes, with no system preference,
    // and the appearance is light.
    EXPECT_FALSE(appearance.isDark());
    EXPECT_FALSE(appearance.systemPrefersDark().has_value());
}

}  // namespace korvane::test

#include "appearance_test.moc"
