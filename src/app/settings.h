#pragma once

// The user defaults of the desktop app: one object over QSettings in INI form at
// $XDG_CONFIG_HOME/Korvane/Korvane.conf (the file the command line reads without Qt).
// INI values come back as text, so every key is parsed explicitly: a value of the wrong
// kind reads as absent and the caller uses the key's default. Each change is announced
// with the key, so every view bound to a key follows it.

#include <QByteArray>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace korvane {

class Settings : public QObject {
    Q_OBJECT
public:
    // The file of the current user (HOME and XDG_CONFIG_HOME as they are now).
    static QString defaultFile();

    // The process's settings, made on first use over defaultFile().
    static Settings& shared();

    explicit Settings(const QString& file, QObject* parent = nullptr);

    bool contains(const QString& key) const;

    // "true"/"false" (any case) or 1/0; anything else is absent.
    std::optional<bool> boolValue(const QString& key) const;
    // A whole decimal number that fits 64 bits; anything else is absent.
    std::optional<qint64> integerValue(const QString& key) const;
    // A finite decimal number; anything else is absent.
    std::optional<double> doubleValue(const QString& key) const;
    // The stored text as it is (a list QSettings split at commas is joined again).
    std::optional<QString> stringValue(const QString& key) const;

    bool boolValue(const QString& key, bool fallback) const { return boolValue(key).value_or(fallback); }
    qint64 integerValue(const QString& key, qint64 fallback) const { return integerValue(key).value_or(fallback); }
    double doubleValue(const QString& key, double fallback) const { return doubleValue(key).value_or(fallback); }
    QString stringValue(const QString& key, const QString& fallback) const {
        return stringValue(key).value_or(fallback);
    }

    // Writes at once (QSettings replaces the file atomically) and announces the key.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Saved window frames ("KorvaneExplorer", "KorvanePinned"): QWidget::saveGeometry data.
    QByteArray frame(const QString& name) const;
    void setFrame(const QString& name, const QByteArray& geometry);

signals:
    void changed(const QString& key);

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace korvane
