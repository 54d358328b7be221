#pragma once

#include "core/api/TovraNetworkRequest.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QReadWriteLock>
#include <QSslError>
#include <QString>

#include <atomic>

class QNetworkAccessManager;
class QNetworkConfigurationManager;
class QNetworkReply;
class TovraRequestContext;
class TovraTaskService;

// The task service's worker. Lives on the service's thread and is reached only through queued
// signals, except for the flag setters. Every context it receives completes exactly once: through
// its processResponse, its processLocal, or an abort that calls emitCompleted.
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

signals:
    void signalNetworkStatus(bool up);

public slots:
    void slotLogin();
    void slotLogout();
    void slotMakeRequest(TovraRequestContext *context);
    void slotSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    void slotTaskResponse(QNetworkReply *reply);

private:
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
};
