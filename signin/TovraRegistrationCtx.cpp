/*
 * Wraps one registration handle of the core library and converts between Qt values and core
 * objects on each side of its calls. The constructor opens the handle; the setters only fill
 * members, which update() hands to the library. The check requests yield form parts to post, and
 * the server's reply goes back in through the matching process method. commit() then turns the
 * library's receipt into an account, a key pair and a last set of form parts, kept here. Most
 * calls leave their status in the base class, and many getters answer with an empty value once
 * close() has dropped the handle.
 */
#include "signin/TovraRegistrationCtx.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraApiLog.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraKeyPair.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraUtil.h"
#include "platform/tovracore/TovraCore.h"

#include <QDateTime>

namespace {

constexpr int kMinimumPasswordLength = 4;

// Copies the strings out of the library's record, so checkRequest() can destroy it right
// afterwards. A null record gives an empty map, not four empty entries.
QMap<QString, QString> requestParts(const TovraRegistrationJson *json)
{
    QMap<QString, QString> parts;
    if (!json)
        return parts;
    parts.insert(QStringLiteral("json_secure"), cfStringToQString(json->jsonSecure, false));
    parts.insert(QStringLiteral("json_id"), cfStringToQString(json->jsonId, false));
    parts.insert(QStringLiteral("json"), cfStringToQString(json->json, false));
    parts.insert(QStringLiteral("key"), cfStringToQString(json->key, false));
    return parts;
}

} // namespace

// An empty password hash stays a null reference instead of becoming an empty core string. The
// context's constructor borrows these references through get(), so the record must outlive that
// call.
TovraRegistrationCredentials::TovraRegistrationCredentials(
    const QString &userName_, const QString &transactionId_, const QString &passwordHash_)
    : userNameText(userName_)
    , transactionIdText(transactionId_)
    , passwordHashText(passwordHash_)
    , userName(qStringToCFString(userName_))
    , transactionId(qStringToCFString(transactionId_))
    , passwordHash(passwordHash_.isEmpty() ? nullptr : qStringToCFString(passwordHash_))
{ }

