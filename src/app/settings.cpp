#include "app/settings.h"

#include <QStringList>

#include <cmath>

#include "platform/user_defaults.h"
#include "platform/xdg.h"

namespace korvane {

namespace {

// QSettings hands back a list for an unquoted value holding commas.
QString rawText(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString frameKey(const QString& name) {
    return QStringLiteral("Frames/") + name;
}

}  // namespace

QString Settings::defaultFile() {
    return QString::fromStdString(userDefaultsFile(currentHome()));
}

Settings& Settings::shared() {
    static Settings* settings = new Settings(defaultFile());
    return *settings;
}

Settings::Settings(const QString& file, QObject* parent)
    : QObject(parent), settings_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

bool Settings::contains(const QString& key) const {
    return settings_->contains(key);
}

std::optional<QString> Settings::stringValue(const QString& key) const {
    const QVariant value = settings_->value(key);
    if (!value.isValid()) return std::nullopt;
    return rawText(value);
}

std::optional<bool> Settings::boolValue(const QString& key) const {
    const auto text = stringValue(key);
    if (!text) return std::nullopt;
    const QString word = text->trimmed().toLower();
    if (word == QLatin1String("true") || word == QLatin1String("1")) return true;
    if (word == QLatin1String("false") || word == QLatin1String("0")) return false;
    return std::nullopt;
}

std::optional<qint64> Settings::integerValue(const QString& key) const {
    const auto text = stringValue(key);
    if (!text) return std::nullopt;
    bool ok = false;
    const qint64 number = text->trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return number;
}

std::optional<double> Settings::doubleValue(const QString& key) const {
    const auto text = stringValue(key);
    if (!text) return std::nullopt;
    bool ok = false;
    const double number = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number)) return std::nullopt;
    return number;
}

void Settings::setValue(const QString& key, const QVariant& value) {
    settings_->setValue(key, value);
    settings_->sync();
    emit changed(key);
}

void Settings::remove(const QString& key) {
    settings_->remove(key);
    settings_->sync();
    emit changed(key);
}

QByteArray Settings::frame(const QString& name) const {
    return settings_->value(frameKey(name)).toByteArray();
}

void Settings::setFrame(const QString& name, const QByteArray& geometry) {
    settings_->setValue(frameKey(name), geometry);
    settings_->sync();
}

}  // namespace korvane
