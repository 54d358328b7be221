#pragma once

#include "core/api/TovraServiceState.h"
#include "core/api/TovraWorkerBase.h"
#include "core/model/FileInfo.h"
#include "core/model/TovraConvo.h" // complete: a pointer to it crosses threads in a signal

#include <QByteArray>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QThread>

class TovraFileTransferThread;

// The face of file transfer: every attachment's contents travel through its worker, which runs on
// the thread "tovraFileTransferThread". Lives on the GUI thread; it never calls into its worker:
// each entry point emits a signal delivered queued to the worker, and the worker's state, progress
// and errors come back by signal.
class TovraFileTransferService : public QObject
{
    Q_OBJECT
public:
    // A fixed type: commands arrive as plain numbers and unknown ones are ignored, not undefined.
    enum FileTransferCommand : int {
        CancelDownload = 1,
        CancelUpload = 2,
        RetryUpload = 3,
        RemovePreviewFiles = 4,
    };
    Q_ENUM(FileTransferCommand)

    // StartOnDemand: the thread starts with the first sign-in, transfer or command, or with
    // startThread(); a sign-out alone starts nothing.
    explicit TovraFileTransferService(QObject *parent = nullptr,
        TovraWorkerBase::ThreadStart start = TovraWorkerBase::StartAtOnce);
    // Stops the worker's thread, which deletes the worker and its transfers.
    ~TovraFileTransferService() override;

    // Each returns false (and does nothing) without a worker.
    bool startThread();
    bool login(
        const QString &bucketId, const QString &key, const QString &secret, const QString &url);
    bool logout();
    bool scheduleUpload(TovraCore::TovraConvo *convo, const QString &newFileName,
        const TovraCore::FileInfo &fileInfo);
    bool scheduleDownload(const QString &guid, const QByteArray &key, const QString &newFileName,
        bool showStatus, bool openAfterDownloading);
    bool command(TovraFileTransferService::FileTransferCommand command, const QString &guid);

    TovraServiceState serviceState() const;
    // For connections and queued calls only: the worker belongs to its own thread.
    TovraFileTransferThread *worker() const;

    static void registerTypes();

signals:
    void signalLogin(QString bucketId, QString key, QString secret, QString url);
    void signalLogout();
    void signalScheduleUpload(
        TovraCore::TovraConvo *convo, QString newFileName, TovraCore::FileInfo fileInfo);
    void signalScheduleDownload(QString guid, QByteArray key, QString newFileName, bool showStatus,
        bool openAfterDownloading);
    void signalCommand(TovraFileTransferService::FileTransferCommand command, QString guid);
    void signalWakeup();
    void signalError(QString errorMsg);
    void statusChanged(QString uuid, QString status, float progress, QString finalFileName);
    void signalState(TovraServiceState state);

private:
    void onWorkerState(TovraWorkerBase::LoginState state);
    bool workerAvailable() const;
    // workerAvailable, and the worker's thread started.
    bool workerStarted();

    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    TovraServiceState m_state = ServiceUninitialized;
    QThread m_thread;
    TovraFileTransferThread *m_worker = nullptr; // deleted when m_thread finishes
};

Q_DECLARE_METATYPE(TovraFileTransferService::FileTransferCommand)