namespace TovraCore {

// Both are defined here because the header only forward-declares the account and key pair, and
// unique_ptr needs the complete types to delete them.
TovraRegistrationCommit::TovraRegistrationCommit() = default;
TovraRegistrationCommit::~TovraRegistrationCommit() = default;

TovraRegistrationCtx::TovraRegistrationCtx(const QString &deviceIdentifier, bool newUser_,
    const QByteArray &deviceSettings_, bool sync_, bool rekey_, bool optionB_,
    const TovraRegistrationCredentials &credentials, TovraPreRegistrationRecord *preRegistration)
    : deviceSettings(deviceSettings_)
    , newUser(newUser_)
    , sync(sync_)
    , rekey(rekey_)
    , optionB(optionB_)
{
    // The two local references are released when the constructor ends; the strings in credentials
    // stay with the caller.
    const auto sid = cfOwn(qStringToCFString(deviceIdentifier));
    const auto settings = cfOwn(qByteArrayToCFData(deviceSettings));
    handle = tovraInitEnterpriseRegistration(sid.get(), newUser, settings.get(), sync,
        rekey == true, optionB, credentials.userName.get(), credentials.transactionId.get(),
        credentials.passwordHash.get(), preRegistration, registrationContext());
}

TovraRegistrationCtx::~TovraRegistrationCtx()
{
    close();
    password.fill(QLatin1Char('\0'));
}

bool TovraRegistrationCtx::setUserName(const QString &text)
{
    if (!m_environment)
        return false;
    // Lower-casing comes before the check, so the text that is checked is the text that is stored.
    // A refused name leaves the earlier userName in place.
    const QString lowered = text.toLower();
    const bool valid = m_environment->emailAsUserIdMode() ? TovraUtil::isValidEmail(lowered)
                                                          : TovraUtil::isValidUserName(lowered);
    if (valid)
        userName = lowered;
    return valid;
}

bool TovraRegistrationCtx::setPassword(const QString &text)
{
    if (text.size() < kMinimumPasswordLength)
        return false;
    password = text;
    return true;
}

// Hands the name, password, platform and device name held in the members to the open registration.
// Changing a member afterwards has no effect on the library until this runs again.
bool TovraRegistrationCtx::update()
{
    const auto name = cfOwn(qStringToCFString(userName));
    const auto pw = cfOwn(qStringToCFString(password));
    const auto plat = cfOwn(qStringToCFString(platform));
    const auto device = cfOwn(qStringToCFString(deviceName));
    const int st = tovraUpdateRegistration(handle, name.get(), pw.get(), plat.get(), device.get());
    setRegistrationContext(&st);
    return !hasStatus();
}

QMap<QString, QString> TovraRegistrationCtx::checkRequest(bool withSalt)
{
    // Starting from the validation status lets a closed handle take the same path as a library
    // call: the status is recorded and the map comes back empty.
    int st = TOVRA_STATUS_VALIDATION;
    TovraRegistrationJson *json = nullptr;
    if (handle)
        json = withSalt ? tovraCheckRegistrationGetSaltString(handle, &st)
                        : tovraCheckRegistrationString(handle, &st);
    setRegistrationContext(&st);
    const QMap<QString, QString> parts
        = tovraIsError(st) ? QMap<QString, QString>() : requestParts(json);
    // Must follow the copying above. It also runs after an error, when a record may have been
    // returned but its contents are ignored.
    tovraDestroyRegistrationJson(json);
    return parts;
}

int TovraRegistrationCtx::processCheckResult(const QByteArray &reply)
{
    // The temporary core data lives until the whole call expression has ended, so the library can
    // read it throughout the call.
    return tovraRegistrationProcessResult(handle, cfOwn(qByteArrayToCFData(reply)).get());
}

int TovraRegistrationCtx::processGetSaltResult(const QByteArray &reply)
{
    return tovraRegistrationCheckGetSaltProcessResult(
        handle, cfOwn(qByteArrayToCFData(reply)).get());
}

TovraRegistrationCommit *TovraRegistrationCtx::commit()
{
    // One success per context: a second call gives null, while commitResult() still returns the
    // first result. A failed commit stores nothing, so it doesn't trip this test.
    if (m_commitResult)
        return nullptr;
    int st = TOVRA_STATUS_VALIDATION;
    TovraRegReceipt *receipt = handle ? tovraCommitRegistration(handle, &st) : nullptr;
    setRegistrationContext(&st);
    if (!receipt || tovraIsError(st)) {
        freeTovraRegReceipt(receipt);
        return nullptr;
    }
    auto result = std::make_unique<TovraRegistrationCommit>();
    result->request.insert(
        QStringLiteral("json_secure"), cfStringToQString(receipt->requestJsonSecure, false));
    result->request.insert(
        QStringLiteral("json_id"), cfStringToQString(receipt->requestJsonId, false));
    result->request.insert(QStringLiteral("json"), cfStringToQString(receipt->requestJson, false));
    qCDebug(lcApi).noquote() << QStringLiteral("commitRegistration: JSON=")
                             << result->request.value(QStringLiteral("json"));
    const qint64 lastApid = cfNumberToLongLong(receipt->lastAPID, false);
    result->account = std::make_unique<TovraAccount>(cfDataToQByteArray(receipt->userName, false),
        cfDataToQByteArray(receipt->appID, false), cfDataToQByteArray(receipt->refreshKey, false),
        cfDataToQByteArray(receipt->rootKeys, false),
        cfDataToQByteArray(receipt->ePrivateKey, false), qint32(lastApid),
        cfDataToQByteArray(receipt->userSigningKey, false),
        cfDataToQByteArray(receipt->verifyInfo, false), -1);
    // A synced registration joins an account that exists already, so the new-user mark is taken
    // off and the record is flagged as changed.
    if (sync) {
        result->account->isNewUser = false;
        result->account->wasSynced = true;
        result->account->dirty = true;
    }
    // Without both halves the key pair stays null, so whoever takes the result has to test it.
    if (receipt->keyPrivate && receipt->keyPublic)
        result->keyPair = std::make_unique<TovraKeyPair>(true, 0, qint32(receipt->keyIdentifier),
            cfDataToQByteArray(receipt->keyPrivate, false),
            cfDataToQByteArray(receipt->keyPublic, false),
            qint32(QDateTime::currentSecsSinceEpoch()));
    // Comes after the last read of a receipt field; the request, account and key pair were all
    // built from it above.
    freeTovraRegReceipt(receipt);
    m_commitResult = std::move(result);
    // The pointer is borrowed: this context keeps the result, though the caller can move the
    // account and key pair out of it.
    return m_commitResult.get();
}

QByteArray TovraRegistrationCtx::deviceSalt() const
{
    return handle ? cfDataToQByteArray(tovraRegistrationGetDeviceSalt(handle), true) : QByteArray();
}

QByteArray TovraRegistrationCtx::storageKeys() const
{
    return handle ? cfDataToQByteArray(tovraRegistrationGetStorageKeys(handle), true)
                  : QByteArray();
}

// Asks for the keys with the given text as password; the stored password member is neither used
// nor changed.
QByteArray TovraRegistrationCtx::storageKeysWithPassword(const QString &text) const
{
    if (!handle)
        return QByteArray();
    const auto pw = cfOwn(qStringToCFString(text));
    return cfDataToQByteArray(tovraRegistrationGetStorageKeysWithPassword(handle, pw.get()), true);
}

QByteArray TovraRegistrationCtx::passwordChangeMaterialA() const
{
    return handle ? cfDataToQByteArray(tovraRegistrationGetPasswordChangeMaterialA(handle), true)
                  : QByteArray();
}

QByteArray TovraRegistrationCtx::passwordChangeMaterialB() const
{
    return handle ? cfDataToQByteArray(tovraRegistrationGetPasswordChangeMaterialB(handle), true)
                  : QByteArray();
}

// Without an open registration the answer is -1, whatever failed before.
int TovraRegistrationCtx::failureDetail() const
{
    return handle ? tovraRegistrationGetFailureDetail(handle) : -1;
}

bool TovraRegistrationCtx::legacyUser() const
{
    return handle && tovraRegistrationIsLegacyUser(handle);
}

// Static, so it can be asked before any registration is open, as
// UserSelfProvisioningHelper::begin() does.
int TovraRegistrationCtx::productType()
{
    return tovraProductGetProductType();
}

// Nulling the handle sends later calls of checkRequest(), commit() and the getters down their
// closed branches. A commit result survives, since it belongs to the context and not to the
// handle.
void TovraRegistrationCtx::close()
{
    tovraCloseRegistration(handle);
    handle = nullptr;
}

} // namespace TovraCore
