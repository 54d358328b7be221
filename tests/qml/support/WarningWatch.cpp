// `WarningWatch` (module TovraTest 1.0): collects every warning the process writes while it is
// started, so that a Quick Test can fail on any QML warning (a broken binding, a missing image, an
// unknown property). Start it in initTestCase(), when the test log has installed its own handler;
// every message still goes on to that handler.
#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStringList>
#include <QtQml>

class WarningWatch : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList messages READ messages)

public:
    explicit WarningWatch(QObject *parent = nullptr)
        : QObject(parent)
    { }
    ~WarningWatch() override { stop(); }

    Q_INVOKABLE void start()
    {
        QMutexLocker lock(&s_mutex);
        s_messages.clear();
        if (s_owner == this)
            return;
        s_owner = this;
        s_previous = qInstallMessageHandler(&WarningWatch::handle);
    }

    Q_INVOKABLE void stop()
    {
        QMutexLocker lock(&s_mutex);
        if (s_owner != this)
            return;
        qInstallMessageHandler(s_previous);
        s_owner = nullptr;
        s_previous = nullptr;
    }

    // Returns the warnings collected since start() and forgets them.
    Q_INVOKABLE QStringList take()
    {
        QMutexLocker lock(&s_mutex);
        QStringList taken;
        taken.swap(s_messages);
        return taken;
    }

    QStringList messages() const
    {
        QMutexLocker lock(&s_mutex);
        return s_messages;
    }

private:
    // Messages come from the image loader's thread as well.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        QtMessageHandler previous = nullptr;
        {
            QMutexLocker lock(&s_mutex);
            if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
                s_messages << text;
            previous = s_previous;
        }
        if (previous)
            previous(type, context, text);
    }

    static QMutex s_mutex;
    static QStringList s_messages;
    static WarningWatch *s_owner;
    static QtMessageHandler s_previous;
};

QMutex WarningWatch::s_mutex;
QStringList WarningWatch::s_messages;
WarningWatch *WarningWatch::s_owner = nullptr;
QtMessageHandler WarningWatch::s_previous = nullptr;

static void registerWarningWatch()
{
    qmlRegisterType<WarningWatch>("TovraTest", 1, 0, "WarningWatch");
}
Q_COREAPP_STARTUP_FUNCTION(registerWarningWatch)

#include "WarningWatch.moc"
