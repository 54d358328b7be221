#include "core/transport/TovraDirSearchThread.h"

#include "core/transport/TovraDirSearch.h"
#include "core/transport/TovraTransportLog.h"

#include <QDebug>
#include <QMetaObject>

TovraDirSearchThread::TovraDirSearchThread(TovraCore::TovraDirSearch *search)
    : TovraWorkerBase(QStringLiteral("TovraDirSearchThread"), NoSessionHold)
    , m_search(search)
{ }

TovraDirSearchThread::~TovraDirSearchThread()
{
    qCDebug(lcTransport) << "DIRECTORY SEARCH THREAD: Worker Destroyed.";
}

void TovraDirSearchThread::slotCommand(
    TovraDirSearchService::DirSearchCommand command, const QString &arg)
{
    TovraCore::TovraDirSearch *search = m_search;
    // The search's objects belong to its thread; queued with the search as context, a command
    // still waiting when the search goes is dropped with it.
    switch (command) {
    case TovraDirSearchService::CommandSearch:
        QMetaObject::invokeMethod(
            search, [search, arg] { search->search(arg); }, Qt::QueuedConnection);
        break;
    case TovraDirSearchService::CommandCancel:
        QMetaObject::invokeMethod(
            search, [search] { search->cancel(); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}
