/*
 * Asks the user a yes/no clean question over the desktop notification service on D-Bus, falling
 * back to a QMessageBox. ask first queries GetCapabilities; when the server lists "actions",
 * Notify shows the question and a PendingQuestion waits for ActionInvoked or NotificationClosed
 * with the returned id, or gives up after five minutes. Any call error or timeout, or having no
 * bus connection at all, leads to the dialog instead. Every path reaches `answer` from the event
 * loop, and at most once per question.
 */
#include "app/clean_prompt.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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
// Five minutes in milliseconds.
constexpr int unansweredAfter = 5 * 60 * 1000;

QDBusMessage notificationsCall(const QString& method) {
    return QDBusMessage::createMethodCall(service, path, service, method);
}

// Runs `then` with the reply once it comes back (or the time limit runs out, which
// comes back as an error), on `context`'s thread; nothing runs once `context` is gone.
void callThen(QDBusConnection bus, const QDBusMessage& message, int timeout, QObject* context,
              std::function<void(const QDBusPendingCall&)> then) {
    // The watcher is parented to `context`, and the connection also uses it as context, so the
    // reply handler is dropped along with `context`.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeout), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [then = std::move(then)](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         then(*call);
                     });
}

// One question waiting on the bus; answers once, then goes.
class PendingQuestion : public QObject {
    Q_OBJECT
public:
    PendingQuestion(uint id, std::function<void(bool)> answer, QDBusConnection bus, int callTimeout, QObject* parent)
        : QObject(parent), id_(id), answer_(std::move(answer)), bus_(std::move(bus)) {
        // Both signals are broadcast for every notification, so each slot ignores ids other than
        // this question's.
        bus_.connect(service, path, service, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
        bus_.connect(service, path, service, QStringLiteral("NotificationClosed"), this, SLOT(closed(uint, uint)));
        // The timer belongs to this object, so it cannot fire after the question has answered and
        // been deleted.
        QTimer::singleShot(unansweredAfter, this, [this, callTimeout] {
            QDBusMessage close = notificationsCall(QStringLiteral("CloseNotification"));
            close << id_;
            // The answer is no whatever the server does with the close.
            bus_.asyncCall(close, callTimeout);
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
    // answer_ is emptied before it is called, so a later signal or the timer finds nothing to
    // answer and the question answers only once.
    void finish(bool confirmed) {
        if (!answer_) return;
        auto answer = std::move(answer_);
        answer_ = nullptr;
        deleteLater();
        answer(confirmed);
    }

    uint id_;
    std::function<void(bool)> answer_;
    QDBusConnection bus_;
};

}  // namespace

CleanPrompt::CleanPrompt(QObject* parent) : CleanPrompt(QDBusConnection::sessionBus(), defaultCallTimeout, parent) {}

CleanPrompt::CleanPrompt(QDBusConnection bus, int callTimeout, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), callTimeout_(callTimeout) {}

QString CleanPrompt::question(const std::string& name, std::int64_t bytes) {
    return QString::fromStdString("Clean " + name + " (" + ByteFormat::longText(bytes) + ")?");
}

void CleanPrompt::ask(const std::string& name, std::int64_t bytes, std::function<void(bool)> answer) {
    const QString text = question(name, bytes);
    if (!bus_.isConnected()) {
        // Still later, never inside the caller: the answer always comes from the event loop.
        QTimer::singleShot(0, this, [this, text, answer = std::move(answer)] { askByDialog(text, answer); });
        return;
    }
    callThen(bus_, notificationsCall(QStringLiteral("GetCapabilities")), callTimeout_, this,
             [this, text, answer = std::move(answer)](const QDBusPendingCall& call) {
                 const QDBusPendingReply<QStringList> capabilities = call;
                 if (capabilities.isError() || !capabilities.value().contains(QStringLiteral("actions"))) {
                     askByDialog(text, answer);
                     return;
                 }
                 askByNotification(text, answer);
             });
}

void CleanPrompt::askByNotification(const QString& text, std::function<void(bool)> answer) {
    QDBusMessage notify = notificationsCall(QStringLiteral("Notify"));
    const QStringList actions = {QStringLiteral("clean"), QStringLiteral("Clean")};
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar{1}));
    // Arguments in the freedesktop Notify order: app name, replaces-id 0 for a new notification,
    // no icon, summary, body, key/label action pairs, hints, and an expire timeout of 0, which the
    // specification defines as never expiring.
    notify << QStringLiteral("Korvane") << uint{0} << QString() << text
           << QStringLiteral("Nothing is removed unless you choose Clean.") << actions << hints << int{0};
    callThen(bus_, notify, callTimeout_, this, [this, text, answer = std::move(answer)](const QDBusPendingCall& call) {
        const QDBusPendingReply<uint> reply = call;
        if (reply.isError()) {
            askByDialog(text, answer);
            return;
        }
        // Parented to the prompt, so an open question goes with it; otherwise the question deletes
        // itself after answering.
        new PendingQuestion(reply.value(), answer, bus_, callTimeout_, this);
    });
}

void CleanPrompt::askByDialog(const QString& text, std::function<void(bool)> answer) {
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Korvane"), text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("cleanPrompt"));
    QPushButton* clean = box->addButton(QStringLiteral("Clean"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so Enter or Esc says no.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Shared by both handlers so a click's answer is not followed by a second "no" when the box is
    // destroyed.
    auto answered = std::make_shared<bool>(false);
    // Answers reach the asker only while this prompt lives; a question left open when
    // it goes is taken away with it, so no later click can clean.
    connect(box, &QMessageBox::buttonClicked, this, [answer, clean, answered](QAbstractButton* button) {
        if (*answered) return;
        *answered = true;
        answer(button == clean);
    });
    connect(box, &QObject::destroyed, this, [answer, answered] {
        if (!*answered) answer(false);
    });
    connect(this, &QObject::destroyed, box, &QWidget::close);
    box->show();
    box->raise();
    box->activateWindow();
}

}  // namespace korvane

#include "clean_prompt.moc"
