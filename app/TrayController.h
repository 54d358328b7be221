#pragma once

#include "app/TovraMainFeature.h"

#include <QString>

class TrayNotifier;
namespace TovraCore {
class TovraMessage;
}

// The tray icon and its notices, and the way errors reach the user.
class TrayController : public TovraMainFeature
{
    Q_OBJECT
public:
    using TovraMainFeature::TovraMainFeature;

    // A notifier put in place before start-up is used instead of the desktop's; owned here.
    void setTrayNotifier(TrayNotifier *notifier);
    TrayNotifier *trayNotifier() const { return m_tray; }
    void createTrayIcon();
    void showTrayMsg(const QString &msg);
    void slotTrayShow();
    void showMessageNotification(bool given, TovraCore::TovraMessage *message);
    void showError(const QString &text, const QString &title);
    void showServerConnectionError();

private:
    TrayNotifier *m_tray = nullptr;
};
