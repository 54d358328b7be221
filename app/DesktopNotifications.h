#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Notices as desktop notifications (org.freedesktop.Notifications on the session bus). The body
// is escaped unless the server has said that it renders no markup. Lives on the GUI thread.
class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifications(const QDBusConnection &bus, QObject *parent = nullptr);

    bool isConnected() const { return m_bus.isConnected(); }
    // Fire and forget; false without a bus.
    bool notify(const QString &title, const QString &text, int timeoutMs);

signals:
    // The server's capabilities arrived (or could not be read).
    void capabilitiesKnown(bool bodyMarkup);

private:
    QDBusConnection m_bus;
    bool m_bodyMarkup = true;
};
