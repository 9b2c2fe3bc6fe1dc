/*
 * Decides light or dark for the whole application and applies it. setChoice normalises the
 * setting; for "system" it subscribes once to the portal's SettingChanged signal and asks ReadOne
 * asynchronously, falling back to Read if that fails. Both replies and change signals go through
 * takeSystemValue, which unwraps the value, stores whether the scheme is 1 and calls update.
 * update works out dark from the choice and the portal's answer, installs KitStyle when it is not
 * already the style, and sets the palette from palette(). It emits changed only when the shown
 * appearance actually switches, and until the portal answers, "system" shows light.
 */
#include "ui/appearance.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStyle>

#include "ui/colors.h"
#include "ui/kit_style.h"
#include "ui/tones.h"

namespace korvane {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Read() of the first portal version wraps the value in one more variant than ReadOne().
QVariant unwrap(QVariant value) {
    for (int depth = 0; depth < 3; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
        } else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            QDBusVariant inner;
            value.value<QDBusArgument>() >> inner;
            value = inner.variant();
        } else {
            break;
        }
    }
    return value;
}

}  // namespace

Appearance& Appearance::shared() {
    // Made once, on the first call, and parented to the application object.
    static Appearance* appearance = new Appearance(QDBusConnection::sessionBus(), qApp);
    return *appearance;
}

void Appearance::apply(const QString& appearance) {
    shared().setChoice(appearance);
}

QPalette Appearance::palette(bool dark) {
    // The surfaces are taken in order: the first for the window and Base, the second for cards,
    // the third for controls and tooltips.
    const auto& surfaces = dark ? Tones::darkSurfaces() : Tones::lightSurfaces();
    const QColor window = Colors::fromRgb(surfaces[0]);
    const QColor card = Colors::fromRgb(surfaces[1]);
    const QColor control = Colors::fromRgb(surfaces[2]);
    const QColor text = dark ? QColor(0xF2, 0xF2, 0xF7) : Colors::fromRgb(RGB::ink);
    const QColor accent = Colors::hue(0);
    const QColor secondary = Colors::mix(text, window, 0.3);
    const QColor disabledText = Colors::mix(text, window, 0.55);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, window);
    palette.setColor(QPalette::AlternateBase, card);
    palette.setColor(QPalette::ToolTipBase, control);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, secondary);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, control);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, dark ? QColor(Qt::white) : QColor(Qt::black));
    palette.setColor(QPalette::Light, dark ? control.lighter(130) : QColor(Qt::white));
    palette.setColor(QPalette::Midlight, dark ? control.lighter(115) : card);
    palette.setColor(QPalette::Mid,
                     dark ? Colors::fromRgb(RGB::fromHex(0x4A4A4C)) : Colors::fromRgb(RGB::fromHex(0xC8C8CC)));
    palette.setColor(QPalette::Dark, dark ? QColor(0x12, 0x12, 0x12) : Colors::fromRgb(RGB::fromHex(0xA8A8AC)));
    palette.setColor(QPalette::Shadow, QColor(0, 0, 0));
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Colors::readableText(accent));
    // Links and accent texts sit on every surface, so they keep 4.5:1 on the control
    // surface too: a deeper blue in the light appearance, a lighter one in the dark.
    palette.setColor(QPalette::Link, dark ? Colors::mix(accent, QColor(Qt::white), 0.4)
                                          : Colors::mix(accent, Colors::fromRgb(RGB::ink), 0.2));
    palette.setColor(QPalette::LinkVisited, dark ? Colors::mix(Colors::hue(2), QColor(Qt::white), 0.4)
                                                 : Colors::mix(Colors::hue(2), Colors::fromRgb(RGB::ink), 0.2));
    // Only these three text roles and Highlight get their own Disabled colours here.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Highlight, Colors::mix(accent, window, 0.4));
    return palette;
}

Appearance::Appearance(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

void Appearance::setChoice(const QString& appearance) {
    const QString normalised = appearance == QLatin1String("light") || appearance == QLatin1String("dark")
                                   ? appearance
                                   : QStringLiteral("system");
    choice_ = normalised;
    if (choice_ == QLatin1String("system")) readSystemScheme();
    // The first call forces the application of style and palette, which a light choice would
    // otherwise skip because dark_ already starts false.
    update(!applied_);
}

void Appearance::readSystemScheme() {
    // Without a bus the system's choice stays unknown, so "system" shows light.
    if (!bus_.isConnected()) return;
    if (!listening_) {
        // If connecting fails, listening_ stays false and the next read of the system scheme tries
        // to connect again.
        listening_ = bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                                  SLOT(onSettingChanged(QDBusMessage)));
    }
    askPortal(QStringLiteral("ReadOne"));
}

void Appearance::askPortal(const QString& method) {
    QDBusMessage message = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    message << appearanceGroup << colorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* call) {
        // The watcher is parented to this object and released here once its reply is in.
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        // Any reply with arguments is taken, even one whose value then turns out not to be a
        // number.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            takeSystemValue(reply.arguments().constFirst());
        } else if (method == QLatin1String("ReadOne")) {
            // Portals older than version 2 only know Read.
            askPortal(QStringLiteral("Read"));
        } else {
            // Read failed too: the known preference is left as it was, but the signal still goes
            // out so waiters finish.
            emit systemSchemeRead();
        }
    });
}

void Appearance::onSettingChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    // The signal carries the group, the key and the value; changes to any other setting are
    // ignored.
    if (arguments.size() < 3) return;
    if (arguments[0].toString() != appearanceGroup || arguments[1].toString() != colorSchemeKey) return;
    takeSystemValue(arguments[2]);
}

void Appearance::takeSystemValue(const QVariant& value) {
    const QVariant plain = unwrap(value);
    bool ok = false;
    const uint scheme = plain.toUInt(&ok);
    // Only a number equal to 1 means dark; 0, 2 or a value that isn't a number all give light.
    systemDark_ = ok && scheme == 1;
    update(false);
    emit systemSchemeRead();
}

void Appearance::update(bool force) {
    bool dark = false;
    if (choice_ == QLatin1String("dark")) {
        dark = true;
    } else if (choice_ == QLatin1String("system")) {
        dark = systemDark_.value_or(false);
    }
    // force reapplies the style and palette even when nothing switched.
    if (!force && dark == dark_) return;
    // Worked out before dark_ is overwritten; a forced first apply in light emits nothing.
    const bool switched = dark != dark_;
    dark_ = dark;
    applied_ = true;
    // Without a QApplication only the state changes; no style or palette is set.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (!qobject_cast<KitStyle*>(application->style())) QApplication::setStyle(new KitStyle);
        QApplication::setPalette(palette(dark_));
    }
    if (switched) emit changed(dark_);
}

}  // namespace korvane
