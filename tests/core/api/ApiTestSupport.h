#pragma once

#include "core/api/TovraHttpRequest.h"
#include "core/api/TovraRequestContext.h"
#include "core/api/TovraTaskService.h"
#include "core/api/TovraTaskThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTest>

#include <atomic>

// A request context for the tests: builds the body it is told to, records on which thread its
// operations ran and how often it completed.
class TestRequestContext : public TovraRequestContext
{
    Q_OBJECT
public:
    enum class Body { Multipart, Get, Json, None };

    explicit TestRequestContext(int type = 19, int id = 0, int followUp = 0)
        : TovraRequestContext(type, id, followUp)
    {
    }

    bool checkPreconditions() override
    {
        if (!preconditionsOk)
            errorText = QStringLiteral("precondition refused");
        return preconditionsOk;
    }

    TovraHttpRequest *makeRequest() override
    {
        ++makeCalls;
        switch (body) {
        case Body::None:
            return nullptr;
        case Body::Json:
            jsonUrl = QUrl(url);
            jsonBody = jsonPayload;
            return jsonBodyMarker();
        case Body::Multipart:
        case Body::Get:
            break;
        }
        httpRequest = new TovraHttpRequest;
        httpRequest->requestUrl = QUrl(url);
        httpRequest->isPost = body == Body::Multipart;
        tovraAddTextFormPart(httpRequest, QStringLiteral("json_secure"), secure);
        tovraAddTextFormPart(httpRequest, QStringLiteral("json_id"), id);
        if (!blob.isNull())
            tovraAddBlobFormPart(httpRequest, QStringLiteral("blob"), blob);
        lastBody = httpRequest;
        return httpRequest;
    }

    bool processResponse() override
    {
        workerThread = QThread::currentThread();
        ++processed;
        emit signalRequestCompleted(this);
        return true;
    }

    void emitCompleted() override
    {
        workerThread = QThread::currentThread();
        ++aborted;
        emit signalRequestCompleted(this);
    }

    bool processLocal() override
    {
        workerThread = QThread::currentThread();
        ++local;
        emit signalRequestCompleted(this);
        return true;
    }

    QString url;
    Body body = Body::Multipart;
    QString secure = QStringLiteral("c2VjcmV0LXJlcXVlc3Q=");
    QString id = QStringLiteral("app-id-1");
    QByteArray blob;
    QByteArray jsonPayload;
    bool preconditionsOk = true;
    QPointer<TovraHttpRequest> lastBody;
    std::atomic<int> makeCalls { 0 };
    std::atomic<int> processed { 0 };
    std::atomic<int> aborted { 0 };
    std::atomic<int> local { 0 };
    QThread *workerThread = nullptr;

signals:
    void signalRequestCompleted(TestRequestContext *context);
};

// Counts a context's completions the way a real receiver gets them: queued to this thread.
class CompletionCounter : public QObject
{
    Q_OBJECT
public:
    explicit CompletionCounter(TestRequestContext *context)
    {
        connect(context, &TestRequestContext::signalRequestCompleted, this,
                [this] { ++count; }, Qt::QueuedConnection);
    }
    // True once at least n completions arrived (waits up to 15 s).
    bool waitFor(int n) { return QTest::qWaitFor([&] { return count >= n; }, 15000); }
    int count = 0;
};

// Runs everything queued on the worker so far, then delivers what it sent back to this thread.
inline void flushWorker(TovraTaskService &service)
{
    QMetaObject::invokeMethod(service.worker(), [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
}
