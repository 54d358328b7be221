#include "core/api/TovraWorkerBase.h"

#include "core/api/TovraApiLog.h"
#include "core/api/TovraCertificatePins.h"
#include "core/api/TovraSession.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QThread>

namespace {
std::atomic<quint64> s_workerSerial { 0 };
} // namespace

TovraWorkerBase::TovraWorkerBase(const QString &threadName, SessionHold hold)
    : m_threadName(threadName)
    , m_hold(hold)
    , m_holdKey(QStringLiteral("%1#%2").arg(threadName).arg(++s_workerSerial))
{
    static const bool registered = [] {
        qRegisterMetaType<TovraWorkerBase::LoginState>("TovraWorkerBase::LoginState");
        return true;
    }();
    Q_UNUSED(registered)
    setObjectName(threadName);
}

TovraWorkerBase::~TovraWorkerBase()
{
    // A worker destroyed signed in (its service went without a sign-out) keeps no close waiting.
    releaseSession();
}

QString TovraWorkerBase::loginStateText(LoginState state)
{
    switch (state) {
    case LoggedIn:
        return QCoreApplication::translate("TovraWorkerBase", "Logged In");
    case LoggedOut:
        return QCoreApplication::translate("TovraWorkerBase", "Logged Out");
    case Uninitialized:
        break;
    }
    return QCoreApplication::translate("TovraWorkerBase", "Uninitialized");
}

void TovraWorkerBase::moveToWorkerThread(QThread *thread)
{
    thread->setObjectName(m_threadName);
    moveToThread(thread);
    connect(thread, &QThread::finished, this, &QObject::deleteLater);
}

void TovraWorkerBase::startOn(QThread *thread, ThreadStart start)
{
    moveToWorkerThread(thread);
    m_thread = thread;
    if (start == StartAtOnce)
        startThread();
}

void TovraWorkerBase::startThread()
{
    // Exchanged, so two threads handing over their first work at once start it only once; and
    // a thread quit at shutdown is never started again.
    if (!m_thread || m_started.exchange(true))
        return;
    m_thread->start(QThread::InheritPriority);
}

void TovraWorkerBase::stopThread(QThread *thread, const char *logName, TovraWorkerBase *drainWorker)
{
    if (drainWorker)
        QMetaObject::invokeMethod(
            drainWorker, [thread] { thread->quit(); }, Qt::QueuedConnection);
    else
        thread->quit();
    thread->wait();
    qCDebug(lcApi, "%s: Shutdown Thread (%p)", logName, static_cast<void *>(thread));
}

void TovraWorkerBase::stopWorker(
    TovraWorkerBase *worker, QThread *thread, const char *logName, StopOrder order)
{
    // Asked of the thread first: one that ended by itself has deleted its worker on the way out.
    // The service's lock keeps startThread out meanwhile, so a thread neither running nor ended
    // was never started and its worker is still there.
    const bool ended = thread->isFinished();
    if (worker && !ended && !thread->isRunning() && !worker->m_started.exchange(true)) {
        // Never started: the thread's finished, which deletes a worker, will never come.
        delete worker;
        qCDebug(lcApi, "%s: Thread never started (%p)", logName, static_cast<void *>(thread));
        return;
    }
    stopThread(thread, logName, order == QuitAfterQueued && !ended ? worker : nullptr);
}

bool TovraWorkerBase::setLoginState(LoginState state, int reason, const char *logName)
{
    if (m_loginState.load() == state)
        return false;
    m_loginState.store(state);
    if (m_hold == HoldsSession) {
        if (state == LoggedIn && !m_holding) {
            m_holding = true;
            tovraAddBusyService(m_holdKey);
        } else if (state != LoggedIn) {
            releaseSession();
        }
    }
    qCDebug(lcApi).noquote() << QStringLiteral("%1: %2.").arg(
        QString::fromLatin1(logName), loginStateText(state));
    emit loginStateReported(state, reason);
    return true;
}

void TovraWorkerBase::releaseSession()
{
    if (!m_holding)
        return;
    m_holding = false;
    tovraRemoveBusyService(m_holdKey);
}

void TovraWorkerBase::deleteOwnObject(QObject *object)
{
    if (QThread::currentThread()->isRunning())
        object->deleteLater();
    else
        delete object;
}

bool TovraWorkerBase::keepPinnedReply(QNetworkReply *reply, const char *refusalText)
{
    if (TovraCertificatePins::validateChain(reply->sslConfiguration().peerCertificateChain()))
        return true;
    qCDebug(lcApi, "%s", refusalText);
    reply->abort();
    return false;
}

void TovraWorkerBase::applyReplySslPolicy(
    QNetworkReply *reply, const QList<QSslError> &errors, const char *logPrefix)
{
    if (!reply)
        return;
    QString refusal;
    if (!TovraCertificatePins::ignoreTolerableErrors(reply, errors, &refusal))
        qCDebug(lcApi).noquote() << QString::fromLatin1(logPrefix) + refusal;
}
