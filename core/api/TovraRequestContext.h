#pragma once

#include "core/api/TovraRequestTypes.h"
#include "core/api/TovraServerAPI.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <atomic>
#include <memory>

class QNetworkReply;
class TovraHttpRequest;
class TovraJobContext;
class TovraTaskService;
class TovraTaskThread;

// The outcome of one run of a request, as the infrastructure hears of it.
struct TovraRequestResult
{
    int status = 1; // core-library status; 1 = success
    int apiStatus = 0; // server API code; 0 = success, -100 = aborted
    QString errorText;
};
Q_DECLARE_METATYPE(TovraRequestResult)

// Base of every server request. Created on its creator's thread (no parent) and kept there; the
// task worker calls the virtual operations on its own thread, so the creator must not touch the
// context between posting and completion.
//
// Completion belongs to the base: every run ends in finish() exactly once (processResponse and
// processLocal end with it, the framework ends aborted or unsent runs with abort() or finish()).
// finish() emits requestFinished (for the infrastructure), then calls emitCompleted, where each
// concrete class emits its own signalRequestCompleted(<its class> *), then releases the context
// when autoDelete is set. Later calls within the same run do nothing. A caller-owned context
// whose owner released it is deleted by whichever of finish() and releaseOwnership() comes last.
class TovraRequestContext : public QObject, public TovraServerAPI
{
    Q_OBJECT
public:
    TovraRequestContext(
        TovraRequestType requestType, int requestId, TovraRequestType firstFollowUpType);
    ~TovraRequestContext() override;

    // True when the request may be sent; otherwise the reason is left in errorText.
    virtual bool checkPreconditions();
    // Builds the body into httpRequest, or fills jsonUrl/jsonBody and sets hasJsonBody; false when
    // it cannot, after deleting any half-built body.
    virtual bool makeRequest() = 0;
    // Digests replyBody, sets apiStatus/status/errorText and ends with finish().
    virtual bool processResponse() = 0;
    // Emits the concrete class's signalRequestCompleted(this). Called only by finish().
    virtual void emitCompleted();
    // Work done without a network request (the local request types); ends with finish().
    virtual bool processLocal();
    // Adds the request fields to the secure envelope's JSON object.
    virtual bool buildRequestJson(QJsonObject &json);
    // Reads the decrypted reply object; false when it is not acceptable.
    virtual bool parseReplyJson(const QJsonObject &json);

    QString typeName() const;
    QString errorString() const { return errorText; }
    // An argument stored by the context's creator for its completion; invalid when absent.
    QVariant getArgument(int id) const { return arguments.value(id); }
    TovraRequestResult result() const { return { status, apiStatus, errorText }; }
    void setReply(QNetworkReply *reply) { pendingReply = reply; }
    // Makes the pending reply the parent of the body, so the body is freed with the reply.
    void adoptHttpRequest();
    // Replaces replyBody with the reply's readable bytes; clears pendingReply in every case.
    void readReply();

    // Abort bookkeeping shared by every abort: the next follow-up type becomes requestType,
    // apiStatus 0 becomes -100, a null errorText becomes the reason. Does not finish.
    void markAborted(const QString &reason);
    // Ends the run as aborted: markAborted, then finish(). Nothing changes once the run has ended.
    void abort(const QString &reason);
    // True once the current run has finished; a new post starts a new run.
    bool isFinished() const { return m_finished.load(); }
    // Starts a run on the task service (re-posted there after its delay).
    void beginRun(TovraTaskService *service);

    // Hand-over of a context its creator owns (autoDelete false) when the creator goes first.
    // The owner gives the context up: it is deleted later once its run has ended (now, when the
    // run already ended, or at finish). Exactly one of the two deletes it. Any thread.
    void releaseOwnership();
    bool isReleased() const { return (m_ownership->load() & Released) != 0; }
    // Any thread, by whoever deletes the context: a deferred delete on the context's own thread
    // (its creator's) while that runs, else a delete where it is safe, as a deferred delete
    // posted to an ended thread would never run. (On its own thread the delete is deferred.) A
    // thread that ends meanwhile cannot lose it: the delete is posted before the thread is looked
    // at, and one found ending is waited for (so the caller holds nothing that thread needs to
    // end).
    void deleteOnLiveThread();
    // The context releases itself when owner is destroyed before it took the completion back.
    // Owner's thread, before posting.
    void handOverWhenDestroyed(QObject *owner);
    // The owner took the completion and disposes of the context itself: no hand-over any more.
    // Owner's thread.
    void keepOwnership();
    // The service the current run was posted to (null before the first post or once it is gone):
    // a context that runs further requests of its own posts them there.
    TovraTaskService *taskService() const;

