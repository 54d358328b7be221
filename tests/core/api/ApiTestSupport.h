#pragma once

#include "core/api/TovraHttpRequest.h"
#include "core/api/TovraRequestContext.h"
#include "core/api/TovraSocketRequestContext.h"
#include "core/api/TovraTaskService.h"
#include "core/api/TovraTaskThread.h"
#include "support/TimeScale.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <utility>

// A request context for the tests: builds the body it is told to, records on which thread its
// operations ran and how often it completed.
class TestRequestContext : public TovraRequestContext
{
    Q_OBJECT
public:
    enum class Body { Multipart, Get, Json, None };

    explicit TestRequestContext(int type = 19, int id = 0, int followUp = 0)
        : TovraRequestContext(TovraRequestType(type), id, TovraRequestType(followUp))
    { }

    bool checkPreconditions() override
    {
        if (!preconditionsOk)
            errorText = QStringLiteral("precondition refused");
        return preconditionsOk;
    }

    bool makeRequest() override
    {
        ++makeCalls;
        switch (body) {
        case Body::None:
            return false;
        case Body::Json:
            jsonUrl = QUrl(url);
            jsonBody = jsonPayload;
            hasJsonBody = true;
            return true;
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
        return true;
    }

    bool processResponse() override
    {
        workerThread = QThread::currentThread();
        ++processed;
        m_ranToEnd = true;
        finish();
        return true;
    }

    // Called by finish() once per run; a run that did not end in processResponse or processLocal
    // was aborted (or ended unsent).
    void emitCompleted() override
    {
        workerThread = QThread::currentThread();
        if (!std::exchange(m_ranToEnd, false))
            ++aborted;
        emit signalRequestCompleted(this);
    }

    bool processLocal() override
    {
        workerThread = QThread::currentThread();
        ++local;
        m_ranToEnd = true;
        finish();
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

private:
    bool m_ranToEnd = false;
};

// A socket request for the tests: its own handshake header, and an answer that completes it.
class TestSocketContext : public TovraSocketRequestContext
{
    Q_OBJECT
public:
    explicit TestSocketContext(const QString &url)
        : TovraSocketRequestContext(url, RequestNewDevice, 3, QStringLiteral("4.3.9"))
    { }

    bool processResponse() override
    {
        finish();
        return true;
    }
    void emitCompleted() override
    {
        ++completions;
        emit signalRequestCompleted(this);
    }

    void slotReceivedMsg(const QByteArray &data) override
    {
        markActivity();
        frames.append(data);
        if (completeOnFrame) {
            socketState = SessionClosed;
            processResponse();
        }
    }

    // Simulates a session protocol that is open once connected.
    void openSessionProtocol() { socketState = SessionOpened; }

    int completions = 0;
    int opens = 0;
    bool completeOnFrame = true;
    QList<QByteArray> frames;

signals:
    void signalRequestCompleted(TestSocketContext *context);

protected:
    void prepareHandshakeHeaders() override
    {
        ++opens;
        handshakeRequest.setRawHeader("tovra-transaction-id", "tx-1");
    }
    void clearHandshakeHeaders() override
    {
        handshakeRequest.setRawHeader("tovra-transaction-id", "");
    }
    bool checkHandshakeHeaders() override
    {
        return !handshakeRequest.rawHeader("tovra-transaction-id").isEmpty();
    }
};

// Counts a context's completions the way a real receiver gets them: queued to this thread.
class CompletionCounter : public QObject
{
    Q_OBJECT
public:
    explicit CompletionCounter(TestRequestContext *context)
    {
        connect(
            context, &TestRequestContext::signalRequestCompleted, this, [this] { ++count; },
            Qt::QueuedConnection);
    }
    // True once at least n completions arrived (waits up to 15 s).
    bool waitFor(int n)
    {
        return QTest::qWaitFor([&] { return count >= n; }, tovratest::scaledMs(15000));
    }
    int count = 0;
};

// Runs everything queued on the worker so far, then delivers what it sent back to this thread.
inline void flushWorker(TovraTaskService &service)
{
    QMetaObject::invokeMethod(
        service.worker(), [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
}
