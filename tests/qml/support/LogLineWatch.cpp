// `LogLineWatch` (module TovraTest 1.0): collects every message the process writes while it is
// started, debug lines included, so that a Quick Test can prove what a screen's diagnostic lines
// leave out (an address, a code, a number). Every message still goes on to the handler before it.
#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStringList>
#include <QtQml>

class LogLineWatch : public QObject
{
    Q_OBJECT

public:
    explicit LogLineWatch(QObject *parent = nullptr)
        : QObject(parent)
    { }
    ~LogLineWatch() override { stop(); }

    Q_INVOKABLE void start()
    {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
        if (s_owner == this)
            return;
        s_owner = this;
        s_previous = qInstallMessageHandler(&LogLineWatch::handle);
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

    // The lines written since start() or the last take(), forgotten here.
    Q_INVOKABLE QStringList take()
    {
        QMutexLocker lock(&s_mutex);
        QStringList taken;
        taken.swap(s_lines);
        return taken;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        QtMessageHandler previous = nullptr;
        {
            QMutexLocker lock(&s_mutex);
            s_lines << text;
            previous = s_previous;
        }
        if (previous)
            previous(type, context, text);
    }

    static QMutex s_mutex;
    static QStringList s_lines;
    static LogLineWatch *s_owner;
    static QtMessageHandler s_previous;
};

QMutex LogLineWatch::s_mutex;
QStringList LogLineWatch::s_lines;
LogLineWatch *LogLineWatch::s_owner = nullptr;
QtMessageHandler LogLineWatch::s_previous = nullptr;

static void registerLogLineWatch()
{
    qmlRegisterType<LogLineWatch>("TovraTest", 1, 0, "LogLineWatch");
}
Q_COREAPP_STARTUP_FUNCTION(registerLogLineWatch)

#include "LogLineWatch.moc"
