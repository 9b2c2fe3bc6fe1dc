#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "app/clean_prompt.h"
#include "support/patience.h"
#include "ui/private_bus.h"
#include "ui/run_until.h"

namespace korvane::test {

namespace {

// A stand-in for the desktop's notification server on the private bus. It either
// answers (offering actions, handing out notice 7) or takes every call and never replies,
// as a hung server does.
class StandInNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit StandInNotifications(bool answers) : answers_(answers) {}
    int calls = 0;
    QString lastSummary;

public slots:
    QStringList GetCapabilities() {
        ++calls;
        if (!answers_) setDelayedReply(true);
        return {QStringLiteral("actions"), QStringLiteral("body")};
    }
    uint Notify(const QString& application, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        (void)application, (void)replaces, (void)icon, (void)body, (void)actions, (void)hints, (void)timeout;
        ++calls;
        lastSummary = summary;
        if (!answers_) setDelayedReply(true);
        return 7;
    }

private:
    bool answers_;
};

QMessageBox* shownQuestion() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget);
            box && box->objectName() == QLatin1String("cleanPrompt") && box->isVisible())
            return box;
    }
    return nullptr;
}

bool registerStandIn(PrivateBus& bus, StandInNotifications& server) {
    return bus.service().registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                        QDBusConnection::ExportAllSlots) &&
           bus.service().registerService(QStringLiteral("org.freedesktop.Notifications"));
}

}  // namespace

// A server that never answers must not hold the app: `ask` returns at once, the event
// loop keeps running while the call waits, and after the time limit the dialog asks.
TEST(CleanPrompt, AHungServerNeverFreezesTheApp) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
    StandInNotifications server(false);
    ASSERT_TRUE(registerStandIn(bus, server));

    CleanPrompt prompt(bus.client(), 1500);
    std::optional<bool> answer;
    prompt.ask("npm", 67'100'000, [&](bool yes) { answer = yes; });
    EXPECT_FALSE(answer.has_value());

    // While the call waits, the main thread's event loop runs: the stand-in takes its
    // calls there. The dialog comes only once the call is over, however long the bus took
    // to bring it, never while it still waits.
    const auto callWaits = [&] {
        const auto calls = prompt.findChildren<QDBusPendingCallWatcher*>();
        return std::any_of(calls.begin(), calls.end(),
                           [](const QDBusPendingCallWatcher* call) { return !call->isFinished(); });
    };
    bool askedWhileTheCallWaited = false;
    const auto asked = [&] {
        const bool shown = shownQuestion() != nullptr;
        if (shown && callWaits()) askedWhileTheCallWaited = true;
        return shown;
    };
    ASSERT_TRUE(runUntil(
        [&] {
            asked();
            return server.calls == 1;
        },
        patience))
        << "the server never heard the call";
    EXPECT_EQ(server.calls, 1);

    ASSERT_TRUE(runUntil(asked, patience));
    EXPECT_FALSE(askedWhileTheCallWaited);
    QMessageBox* box = shownQuestion();
    EXPECT_EQ(box->text(), QStringLiteral("Clean npm (67.1 MB)?"));
    EXPECT_FALSE(answer.has_value());
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QLatin1String("Cancel")) button->click();
    }
    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

// A server that answers gets the question as a notice; its "clean" action is the yes,
// and it arrives through the event loop as well.
TEST(CleanPrompt, AnAnsweringServerAsksByNotice) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
    StandInNotifications server(true);
    ASSERT_TRUE(registerStandIn(bus, server));

    // A server that answers is waited for as long as a loaded machine needs.
    CleanPrompt prompt(bus.client(), 60'000);
    std::optional<bool> answer;
    prompt.ask("npm", 67'100'000, [&](bool yes) { answer = yes; });
    EXPECT_EQ(server.calls, 0);  // nothing was sent while the caller waited
    ASSERT_TRUE(runUntil([&] { return server.calls == 2; }));
    EXPECT_EQ(server.lastSummary, QStringLiteral("Clean npm (67.1 MB)?"));

    // Another notice's action is not ours.
    const QString name = QStringLiteral("org.freedesktop.Notifications");
    auto invoke = [&](uint id, const QString& key) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"), name,
                                                         QStringLiteral("ActionInvoked"));
        signal << id << key;
        bus.service().send(signal);
    };
    // The question is waiting once the reply to Notify has been handled, and hears the
    // server once the bus has taken the prompt's wish to listen: the bus answers a later
    // call on that connection only after it.
    ASSERT_TRUE(runUntil([&] {
        const auto held = prompt.children();
        return std::any_of(held.begin(), held.end(), [](const QObject* child) {
            return QByteArray(child->metaObject()->className()).endsWith("PendingQuestion");
        });
    }));
    ASSERT_TRUE(bus.client().interface()->isServiceRegistered(name).isValid());
    invoke(8, QStringLiteral("clean"));
    invoke(7, QStringLiteral("clean"));
    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(shownQuestion(), nullptr);
}

// With no bus at all the dialog asks, still from the event loop, never inside `ask`.
TEST(CleanPrompt, WithoutABusTheDialogAsks) {
    CleanPrompt prompt(QDBusConnection(QStringLiteral("no-such-connection")), 1500);
    std::optional<bool> answer;
    prompt.ask("Go", 2'000'000, [&](bool yes) { answer = yes; });
    EXPECT_EQ(shownQuestion(), nullptr);
    ASSERT_TRUE(runUntil([] { return shownQuestion() != nullptr; }));
    for (QAbstractButton* button : shownQuestion()->buttons()) {
        if (button->text() == QLatin1String("Clean")) button->click();
    }
    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
}

// Questions still open when the prompt goes are taken away with it, and a click that
// was already on its way cleans nothing.
TEST(CleanPrompt, NoAnswerOutlivesThePrompt) {
    auto prompt = std::make_unique<CleanPrompt>(QDBusConnection(QStringLiteral("no-such-connection")), 1500);
    int answers = 0;
    prompt->ask("Go", 2'000'000, [&](bool) { ++answers; });
    prompt->ask("npm", 67'100'000, [&](bool) { ++answers; });
    auto shownQuestions = [] {
        std::vector<QPointer<QMessageBox>> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget);
                box && box->objectName() == QLatin1String("cleanPrompt") && box->isVisible())
                boxes.emplace_back(box);
        }
        return boxes;
    };
    ASSERT_TRUE(runUntil([&] { return shownQuestions().size() == 2; }));
    const auto boxes = shownQuestions();
    prompt.reset();
    for (QAbstractButton* button : boxes[0]->buttons()) {
        if (button->text() == QLatin1String("Clean")) button->click();
    }
    // A box answers when clicked or when it goes: once both are gone, no answer can come.
    EXPECT_TRUE(runUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return boxes[0].isNull() && boxes[1].isNull();
    }));
    EXPECT_EQ(answers, 0);
}

}  // namespace korvane::test

#include "clean_prompt_test.moc"
