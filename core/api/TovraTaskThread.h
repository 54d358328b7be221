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

// The steps of a sign-in request (type 4) that the worker drives by the context's phase: 1 init,
// 3 change-password registration, 4 change-password login, 5 login.
class TovraLoginSteps
{
public:
    virtual int loginPhase() const = 0;
    // 2 migrate to the new server API, 3 change-password registration, 5 login, other = error.
    virtual int nextLoginStep() = 0;
    virtual void startMigrationRequest() = 0;
    virtual void enterChangePasswordRegistration() = 0;

protected:
    ~TovraLoginSteps() = default;
};

// Connects a context's completion signal (whatever its class) to fn, called where the signal is
// emitted. The connection ends with the context.
void tovraOnCompletion(TovraRequestContext *context, const std::function<void()> &fn);

// The task service's worker. Lives on the service's thread and is reached only through queued
// signals, except for the flag setters. Every context it receives completes exactly once: through
// its processResponse, its processLocal, or an abort that calls emitCompleted.
class TovraTaskThread : public QObject
{
    Q_OBJECT
public:
    enum WorkerState { WorkerUninitialized = 0, WorkerLoggedIn = 1, WorkerLoggedOut = 2 };

    // Argument id under which a backup validation carries its conversation backup.
    static constexpr int kBackupArgument = 29;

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
    void slotConvoBackupValidation(TovraRequestContext *validation);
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
