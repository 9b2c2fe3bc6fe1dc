#include "app/clean_prompt.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVariantMap>

#include <memory>

#include "cleanup/byte_format.h"

namespace korvane {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
constexpr int unansweredAfter = 5 * 60 * 1000;

// One question waiting on the bus; answers once, then goes.
class PendingQuestion : public QObject {
    Q_OBJECT
public:
    PendingQuestion(uint id, std::function<void(bool)> answer, QObject* parent)
        : QObject(parent), id_(id), answer_(std::move(answer)) {
        auto bus = QDBusConnection::sessionBus();
        bus.connect(service, path, service, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
        bus.connect(service, path, service, QStringLiteral("NotificationClosed"), this, SLOT(closed(uint, uint)));
        QTimer::singleShot(unansweredAfter, this, [this] {
            QDBusInterface(service, path, service, QDBusConnection::sessionBus())
                .call(QStringLiteral("CloseNotification"), id_);
            finish(false);
        });
    }

public slots:
    void actionInvoked(uint id, const QString& key) {
        if (id == id_) finish(key == QLatin1String("clean"));
    }
    void closed(uint id, uint) {
        if (id == id_) finish(false);
    }

private:
    void finish(bool confirmed) {
        if (!answer_) return;
        auto answer = std::move(answer_);
        answer_ = nullptr;
        deleteLater();
        answer(confirmed);
    }

    uint id_;
    std::function<void(bool)> answer_;
};

}  // namespace

CleanPrompt::CleanPrompt(QObject* parent) : QObject(parent) {}

QString CleanPrompt::question(const std::string& name, std::int64_t bytes) {
    return QString::fromStdString("Clean " + name + " (" + ByteFormat::longText(bytes) + ")?");
}

void CleanPrompt::ask(const std::string& name, std::int64_t bytes, std::function<void(bool)> answer) {
    const QString text = question(name, bytes);
    if (serverOffersActions() && askByNotification(text, answer)) return;
    askByDialog(text, answer);
}

bool CleanPrompt::serverOffersActions() const {
    if (!QDBusConnection::sessionBus().isConnected()) return false;
    QDBusInterface notifications(service, path, service, QDBusConnection::sessionBus());
    const QDBusReply<QStringList> capabilities = notifications.call(QStringLiteral("GetCapabilities"));
    return capabilities.isValid() && capabilities.value().contains(QStringLiteral("actions"));
}

bool CleanPrompt::askByNotification(const QString& text, const std::function<void(bool)>& answer) {
    QDBusInterface notifications(service, path, service, QDBusConnection::sessionBus());
    const QStringList actions = {QStringLiteral("clean"), QStringLiteral("Clean")};
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar{1}));
    const QDBusReply<uint> reply =
        notifications.call(QStringLiteral("Notify"), QStringLiteral("Korvane"), uint{0}, QString(), text,
                           QStringLiteral("Nothing is removed unless you choose Clean."), actions, hints, int{0});
    if (!reply.isValid()) return false;
    new PendingQuestion(reply.value(), answer, this);
    return true;
}

void CleanPrompt::askByDialog(const QString& text, const std::function<void(bool)>& answer) {
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Korvane"), text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("cleanPrompt"));
    QPushButton* clean = box->addButton(QStringLiteral("Clean"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    auto answered = std::make_shared<bool>(false);
    connect(box, &QMessageBox::buttonClicked, box, [answer, clean, answered](QAbstractButton* button) {
        *answered = true;
        answer(button == clean);
    });
    connect(box, &QObject::destroyed, this, [answer, answered] {
        if (!*answered) answer(false);
    });
    box->show();
    box->raise();
    box->activateWindow();
}

}  // namespace korvane

#include "clean_prompt.moc"
