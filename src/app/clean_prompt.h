#pragma once

// Asks the user before a link cleans anything: "Clean <name> (<size>)?" as a desktop
// notification with a "Clean" action when the notification server offers actions, else
// as a small dialog of its own. Only the "Clean" action or button says yes; closing,
// dismissing or ignoring the question for five minutes says no. It never opens the popover.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

class CleanPrompt : public QObject {
    Q_OBJECT
public:
    explicit CleanPrompt(QObject* parent = nullptr);

    static QString question(const std::string& name, std::int64_t bytes);

    void ask(const std::string& name, std::int64_t bytes, std::function<void(bool)> answer);

private:
    bool serverOffersActions() const;
    bool askByNotification(const QString& text, const std::function<void(bool)>& answer);
    void askByDialog(const QString& text, const std::function<void(bool)>& answer);
};

}  // namespace korvane
