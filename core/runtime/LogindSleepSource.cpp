#include "core/runtime/LogindSleepSource.h"

#include "core/runtime/TovraRuntimeLog.h"

#include <QDBusAbstractInterface>
#include <QDBusConnection>

namespace {
const char kService[] = "org.freedesktop.login1";
const char kPath[] = "/org/freedesktop/login1";
const char kInterface[] = "org.freedesktop.login1.Manager";

// The login manager's interface, reduced to the one signal listened to: a typed signal, so the
// source connects by member pointer. The bus subscription starts when something connects to it.
class LoginManagerInterface : public QDBusAbstractInterface
{
    Q_OBJECT
public:
    LoginManagerInterface(const QDBusConnection &bus, QObject *parent)
        : QDBusAbstractInterface(
            QLatin1String(kService), QLatin1String(kPath), kInterface, bus, parent)
    { }

signals:
    void PrepareForSleep(bool start);
};
} // namespace

LogindSleepSource::LogindSleepSource(QObject *parent)
    : QObject(parent)
{ }

bool LogindSleepSource::start()
{
    if (m_listening)
        return true;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCDebug(lcRuntime, "POWER EVENTS: no system bus, sleep and wake go unnoticed.");
        return false;
    }
    auto *manager = new LoginManagerInterface(bus, this);
    m_listening = bool(connect(manager, &LoginManagerInterface::PrepareForSleep, this,
        &LogindSleepSource::onPrepareForSleep));
    return m_listening;
}

void LogindSleepSource::onPrepareForSleep(bool start)
{
    emit powerEvent(eventForPrepareForSleep(start));
}

#include "LogindSleepSource.moc"
