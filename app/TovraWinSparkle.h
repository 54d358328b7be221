#pragma once

#include "app/AutoUpdater.h"

#include <QObject>
#include <QString>

// The program's only link to the update checker (platform/updater): hands it our identity, the
// feed address and the schedule, and turns its callbacks into signals. At most one instance per
// process; created, used and destroyed on the GUI thread.
class TovraWinSparkle : public QObject, public AutoUpdater
{
    Q_OBJECT
public:
    // Configures and starts the checker: automatic checks every two hours.
    explicit TovraWinSparkle(const QString &feedAddress);
    ~TovraWinSparkle() override;

    // The argument is not used: the check always shows its outcome.
    void checkForUpdates(bool requestResponse) override;
    bool isUpdaterAvailable() override { return true; }

    QString feedAddress() const { return m_feedAddress; }

    // "v4.39.5 build 1" and "4.39.5 001".
    static QString humanVersion();
    static QString machineVersion();

signals:
    void signalUpdateNotFound();
    void signalUpdateFound();
    void signalUpdateCancelled();
    void signalShutdownRequest();
    void signalError();

private:
    QString m_feedAddress;
};

// The updater for a feed address, or null when the address is empty (this build checks for no
// updates). The caller owns it and connects signalShutdownRequest to the application's quit.
TovraWinSparkle *createUpdater(const QString &feedAddress);