    // Core-library conventions shared by every request.
    // Success: the core status is 1 and the server API code 0.
    bool succeeded() const { return status == TOVRA_STATUS_OK && apiStatus == 0; }
    // The multipart body of a session request to url: "json_secure" = the request text the core
    // library built, "json_id" = the session's app id, then "blob" when given. Stored in
    // httpRequest. False, with status set to the core status (-1 for an empty text) and nothing
    // built, when the text is empty or the core status is not 1.
    bool makeSessionBody(const QString &url, const QString &secureText, int coreStatus,
        const QByteArray *blob = nullptr);
    // Records a reply reader's outcome in status and apiStatus. On failure errorText gets the text
    // of the API code (of the core status when the API code is 0) and the failure is logged.
    bool digestReply(int coreStatus, int apiCode);
    // The secure envelope: the identity fields (session mode) and buildRequestJson, encrypted into
    // secureJson / secureJsonId. False when nothing may be sent.
    bool buildSecureJson(bool sessionMode);
    // Opens a registration-envelope reply with registrationReplyKey and hands the object to
    // parseReplyJson; a reply that does not open or is refused gives apiStatus 9 and its text.
    bool processServerRegistrationResult();

    int syncReason = 0;
    TovraRequestType requestType;
    quint32 responseReceived = 0;
    int requestId;
    QNetworkReply *pendingReply = nullptr; // not owned
    bool preconnect = false;
    TovraHttpRequest *httpRequest = nullptr;
    QByteArray replyBody;
    QUrl jsonUrl;
    QByteArray jsonBody;
    bool hasJsonBody = false; // the request is jsonBody posted to jsonUrl, not httpRequest
    TovraJobContext *parentJob = nullptr; // not owned
    int status = 1;
    int apiStatus = 0;
    QString errorText;
    int httpStatus = 0;
    int networkError = 0; // the reply's QNetworkReply::NetworkError; 0: none or no reply
    QList<TovraRequestType> followUpTypes;
    bool autoDelete = false;
    int delayMs = 0;
    QMap<int, QVariant> arguments; // by argument id, filled by the creator
    QString registrationReplyKey;
    QString secureJson;
    QString secureJsonId;
    QString requestJsonText; // plain request JSON: never logged
    bool skipPinning = false;
    bool isSocketRequest = false;

signals:
    // The run ended; emitted once per run, on the thread that ended it, before the concrete
    // class's signalRequestCompleted. For the infrastructure: receivers must not delete the
    // context.
    void requestFinished(TovraRequestContext *context, const TovraRequestResult &result);

public slots:
    // Runs when the posting delay has passed: posts the context again with delay 0.
    void slotProcessDeferredTask();

protected:
    // Ends the current run with the present status, apiStatus and errorText: requestFinished,
    // emitCompleted, then deleteOnLiveThread when autoDelete is set. Only the first call of a run
    // counts.
    void finish();

private:
    // Ends runs the context could not end itself (gates that stay shut, a login step that fails).
    friend class TovraTaskThread;

    bool sealRegistrationEnvelope(const QString &json);

    enum OwnershipBits : int {
        Released = 1, // the owner gave the context up
        Ended = 2, // the current run emitted its completion (caller-owned contexts only)
    };

    QPointer<TovraTaskService> m_postedTo;
    std::atomic<bool> m_finished { false };
    // Shared so that finish() can still mark the end after a receiver deleted the context.
    const std::shared_ptr<std::atomic<int>> m_ownership = std::make_shared<std::atomic<int>>(0);
    QMetaObject::Connection m_handOver; // owner's thread only
};
