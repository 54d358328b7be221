// Qt Quick Test runner of the front-end controller: each test file's engine gets a real
// controller over a recording application controller, and the object "frontHarness" through
// which the file hands it stub scenes and looks at what reached the application controller. The
// text helpers are published as the screens see them; the spell checker reads the small fixture
// dictionary.

#include "RecordingAppControl.h"
#include "core/api/TovraTaskService.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraSwitchboardService.h"
#include "ui/front/MessageFormatHelper.h"
#include "ui/front/SpellCheckHelper.h"
#include "ui/front/tovraQuickMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtQuickTest>

#include <memory>

// Joins a controller, its recorded application side and three services, and gives QML tests
// invokable methods to act on them. Setup makes one FrontHarness for each engine and publishes it
// with the text helpers as context properties. A test file gets its windows through stub(), passes
// them to attach(), triggers something, and then reads appCount(), appArgs() or answers.
class FrontHarness : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList answers READ answers NOTIFY answersChanged)

public:
    explicit FrontHarness(QQmlEngine *engine)
        : m_app(std::make_unique<RecordingAppControl>())
        , m_front(std::make_unique<tovraQuickMain>(m_app.get(), engine))
    {
        // The controller gets the addresses of members, in the fixed order switchboard, messages,
        // tasks. The four null entries are services it has to do without here.
        m_front->useServices(
            { &m_switchboard, &m_messages, &m_tasks, nullptr, nullptr, nullptr, nullptr });
    }
    ~FrontHarness() override
    {
        // The controller points to m_app and to the services, so it goes first; the services are
        // members and end after this body.
        m_front.reset();
        m_app.reset();
    }

    QVariantList answers() const { return m_answers; }

    Q_INVOKABLE QUrl stub(const QString &name) const
    {
        return QUrl::fromLocalFile(QStringLiteral(TOVRA_FRONT_STUBS_DIR "/") + name);
    }
    Q_INVOKABLE void attach(QObject *mainRoot, QObject *callRoot)
    {
        m_front->attachScenes(mainRoot, callRoot);
    }
    Q_INVOKABLE int appCount(const QString &name) const { return m_app->count(name); }
    Q_INVOKABLE QVariantList appArgs(const QString &name) const
    {
        const auto calls = m_app->callsOf(name);
        // Gives the arguments of the latest call only. An empty list means either no call or a
        // call without arguments; appCount() tells the two apart.
        return calls.isEmpty() ? QVariantList() : calls.last().args;
    }
    Q_INVOKABLE void showMessageBox(
        const QString &text, const QString &title, const QVariantList &buttons)
    {
        // The callback runs when the box is answered and writes into this object, so the harness
        // has to live until then. Each answer adds one button index, and the signal makes QML read
        // the list again.
        tovraQuickMain::messageBox(text, title, buttons, [this](int index) {
            m_answers << index;
            emit answersChanged();
        });
    }
    Q_INVOKABLE void showUpdatePrompt(const QString &info, bool required)
    {
        m_front->showUpdatePrompt(info, required);
    }
    Q_INVOKABLE void quit() { m_front->slotQuitApp(); }
    // Emits the signal from outside the service, so the controller sees what it would see if the
    // service itself reported the suspension.
    Q_INVOKABLE void suspend(bool device) { emit m_messages.signalSuspendedAccount(device); }
    Q_INVOKABLE void keyPress(QObject *window, int key, int modifiers, bool autoRepeat)
    {
        QKeyEvent event(
            QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
        // sendEvent delivers before it returns and does not take the event over, so an event on
        // the stack is enough.
        QCoreApplication::sendEvent(window, &event);
    }

signals:
    void answersChanged();

private:
    // The services and m_app must stay above m_front: members are built in this order and
    // destroyed in reverse.
    TovraSwitchboardService m_switchboard;
    TovraMessageService m_messages;
    TovraTaskService m_tasks;
    std::unique_ptr<RecordingAppControl> m_app;
    std::unique_ptr<tovraQuickMain> m_front;
    QVariantList m_answers;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    // Quick Test finds these slots by name and calls this one before there is an engine. Test mode
    // moves the standard paths to separate folders, away from the user's own data.
    void applicationAvailable() { QStandardPaths::setTestModeEnabled(true); }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        auto *harness = new FrontHarness(engine);
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("frontHarness"), harness);
        context->setContextProperty(
            QStringLiteral("messageFormatHelper"), new MessageFormatHelper(engine));
        context->setContextProperty(QStringLiteral("spellCheckHelper"),
            new SpellCheckHelper(QStringLiteral(TOVRA_FRONT_TEST_DATA "/spell/en_US"), engine));
        // The harness has no parent, unlike the two helpers, so this connection is what frees it.
        // destroyed() comes after QQmlEngine's own destructor has run, when QML can no longer call
        // the harness.
        connect(engine, &QObject::destroyed, harness, [harness] { delete harness; });
    }
};

// The application controller is a window: the runner needs a widget application.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "tst_front_quick", nullptr, &setup);
}

#include "main.moc"
