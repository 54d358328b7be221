#pragma once

#include "core/api/TovraNetworkRequest.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QReadWriteLock>
#include <QSslError>
#include <QString>

#include <atomic>
#include <functional>

class QNetworkAccessManager;
class QNetworkConfigurationManager;
class QNetworkReply;
class TovraJobContext;
class TovraProfileJobContext;
class TovraRequestContext;
class TovraTaskService;
namespace TovraCore {
class TovraUser;
}

// What the worker needs of the data model and of request classes defined in later layers, set
// once on the GUI thread before the service starts. An empty hook means the piece is not there.
struct TovraTaskHooks
{
    // The profile request (type 9) of a job for one user; null when it cannot be made.
    std::function<TovraRequestContext *(TovraCore::TovraUser *user, TovraProfileJobContext *job)>
        makeProfileRequest;
    // The users whose keys must be validated before a conversation backup.
    std::function<QList<TovraCore::TovraUser *>()> usersNeedingValidation;
    // The user validation (type 6) for those users; null when it cannot be made.
    std::function<TovraRequestContext *(const QList<TovraCore::TovraUser *> &users)> makeBackupValidation;
    // The contact manager has a contact backup pending.
    std::function<bool()> contactBackupPending;
};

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

// The task service's worker. Lives on the service's thread and is reached only through queued
// signals, except for the flag setters. Every context it receives ends its run exactly once in the
// context's finish(): through its processResponse, its processLocal, or an abort.
class TovraTaskThread : public QObject
{
    Q_OBJECT
public:
    enum WorkerState { WorkerUninitialized = 0, WorkerLoggedIn = 1, WorkerLoggedOut = 2 };

    // Special handling of one request type (login phases, registration stages, backup gates),
    // registered by the library that defines the context, on the GUI thread before the service
    // starts. Runs on the worker thread in place of the plain send.
    using TypeHandler = void (*)(TovraTaskThread *worker, TovraRequestContext *context);
    static void registerTypeHandler(int requestType, TypeHandler handler);
    // Opens the web-socket session of a socket request context.
    static void registerSocketHandler(TypeHandler handler);
    static void setHooks(const TovraTaskHooks &hooks);
    static TovraTaskHooks hooks();

    explicit TovraTaskThread(TovraTaskService *service);
    ~TovraTaskThread() override;

    WorkerState workerState() const;
    void requestReset();
    void setContactBackupHold(bool hold) { m_holdContactBackup = hold; }
    void setConvoBackupHold(bool hold) { m_holdConvoBackup = hold; }
    bool holdContactBackup() const { return m_holdContactBackup; }
    bool holdConvoBackup() const { return m_holdConvoBackup; }
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }

    // Worker-thread operations, also for type handlers.
    void postNetwork(TovraRequestContext *context);
    void preempt(TovraRequestContext *context, const QString &reason);
    void abortRequest(TovraRequestContext *context, const QString &reason, QNetworkReply *reply);
    bool isOnline();

    int jobRequestCounter() const { return m_jobRequestCounter; }

signals:
    void signalNetworkStatus(bool up);
    void signalConvoBackupValidation(TovraRequestContext *validation);

public slots:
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

    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    TovraTaskService *m_service;
    WorkerState m_state = WorkerUninitialized;
    QNetworkConfigurationManager *m_configManager = nullptr; // made on the worker thread
    QNetworkAccessManager *m_managerA = nullptr;
    QNetworkAccessManager *m_managerB = nullptr;
    QNetworkAccessManager *m_managerC = nullptr;
    TovraNetworkRequest m_multipartRequest { true };
    TovraNetworkRequest m_jsonRequest { true };
    int m_jobRequestCounter = 0;
    std::atomic<bool> m_resetPending { false };
    std::atomic<bool> m_holdConvoBackup { false };
    std::atomic<bool> m_holdContactBackup { false };
    std::atomic<int> m_transferTimeoutMs { 0 };
    // Requests on the wire and their contexts; a reply not found here was already finished.
    QHash<QNetworkReply *, QPointer<TovraRequestContext>> m_inFlight;
    QSet<QNetworkReply *> m_strictPins;
};
