/*
 * Drives one encoding session of the core library, from opening it to reading the server's answer
 * to the post. The constructor obtains a handle text, and the later encoding steps pass that
 * handle back with values converted to Core Foundation types; their status goes to
 * setRegistrationContext. The outgoing record and the receipt are cached in the object, so
 * repeated calls return the first success. Call getOutbox or setOutbox before getReceipt, since
 * the receipt's message key is stored in the outbox, and getReceipt before processPostResult,
 * which refuses to work without a receipt.
 */
#include "core/api/TovraComposeCtx.h"

#include "core/api/TovraApiLog.h"
#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "core/runtime/TovraTime.h"
#include "platform/tovracore/TovraCore.h"

#include <QDateTime>
#include <QDebug>

namespace TovraCore {

namespace {

constexpr int kRoomRecoveryRequest = 4006;
constexpr int kRoomRecoveryResponse = 4007;
constexpr int kControlWithBody = 4012;

// An empty text crosses as "none".
TovraCFRef<CFStringRef> textOrNone(const QString &text)
{
    return TovraCFRef<CFStringRef>(text.isEmpty() ? nullptr : qStringToCFString(text));
}

TovraCFRef<CFDataRef> dataOrNone(const QByteArray &bytes)
{
    return TovraCFRef<CFDataRef>(bytes.isEmpty() ? nullptr : qByteArrayToCFData(bytes));
}

// Takes a copy, so the result stays valid after the library record that held the text is freed;
// null gives an empty string.
QString copyText(CFStringRef text)
{
    return text ? cfStringToQString(text, false) : QString();
}

QByteArray copyData(CFDataRef data)
{
    return data ? cfDataToQByteArray(data, false) : QByteArray();
}

} // namespace

TovraComposeCtx::TovraComposeCtx(int messageType, TovraConvo *convo)
    : m_convo(convo)
{
    auto type = textOrNone(QString::number(messageType));
    auto vGroup = textOrNone(convo ? convo->vGroupID : QString());
    int error = TOVRA_STATUS_OK;
    auto handle
        = cfOwn(activeSessionBeginEncode(activeSessionContext(), type.get(), vGroup.get(), &error));
    // If the library gives no handle, this stays empty and the later steps pass none.
    m_composeHandle = copyText(handle.get());
    setRegistrationContext(&error);
}

TovraComposeCtx::~TovraComposeCtx()
{
    // A record no conversation took (room recovery messages) has no other owner.
    if (m_ownsOutbox)
        delete m_outbox;
}

int TovraComposeCtx::setTTL(int ttl)
{
    // A negative TTL is only logged here; it still goes to the library, whose status decides.
    if (ttl < 0)
        qCWarning(lcApi).noquote() << QStringLiteral("Warning: a TTL of %1 is being set!").arg(ttl);
    auto value = cfOwn(cfNumberFromInt(ttl));
    auto handle = textOrNone(m_composeHandle);
    const int result = activeSessionEncodeSetTTL(activeSessionContext(), value.get(), handle.get());
    return setRegistrationContext(&result);
}

int TovraComposeCtx::setBOR(int bor)
{
    auto value = cfOwn(cfNumberFromInt(bor));
    auto handle = textOrNone(m_composeHandle);
    const int result = activeSessionEncodeSetBOR(activeSessionContext(), value.get(), handle.get());
    return setRegistrationContext(&result);
}

int TovraComposeCtx::setData(const QByteArray &body)
{
    auto data = dataOrNone(body);
    auto handle = textOrNone(m_composeHandle);
    const int result = activeSessionEncodeSetData(activeSessionContext(), data.get(), handle.get());
    return setRegistrationContext(&result);
}

int TovraComposeCtx::addRecipient(TovraUser *user, const QList<TovraApp *> &apps)
{
    if (!user)
        return TOVRA_STATUS_UNKNOWN;
    // The exported record belongs to this method and is freed right after the library call. When
    // the export gives nothing, the validation status is stored and the library is not asked.
    TovraUserStorage *record = TovraUser::exportUserStorageWithApps(user, apps);
    if (!record) {
        const int refused = TOVRA_STATUS_VALIDATION;
        return setRegistrationContext(&refused);
    }
    auto handle = textOrNone(m_composeHandle);
    const int result
        = activeSessionEncodeAddRecipient(activeSessionContext(), record, handle.get());
    TovraUserStorageFree(&record);
    setRegistrationContext(&result);
    // Only accepted users enter recipients(). The raw library result is returned, so the caller
    // can tell one refusal from another.
    if (result == TOVRA_STATUS_OK)
        m_recipients.append(user);
    return result;
}

TovraOutbox *TovraComposeCtx::getOutbox(const QByteArray &body)
{
    // An outbox given through setOutbox also ends the call here, so a resend makes no second
    // record and its body is left as it is.
    if (m_outbox)
        return m_outbox;
    int error = TOVRA_STATUS_OK;
    auto now = cfOwn(cfNumberFromLongLong(currentUnixTime()));
    auto handle = textOrNone(m_composeHandle);
    TovraOutboxRecord *record
        = activeSessionEncodeGetOutbox(activeSessionContext(), &error, now.get(), handle.get());
    setRegistrationContext(&error);
    // A record can come together with an error, so it is freed before giving up; m_outbox stays
    // null and a later call asks again.
    if (!record || tovraIsError(error)) {
        if (record)
            freeTovraOutbox(record);
        return nullptr;
    }
    // The wall clock supplies the fraction in microseconds at millisecond precision: 250 ms
    // becomes 250000.
    const qint32 usec = QDateTime::currentDateTime().time().msec() * 1000;
    auto *outbox = new TovraOutbox(TovraMessage::Unsent, qint32(record->timestamp), usec,
        copyText(record->type).toInt(), copyData(record->messageKey), copyText(record->msgID),
        qint32(record->ttl), qint32(record->bor), copyText(record->senderUserID),
        copyText(record->senderAppID), 0);
    freeTovraOutbox(record);
    m_outbox = outbox;
    m_ownsOutbox = true;
    // With a status set, the record is returned without the body and without being handed to the
    // conversation, so the destructor still deletes it.
    if (hasStatus())
        return outbox;
    if (!body.isEmpty()) {
        outbox->bodyData = body;
        if (outbox->type == TovraMessage::TypeText || outbox->type == TovraMessage::TypeFile
            || outbox->type == kControlWithBody)
            outbox->parseBody(false);
    }
    if (m_convo && outbox->type != kRoomRecoveryRequest && outbox->type != kRoomRecoveryResponse) {
        m_convo->updateFromMessage(outbox);
        m_ownsOutbox = false; // the conversation's message list holds it now
    }
    return outbox;
}

TovraSendReceipt *TovraComposeCtx::getReceipt(
    qint64 appClockTime, const QList<TovraConvoMember *> &expectedKeys)
{
    if (m_receipt)
        return m_receipt;
    CFMutableArrayRef validators = nullptr;
    if (!expectedKeys.isEmpty()) {
        // Null callbacks mean the array neither retains nor releases its elements, so they must be
        // freed with freeUserValidatorMemberArray, both on the failing path and after the library
        // call.
        validators = CFArrayCreateMutable(nullptr, 0, nullptr);
        for (const TovraConvoMember *member : expectedKeys) {
            TovraUserValidatorMember *validator = nullptr;
            auto userId = textOrNone(member ? member->userId : QString());
            auto key = dataOrNone(member ? member->userSigningKey() : QByteArray());
            const int made = initTovraUserValidatorMember(&validator, userId.get(), key.get());
            if (made != TOVRA_STATUS_OK || !validator) {
                // One unusable key spoils the list: none is passed.
                freeUserValidatorMemberArray(validators);
                validators = nullptr;
                break;
            }
            CFArrayAppendValue(validators, validator);
        }
    }
    int error = TOVRA_STATUS_OK;
    auto time = cfOwn(cfNumberFromLongLong(appClockTime));
    auto handle = textOrNone(m_composeHandle);
    TovraComposeReceipt *receipt = activeSessionEncodeGetReceipt(
        activeSessionContext(), &error, time.get(), handle.get(), validators);
    setRegistrationContext(&error);
    if (validators)
        freeUserValidatorMemberArray(validators);
    TovraSendReceipt *made = nullptr;
    if (receipt && !tovraIsError(error)) {
        if (m_outbox)
            m_outbox->bodyKey = copyData(receipt->messageKey);
        made = new TovraSendReceipt { copyData(receipt->blob), copyText(receipt->request) };
    }
    if (receipt)
        freeTovraComposeReceipt(receipt);
    if (hasStatus()) {
        delete made;
        return nullptr;
    }
    m_receipt = made;
    return m_receipt;
}

int TovraComposeCtx::processPostResult(const QByteArray &reply)
{
    if (!m_receipt)
        return TOVRA_STATUS_VALIDATION;
    int coreStatus = TOVRA_STATUS_UNKNOWN;
    int apiCode = 0;
    auto data = cfOwn(qByteArrayToCFData(reply));
    TovraMessagePostResponse *response
        = tovraPostMessageResult(activeSessionContext(), data.get(), &coreStatus, &apiCode);
    setRegistrationContext(&coreStatus);
    QString serverId;
    qint32 serverTime = 0;
    qint32 serverUsec = 0;
    if (response) {
        serverId = copyText(response->msgID);
        serverTime = qint32(response->timestamp);
        serverUsec = response->usec;
        freeMessagePostResponse(response);
    }
    if (coreStatus == TOVRA_STATUS_OK && apiCode == 0 && response && m_outbox) {
        m_outbox->setServerIds(serverId, serverTime, serverUsec);
        // A message without expiry (0) gives the conversation no cleanup time.
        const qint32 expiry = m_outbox->destructTime;
        if (m_convo && expiry > 0) {
            // Lowers the shared cleanup time and never raises it: with 500 stored, an expiry of
            // 300 replaces it and 700 does not. If another thread changes the value in between,
            // the failed exchange reloads current and the comparison runs again.
            qint32 current = m_convo->nextCleanupTime.load();
            while (expiry < current
                && !m_convo->nextCleanupTime.compare_exchange_weak(current, expiry)) { }
        }
    }
    // Just the API code is returned: it starts at 0 and can be 0 although the library failed, so
    // status() must be checked as well.
    return apiCode;
}

} // namespace TovraCore
