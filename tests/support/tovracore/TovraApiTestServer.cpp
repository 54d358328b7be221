/*
 * Holds the server's keys for test devices and uses them to open requests and seal replies. A
 * device needs a refresh key first; openLogin uses it to open the login and stores the session key
 * found inside, and openMigration does the same with a seed. After that openSession, sealReply,
 * sealBytes and openBytes work with the stored session key, and without one they return false or
 * empty bytes. Registration stands apart: it uses one key pair made on demand and a reply key
 * carried in each request.
 */
#include "support/tovracore/TovraApiTestServer.h"

#include "platform/tovracore/TovraCoreInternal.h"
#include "platform/tovracore/TovraCoreRequestsInternal.h"

#include <QJsonDocument>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

namespace tovratest {

void TovraApiTestServer::addDevice(const DeviceAccount &account)
{
    m_refreshKeys.insert(account.appId, account.refreshKey);
}

void TovraApiTestServer::setRefreshKey(const QString &appId, const QByteArray &key)
{
    // An empty key forgets the device's refresh key, after which openLogin fails for it; a session
    // key already stored keeps working.
    if (key.isEmpty())
        m_refreshKeys.remove(appId);
    else
        m_refreshKeys.insert(appId, key);
}

// Opens a "migrate" request with the seed in place of a refresh key. The new refresh key is only
// handed back, not stored, so the caller must pass it to setRefreshKey before the device can log
// in with it.
bool TovraApiTestServer::openMigration(const QString &appId, const QByteArray &seed,
    const QString &jsonSecure, QByteArray *newRefreshKey)
{
    QJsonObject plain;
    if (seed.isEmpty() || !newRefreshKey || !tovraOpenLogin(seed, appId, jsonSecure, &plain)
        || plain.value(QStringLiteral("op")).toString() != QLatin1String("migrate"))
        return false;
    const QByteArray key = tvc::unb64(plain.value(QStringLiteral("session_key")));
    const QByteArray refresh = tvc::unb64(plain.value(QStringLiteral("refresh_key")));
    // Both keys are checked before anything is stored, so a rejected request leaves the previous
    // session key in place.
    if (key.size() != 32 || refresh.size() != 32)
        return false;
    m_sessionKeys.insert(appId, tvc::rawKeyToCipherKey(key));
    *newRefreshKey = refresh;
    return true;
}

bool TovraApiTestServer::openLogin(
    const QString &jsonId, const QString &jsonSecure, QJsonObject *request)
{
    const QByteArray refreshKey = m_refreshKeys.value(jsonId);
    QJsonObject plain;
    if (refreshKey.isEmpty() || !request || !tovraOpenLogin(refreshKey, jsonId, jsonSecure, &plain)
        || plain.value(QStringLiteral("op")).toString() != QLatin1String("login"))
        return false;
    // take() also removes the key from the object, so the request handed to the caller does not
    // contain it.
    const QByteArray key = tvc::unb64(plain.take(QStringLiteral("session_key")));
    if (key.size() != 32)
        return false;
    // Replaces the session key of an earlier login; from here on that one can no longer open or
    // seal anything for this id.
    m_sessionKeys.insert(jsonId, tvc::rawKeyToCipherKey(key));
    *request = plain;
    return true;
}

bool TovraApiTestServer::openSession(
    const QString &jsonId, const QString &jsonSecure, QJsonObject *request) const
{
    const QByteArray key = m_sessionKeys.value(jsonId);
    return !key.isEmpty() && request && tvc::openRequest(key, jsonId, jsonSecure, request);
}

QByteArray TovraApiTestServer::sealReply(const QString &appId, const QJsonObject &reply) const
{
    const QByteArray key = m_sessionKeys.value(appId);
    return key.isEmpty() ? QByteArray() : tvc::sealReply(key, appId, reply);
}

QByteArray TovraApiTestServer::sealBytes(const QString &appId, const QByteArray &plain) const
{
    const QByteArray key = m_sessionKeys.value(appId);
    // The flag given to tovraBytesAad is false for bytes sealed here and true in openBytes; both
    // must agree with what the client uses for each direction.
    return key.isEmpty() ? QByteArray()
                         : tvc::cipherWithKey(plain, key, tovraBytesAad(appId, false));
}

QByteArray TovraApiTestServer::openBytes(const QString &appId, const QByteArray &cipher) const
{
    const QByteArray key = m_sessionKeys.value(appId);
    return key.isEmpty() ? QByteArray()
                         : tvc::decipherWithKey(cipher, key, tovraBytesAad(appId, true));
}

QJsonObject TovraApiTestServer::loginReceipt(int api, qint64 serverTime, const QJsonObject &fields)
{
    QJsonObject receipt = fields;
    // Inserted after the copy, so "api" and "server_time" win over fields of the same name.
    receipt.insert(QStringLiteral("api"), api);
    receipt.insert(QStringLiteral("server_time"), double(serverTime));
    return receipt;
}

// Makes the key pair on the first call and returns the same public key afterwards.
// openRegistration fails until this has been called, since it needs the private half.
QByteArray TovraApiTestServer::registrationPublicKeyPem()
{
    if (m_registrationPrivate.isEmpty()) {
        tovra_ec_key *key = tvc::engine().ec_random_key(tvc::engine().default_curve);
        if (!key)
            return QByteArray();
        m_registrationPrivate = tvc::toBytes(key->private_data);
        m_registrationPublic = tvc::toBytes(key->public_data);
        tovra_ec_key_destroy(&key);
    }
    // Drops the one byte stored in front of the point. An uncompressed P-521 point takes 1 + 2 *
    // 66 = 133 bytes, which is the form OpenSSL expects.
    const QByteArray point = m_registrationPublic.mid(1);
    OSSL_PARAM_BLD *builder = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(builder, OSSL_PKEY_PARAM_GROUP_NAME, "secp521r1", 0);
    // The builder keeps only a pointer to these bytes, so point must stay alive until
    // OSSL_PARAM_BLD_to_param has run.
    OSSL_PARAM_BLD_push_octet_string(
        builder, OSSL_PKEY_PARAM_PUB_KEY, point.constData(), size_t(point.size()));
    OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(builder);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY *pkey = nullptr;
    // If a step fails, pkey stays null and the method returns an empty text.
    if (ctx && params && EVP_PKEY_fromdata_init(ctx) == 1)
        EVP_PKEY_fromdata(ctx, &pkey, EVP_PKEY_PUBLIC_KEY, params);
    QByteArray pem;
    if (pkey) {
        BIO *bio = BIO_new(BIO_s_mem());
        if (bio && PEM_write_bio_PUBKEY(bio, pkey) == 1) {
            char *data = nullptr;
            const long length = BIO_get_mem_data(bio, &data);
            // The data belongs to the BIO, so it is copied before BIO_free.
            pem = QByteArray(data, int(length));
        }
        BIO_free(bio);
    }
    EVP_PKEY_free(pkey);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(builder);
    return pem;
}

bool TovraApiTestServer::openRegistration(
    const QString &jsonSecure, QJsonObject *request, QByteArray *replyKey, QString *jsonId)
{
    // 133 bytes of point and one byte in front of it, the length that registrationPublicKeyPem
    // cuts down by one.
    constexpr int kPublicLength = 134;
    const QByteArray raw = QByteArray::fromBase64(jsonSecure.toLatin1());
    // The text must be longer than the public part, or there would be nothing left to decipher.
    if (m_registrationPrivate.isEmpty() || raw.size() <= kPublicLength || !request || !replyKey)
        return false;
    const QByteArray ephemeral = raw.left(kPublicLength);
    const QByteArray key = tovraRegistrationKey(m_registrationPrivate, ephemeral);
    // The sender's public bytes serve twice: they go into the key derivation and are passed along
    // to the deciphering.
    const QByteArray plain = tvc::decipherWithKey(raw.mid(kPublicLength), key, ephemeral);
    // Text that is not a JSON object gives an empty object, which the check of "op" below then
    // rejects.
    const QJsonObject json = QJsonDocument::fromJson(plain).object();
    const QByteArray reply = tvc::unb64(json.value(QStringLiteral("reply_key")));
    if (json.value(QStringLiteral("op")).toString() != QLatin1String("register")
        || reply.size() != 32)
        return false;
    *request = json.value(QStringLiteral("request")).toObject();
    *replyKey = reply;
    // The id is optional and is derived from the sender's public bytes, not read from the request.
    if (jsonId)
        *jsonId = tovraRegistrationId(ephemeral);
    return true;
}

// Expects the raw 32-byte key that openRegistration returned and converts it here; the stored
// session keys are not involved.
QByteArray TovraApiTestServer::sealRegistrationReply(
    const QByteArray &replyKey, const QJsonObject &reply)
{
    return tvc::cipherWithKey(QJsonDocument(reply).toJson(QJsonDocument::Compact),
        tvc::rawKeyToCipherKey(replyKey), QByteArrayLiteral("tovra-reg-reply"));
}

} // namespace tovratest
