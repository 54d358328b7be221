/*
 * Sends notices over D-Bus to the session's notification server and adapts the body to what that
 * server can render. The constructor asks for the server's capabilities without waiting; the
 * answer settles m_bodyMarkup, which notify reads for each later notice. Until then the flag keeps
 * its initial true, so early notices are escaped.
 */
#include "app/DesktopNotifications.h"

#include "app/NotificationTexts.h"
#include "app/ProductIdentity.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

// Without a bus nothing is asked, and capabilitiesKnown is not emitted.
DesktopNotifications::DesktopNotifications(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, kService, QStringLiteral("GetCapabilities"));
    // As a child of this object the watcher dies with it, so a late answer cannot reach a
    // destroyed receiver.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
            const QDBusPendingReply<QStringList> reply = *done;
            // Without an answer the body stays escaped: a stray "&amp;" beats live markup.
            if (!reply.isError())
                m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
            done->deleteLater();
            emit capabilitiesKnown(m_bodyMarkup);
        });
}

bool DesktopNotifications::notify(const QString &title, const QString &text, int timeoutMs)
{
    if (!m_bus.isConnected())
        return false;
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // The summary is plain text by the protocol; only the body may be rendered as markup.
    call << ProductIdentity::applicationName() << quint32(0) << QString() << title
         << NotificationTexts::notificationBody(text, m_bodyMarkup) << QStringList()
         << QVariantMap() << qint32(timeoutMs);
    m_bus.asyncCall(call);
    return true;
}
