#pragma once

#include <QObject>
#include <QString>

// The tray icon and its notices as the controller sees them: an icon in the desktop's tray where
// one exists, notices as desktop notifications, nothing at all without a display. Tests put a
// recording one in its place. Lives on the GUI thread.
class TrayNotifier : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Shows the icon (a resource path); nothing without a tray.
    virtual void showIcon(const QString &iconPath) = 0;
    // One information notice, shown for about a second.
    virtual void showMessage(const QString &title, const QString &text) = 0;

signals:
    // The user clicked the icon, whatever the reason.
    void activated();
};

// The notifier for this process: the desktop's when there is a display; a silent one on the
// "offscreen" and "minimal" platforms or without a GUI application.
TrayNotifier *createTrayNotifier(QObject *parent);
