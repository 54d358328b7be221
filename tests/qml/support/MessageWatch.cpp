// Two watches over what the process writes (module TovraTest 1.0), each collecting while it is
// started; every message still goes on to the handler before it.
// - `WarningWatch` collects warnings, so that a Quick Test can fail on any QML warning (a broken
//   binding, a missing image, an unknown property). Start it in initTestCase(), when the test log
//   has installed its own handler.
// - `LogLineWatch` collects every line, debug lines included, so that a Quick Test can prove what
//   a screen's diagnostic lines leave out (an address, a code, a number).
#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStringList>
#include <QtQml>

namespace {

// One kind of watch: the lines collected, which watch collects them and the handler it was put
// in front of. Messages come from the image loader's thread as well.
struct Collector
{
    QMutex mutex;
    QStringList lines;
    const QObject *owner = nullptr;
    QtMessageHandler previous = nullptr;
    bool everyLine = false;
};

Collector warningCollector;
Collector lineCollector { {}, {}, nullptr, nullptr, true };

template <Collector &c>
void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker lock(&c.mutex);
        if (c.everyLine || type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            c.lines << text;
        previous = c.previous;
    }
    if (previous)
        previous(type, context, text);
}

template <Collector &c> void startCollecting(const QObject *owner)
{
    QMutexLocker lock(&c.mutex);
    c.lines.clear();
    if (c.owner == owner)
        return;
    c.owner = owner;
    c.previous = qInstallMessageHandler(&collect<c>);
}

template <Collector &c> void stopCollecting(const QObject *owner)
{
    QMutexLocker lock(&c.mutex);
    if (c.owner != owner)
        return;
    qInstallMessageHandler(c.previous);
    c.owner = nullptr;
    c.previous = nullptr;
}

template <Collector &c> QStringList collected(bool forget)
{
    QMutexLocker lock(&c.mutex);
    QStringList out = c.lines;
    if (forget)
        c.lines.clear();
    return out;
}

} // namespace

class WarningWatch : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList messages READ messages)

public:
    using QObject::QObject;
    ~WarningWatch() override { stop(); }

    Q_INVOKABLE void start() { startCollecting<warningCollector>(this); }
    Q_INVOKABLE void stop() { stopCollecting<warningCollector>(this); }
    // The warnings collected since start() or the last take(), forgotten here.
    Q_INVOKABLE QStringList take() { return collected<warningCollector>(true); }
    QStringList messages() const { return collected<warningCollector>(false); }
};

class LogLineWatch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~LogLineWatch() override { stop(); }

    Q_INVOKABLE void start() { startCollecting<lineCollector>(this); }
    Q_INVOKABLE void stop() { stopCollecting<lineCollector>(this); }
    // The lines written since start() or the last take(), forgotten here.
    Q_INVOKABLE QStringList take() { return collected<lineCollector>(true); }
};

static void registerMessageWatches()
{
    qmlRegisterType<WarningWatch>("TovraTest", 1, 0, "WarningWatch");
    qmlRegisterType<LogLineWatch>("TovraTest", 1, 0, "LogLineWatch");
}
Q_COREAPP_STARTUP_FUNCTION(registerMessageWatches)

#include "MessageWatch.moc"
