#include "core/transport/TovraFriendFinderThread.h"

#include "core/api/TovraApiHost.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraSession.h"
#include "core/model/Contact.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "core/transport/TovraAddressBook.h"
#include "core/transport/TovraTransportLog.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QThread>

TovraFriendFinderThread::TovraFriendFinderThread(int scanCap)
    : TovraWorkerBase(QStringLiteral("TovraFriendFinderThread"), NoSessionHold)
    , m_scanCap(scanCap)
    , m_random(QRandomGenerator::global()->generate())
{
    connect(this, &TovraFriendFinderThread::startFriendFinder, this,
        &TovraFriendFinderThread::runFriendFinderService);
    m_threadState = STARTED;
}

TovraFriendFinderThread::~TovraFriendFinderThread()
{
    // Deleted on its own thread once its loop ended (or never ran): no scan runs any more.
    closeDown();
    // Lookups still out would never be released: their answers were to come to this worker,
    // whose thread ends now. They go to the application's thread, and whichever of the answer
    // and this end comes last releases each: neither side touches a lookup once it has marked
    // it, as the other may release it from then on.
    for (auto it = m_inFlight.cbegin(); it != m_inFlight.cend(); ++it) {
        TovraContactValidateContext *context = it.key();
        context->moveToThread(QCoreApplication::instance()->thread());
        if (it.value()->marks.fetch_or(WorkerGone) & Answered)
            context->deleteLater();
    }
    qCDebug(lcTransport, "FRIEND FINDER THREAD: Worker Destroyed.");
}

QString TovraFriendFinderThread::stateText(ThreadState state)
{
    switch (state) {
    case UNINITIALIZED:
        return tr("Uninitialized");
    case STARTED:
        return tr("Started");
    case STOPPED:
        return tr("Stopped");
    }
    return tr("Unknown");
}

bool TovraFriendFinderThread::startScan()
{
    // A start that finds a scan running (maybe one told to stop) is left to that scan: with the
    // stop cleared it goes on, or scans again if it stopped already. The lock orders this against
    // the scan's end.
    bool idle = false;
    {
        QMutexLocker locker(&m_wakeMutex);
        if (m_closing.load())
            return false;
        m_stopRequest = false;
        idle = m_busy.load() != Scanning;
    }
    if (idle)
        emit startFriendFinder();
    return true;
}

bool TovraFriendFinderThread::stopScan()
{
    if (m_busy.load() != Idle) {
        QMutexLocker locker(&m_wakeMutex);
        m_stopRequest = true;
        m_wake.wakeAll();
    }
    return true;
}

void TovraFriendFinderThread::closeDown()
{
    QMutexLocker locker(&m_wakeMutex);
    m_closing = true;
    m_stopRequest = true;
    m_wake.wakeAll();
}

void TovraFriendFinderThread::seedOrder(quint32 seed)
{
    QMutexLocker locker(&m_randomMutex);
    m_random.seed(seed);
}

QVector<int> TovraFriendFinderThread::randomOrder(int count, QRandomGenerator &random)
{
    QVector<int> left(count);
    for (int i = 0; i < count; ++i)
        left[i] = i;
    QVector<int> order;
    order.reserve(count);
    while (!left.isEmpty()) {
        const int at = int(random.bounded(quint32(left.size())));
        order.append(left.at(at));
        left.remove(at);
    }
    return order;
}

QList<TovraFriendFinderThread::Batch> TovraFriendFinderThread::makeBatches(
    const Batch &contacts, const QVector<int> &order, int batchLimit, int scanCap)
{
    QList<Batch> batches;
    Batch current;
    int inBatch = 0;
    int total = 0;
    for (const int index : order) {
        const QSharedPointer<Contact> &contact = contacts.at(index);
        const int phones = contact ? contact->phones().size() : 0;
        if (phones == 0)
            continue;
        current.append(contact);
        inBatch += phones;
        total += phones;
        if (inBatch >= batchLimit || total >= scanCap) {
            batches.append(current);
            current.clear();
            inBatch = 0;
        }
        if (total >= scanCap)
            break;
    }
    if (!current.isEmpty())
        batches.append(current);
    return batches;
}

