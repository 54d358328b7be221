/*
 * Runs file transfers on a worker of its own. The slots check or translate what they are given and
 * pass it to the one transfer manager the worker holds. Sign-in hands the manager its credentials
 * and then marks the worker signed in; sign-out cancels all transfers before marking it signed
 * out.
 */
#include "transfer/TovraFileTransferThread.h"

#include "transfer/TovraTransferLog.h"

// The manager gets this pointer while the worker is still being constructed; the base class is
// complete by then.
TovraFileTransferThread::TovraFileTransferThread()
    : TovraWorkerBase(QStringLiteral("tovraFileTransferThread"), HoldsSession)
    , m_manager(this)
{ }

TovraFileTransferThread::~TovraFileTransferThread()
{
    qCDebug(lcTransfer, "FILE TRANSFER THREAD: Worker Destroyed.");
}

void TovraFileTransferThread::slotLogin(QString bucketId, QString key, QString secret, QString url)
{
    if (isLoggedIn())
        return; // signed in already: the first credentials stay
    m_manager.setCredentials(bucketId, key, secret, url);
    setLoginState(LoggedIn, 1, "FILE TRANSFER");
}

void TovraFileTransferThread::slotLogout()
{
    if (!isLoggedIn())
        return;
    // Cancelling comes first: a closing session waits for the state change below, so by then the
    // cancel call has been made.
    m_manager.cancelAllUploadsDownloads();
    setLoginState(LoggedOut, 0, "FILE TRANSFER");
}

void TovraFileTransferThread::slotScheduleUpload(
    TovraCore::TovraConvo *convo, QString newFileName, TovraCore::FileInfo fileInfo)
{
    m_manager.scheduleUpload(convo, newFileName, fileInfo);
}

void TovraFileTransferThread::slotScheduleDownload(
    QString guid, QByteArray key, QString newFileName, bool showStatus, bool openAfterDownloading)
{
    m_manager.scheduleDownload(guid, key, newFileName, showStatus, openAfterDownloading);
}

void TovraFileTransferThread::slotCommand(
    TovraFileTransferService::FileTransferCommand command, QString guid)
{
    switch (command) {
    case TovraFileTransferService::CancelDownload:
        m_manager.commandCancelDownload(guid);
        break;
    case TovraFileTransferService::CancelUpload:
        m_manager.commandCancelUpload(guid);
        break;
    // A retry resets the retry record for the guid; nothing is scheduled here.
    case TovraFileTransferService::RetryUpload:
        m_manager.clearRetries(guid);
        break;
    case TovraFileTransferService::RemovePreviewFiles:
        m_manager.removePreviewFiles(guid);
        break;
    default:
        break; // unknown commands are ignored
    }
}

void TovraFileTransferThread::slotWakeup()
{
    m_manager.slotWakingUp();
}
