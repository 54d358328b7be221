/*
 * Decides how notices reach the user and carries it out. createTrayNotifier picks a notifier that
 * does nothing when there is no widget application or no real display, and otherwise one that
 * tries a desktop notification first and the tray icon's balloon second. The two routes are
 * independent, so a missing tray does not stop desktop notifications.
 */
#include "app/TrayNotifier.h"

#include "app/DesktopNotifications.h"
#include "app/TovraAppLog.h"

#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>

namespace {

constexpr int kNoticeMs = 1000;

// Lets callers show icons and notices without testing for a display themselves.
class SilentTrayNotifier : public TrayNotifier
{
public:
    using TrayNotifier::TrayNotifier;
    void showIcon(const QString &) override { }
    void showMessage(const QString &, const QString &) override { }
};

class DesktopTrayNotifier : public TrayNotifier
{
public:
    explicit DesktopTrayNotifier(QObject *parent)
        : TrayNotifier(parent)
        , m_notifications(new DesktopNotifications(QDBusConnection::sessionBus(), this))
    {
        // Tested once, at construction: without a tray m_icon stays null for good, and both
        // methods below check it before use.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            m_icon = new QSystemTrayIcon(this);
            connect(m_icon, &QSystemTrayIcon::activated, this, &TrayNotifier::activated);
        }
    }

    void showIcon(const QString &iconPath) override
    {
        if (!m_icon)
            return;
        m_icon->setIcon(QIcon(iconPath));
        m_icon->setVisible(true);
    }

    void showMessage(const QString &title, const QString &text) override
    {
        // A notice that was accepted here must not go on to the balloon, or it would appear twice.
        if (m_notifications->notify(title, text, kNoticeMs))
            return;
        // The tray's own balloon renders no markup.
        if (m_icon)
            m_icon->showMessage(title, text, QSystemTrayIcon::Information, kNoticeMs);
    }

private:
    DesktopNotifications *m_notifications;
    QSystemTrayIcon *m_icon = nullptr;
};

bool hasDisplay()
{
    // The tray icon is a widget-module class: it needs a QApplication.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    // Read only once the cast has shown that a QApplication exists.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

TrayNotifier *createTrayNotifier(QObject *parent)
{
    if (!hasDisplay()) {
        qCDebug(lcApp) << "TRAY: no display, notices are not shown.";
        return new SilentTrayNotifier(parent);
    }
    return new DesktopTrayNotifier(parent);
}