void TovraFriendFinderThread::runFriendFinderService()
{
    TovraApiHost *host = apiHost();
    if (!host || !host->hasActiveSession())
        return;
    {
        // Under the lock a close is set with: a close from now on finds the scan and stops it.
        QMutexLocker locker(&m_wakeMutex);
        if (m_closing.load())
            return;
        m_busy = Scanning;
    }
    for (;;) {
        const bool stopped = scanContacts();
        QMutexLocker locker(&m_wakeMutex);
        // A start after the stop that cut this scan short: the user wants a scan after all.
        if (stopped && !m_stopRequest.load())
            continue;
        m_busy = Idle;
        m_stopRequest = false;
        return;
    }
}

bool TovraFriendFinderThread::scanContacts()
{
    qCDebug(lcTransport) << "The max scan cap is" << m_scanCap;
    Batch contacts;
    for (const TovraAddressBook::Entry &entry : addressBookContacts().copy())
        contacts.append(entry.contact);
    QVector<int> order;
    {
        QMutexLocker locker(&m_randomMutex);
        order = randomOrder(contacts.size(), m_random);
    }
    const QList<Batch> batches = makeBatches(contacts, order, kBatchLimit, m_scanCap);

    m_batchIndex = 0;
    for (const Batch &batch : batches) {
        if (m_stopRequest.load())
            return true;
        QList<Contact *> entries;
        for (const QSharedPointer<Contact> &contact : batch)
            entries.append(contact.data());
        auto *context = new TovraContactValidateContext(entries, true, m_batchIndex);
        // The context only points at the contacts: they live as long as it does, even when the
        // address book drops them or this worker goes first.
        connect(context, &QObject::destroyed, context, [batch] { Q_UNUSED(batch) });
        // Marked before this worker hears of the answer; releases a lookup this worker left. Runs
        // on the task thread while the answer is read, so the users found are still listed.
        const LookupMarks marks = std::make_shared<Handover>();
        connect(
            context, &TovraContactValidateContext::signalRequestCompleted, context,
            [context, marks] {
                for (const TovraCore::TovraUser *user : qAsConst(context->results)) {
                    if (user)
                        marks->foundIds.append(user->userIdHash());
                }
                if (marks->marks.fetch_or(Answered) & WorkerGone)
                    context->deleteLater();
            },
            Qt::DirectConnection);
        connect(context, &TovraContactValidateContext::signalRequestCompleted, this,
            &TovraFriendFinderThread::slotPhoneValidated, Qt::QueuedConnection);
        if (!runtimePostRequest(context, false, 0)) {
            delete context;
            break; // no task service: the others would not go either
        }
        m_inFlight.insert(context, marks);
        ++m_batchIndex;
    }
    return false;
}

void TovraFriendFinderThread::slotPhoneValidated(TovraContactValidateContext *context)
{
    if (!context)
        return;
    const LookupMarks handed = m_inFlight.take(context);
    const bool answered = context->apiStatus == 0 && context->status == TOVRA_STATUS_OK;
    context->deleteLater();
    if (!handed || m_stopRequest.load() || !answered || handed->foundIds.isEmpty())
        return;
    // The users are found again by identity under a hold: a sign-out since the answer emptied the
    // list (its users were saved while the answer was read) and must not find them listed again.
    const TovraSessionHold hold;
    if (!hold) {
        qCDebug(lcTransport, "FRIEND FINDER THREAD: Signed out before the users found were kept.");
        return;
    }
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    for (const QString &id : qAsConst(handed->foundIds)) {
        if (TovraCore::TovraUser *user = TovraCore::TovraUser::findInList(id)) {
            user->dirty = true;
            user->save();
        }
    }
}
