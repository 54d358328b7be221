#pragma once

#include "core/api/TovraNetworkRequest.h"
#include "core/api/TovraServiceState.h"
#include "core/api/TovraWorkerBase.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslError>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkConfigurationManager;
class QNetworkReply;
class TovraJobContext;
class TovraProfileJobContext;
class TovraRequestContext;
namespace TovraCore {
class TovraUser;
}

// The phase a sign-in request (RequestUserLogin) is in when the worker runs it.
enum class TovraLoginPhase : int {
    Init = 1,
    ChangePasswordRegister = 3,
    ChangePasswordLogin = 4,
    Login = 5,
};

// What a sign-in request in its init phase does next.
enum class TovraLoginStep : int {
    Error = 0,
    MigrateToNewApi = 2,
    ChangePasswordRegistration = 3,
    Login = 5,
};

// The steps of a sign-in request that the worker drives by the context's phase.
class TovraLoginSteps
{
public:
    virtual TovraLoginPhase loginPhase() const = 0;
    virtual TovraLoginStep nextLoginStep() = 0;
    virtual void startMigrationRequest() = 0;
    virtual void enterChangePasswordRegistration() = 0;

protected:
    ~TovraLoginSteps() = default;
};

// The flags other threads set for the worker without calling into it: the service and the worker
// share one instance, so a setter never needs the worker alive or any lock. Any thread.
struct TovraTaskFlags
{
    std::atomic<bool> resetPending { false }; // rebuild the access managers before the next request
    std::atomic<bool> holdConvoBackup { false }; // conversation backups are held back
    std::atomic<bool> holdContactBackup { false }; // contact backups are held back
    std::atomic<int> transferTimeoutMs { 0 }; // 0: only the HTTP library's own time-out
};

// The task service's worker, on the thread "tovraTaskThread". Lives on the service's thread; every
// slot and operation runs there and is reached only through queued signals. It reports to its
// service only by queued signal (loginStateReported) and never calls into it; it holds no lock
// while it calls a context. Every context it receives ends its run exactly once in the context's
// finish(): through its processResponse, its processLocal, or an abort (also at logout, reset and
// when the worker is destroyed).
class TovraTaskThread : public TovraWorkerBase
{
    Q_OBJECT
public:
    // flags is shared with the service, which sets them from any thread.
    explicit TovraTaskThread(std::shared_ptr<TovraTaskFlags> flags);
    ~TovraTaskThread() override;

    bool holdContactBackup() const { return m_flags->holdContactBackup; } // any thread
    bool holdConvoBackup() const { return m_flags->holdConvoBackup; } // any thread

    // Worker-thread operations, also for type handlers.
    void postNetwork(TovraRequestContext *context);
    void preempt(TovraRequestContext *context, const QString &reason);
    void abortRequest(TovraRequestContext *context, const QString &reason, QNetworkReply *reply);
    bool isOnline();

    int jobRequestCounter() const { return m_jobRequestCounter; } // worker thread

signals:
    void signalNetworkStatus(bool up);
    void signalConvoBackupValidation(TovraRequestContext *validation);

public slots: // worker thread, reached by queued signals
    void slotLogin();
    void slotLogout();
    void slotMakeRequest(TovraRequestContext *context);
    void slotMakeJob(TovraJobContext *job);
    // The validation a conversation backup waited for has ended: the backup goes out or ends with
    // the validation's failure.
    void slotConvoBackupValidation(TovraRequestContext *validation, TovraRequestContext *backup);
    void slotSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    void slotTaskResponse(QNetworkReply *reply);

private:
    // Sends through one manager; pins are always checked when strictPins is set.
    void sendThrough(QNetworkAccessManager *manager, TovraRequestContext *context, bool strictPins);
    void dispatchLogin(TovraRequestContext *context);
    void convoBackupGate(TovraRequestContext *context);
    void contactBackupGate(TovraRequestContext *context);
    // A gate that stays closed: nothing to send, the waiting receiver still hears of it.
    void completeUnsent(TovraRequestContext *context);
    void runProfileJob(TovraProfileJobContext *job);
    void resetNetwork();
    void releaseManagers();
    // Ends every request still on the wire with the reason (their managers are going away).
    void abortInFlight(const QString &reason);
    void checkPins(QNetworkReply *reply);
    void releaseReply(QNetworkReply *reply, TovraRequestContext *context);
    QNetworkAccessManager *makeManager();

    const std::shared_ptr<TovraTaskFlags> m_flags;
    QNetworkConfigurationManager *m_configManager = nullptr; // made on the worker thread
    QNetworkAccessManager *m_managerA = nullptr;
    QNetworkAccessManager *m_managerB = nullptr;
    QNetworkAccessManager *m_managerC = nullptr;
    TovraNetworkRequest m_multipartRequest { true };
    TovraNetworkRequest m_jsonRequest { true };
    int m_jobRequestCounter = 0;
    // Requests on the wire and their contexts; a reply not found here was already finished.
    QHash<QNetworkReply *, QPointer<TovraRequestContext>> m_inFlight;
    QSet<QNetworkReply *> m_strictPins;
};
