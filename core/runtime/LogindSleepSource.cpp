#include "core/runtime/LogindSleepSource.h"

#include <QDBusConnection>

namespace {
const char kService[] = "org.freedesktop.login1";
const char kPath[] = "/org/freedesktop/login1";
const char kInterface[] = "org.freedesktop.login1.Manager";
const char kSignal[] = "PrepareForSleep";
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
        qDebug("POWER EVENTS: no system bus, sleep and wake go unnoticed.");
        return false;
    }
    m_listening = bus.connect(QLatin1String(kService), QLatin1String(kPath),
        QLatin1String(kInterface), QLatin1String(kSignal), this, SLOT(onPrepareForSleep(bool)));
    return m_listening;
}

void LogindSleepSource::onPrepareForSleep(bool start)
{
    emit powerEvent(eventForPrepareForSleep(start));
}
