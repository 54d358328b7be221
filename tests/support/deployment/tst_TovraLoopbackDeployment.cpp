// The loopback deployment against raw core-layer clients over HTTPS: sign-in, key upload, posting,
// the queues of check and download, open acknowledgements, and what it refuses; the calls it sets
// up meet at its conference relay.

#include "platform/kalo/Kalo.h"
#include "platform/kalo/KaloRecords.h"
#include "platform/tovracore/TovraCoreTestSupport.h"
#include "proto/Switchboard.pb.h"
#include "proto/WireCodec.h"
#include "proto/protocol.pb.h"
#include "support/deployment/TovraLoopbackDeployment.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QWebSocket>
#include <QtTest>

#include <memory>
#include <vector>

using tovratest::DeviceAccount;
using tovratest::DevicePublic;
using tovratest::TovraLoopbackDeployment;

namespace {

// The core layer hands its result arrays back as bare pointers that need a matching free function,
// so these aliases hold them as const void with a deleter that casts back to CFArrayRef.
// unique_ptr skips the deleter for a null pointer, so a helper may return nullptr and the free
// function is not called for it.
struct MetaArrayDeleter
{
    void operator()(const void *metas) const { freeInboxMetaStorageArray(CFArrayRef(metas)); }
};
using MetaArray = std::unique_ptr<const void, MetaArrayDeleter>;
struct ResultsDeleter
{
    void operator()(const void *results) const
    {
        freeTovraUserValidatorResultArray(CFArrayRef(results));
    }
};
using ResultsPtr = std::unique_ptr<const void, ResultsDeleter>;
// Frees an app record that still belongs to the test. Once userRecord has put a record into a
// user's device array it has called release(), so this deleter no longer runs for it.
struct AppDeleter
{
    void operator()(TovraAppStorage *app) const { freeTovraAppStorage(app); }
};
using AppPtr = std::unique_ptr<TovraAppStorage, AppDeleter>;

// One simulated device: the stored account values, the session opened from them, and the private
// halves of the keys it uploaded. The private keys stay here because the test has to pass the
// right one in when it unlocks a message.
struct Client
{
    DeviceAccount account;
    SessionPtr session;
    QHash<qint64, QByteArray> privateKeys; // identifier -> DER
};

// The device's session as the program opens it from its stored values: no server key yet.
TovraSessionCtx *openLocally(const DeviceAccount &a)
{
    auto userName = cfData(a.userNameSealed), appId = cfData(a.appIdSealed),
         refresh = cfData(a.refreshKey), ePriv = cfData(a.ePrivateKey),
         sign = cfData(a.userSigningKey), vinfo = cfData(a.verifyInfo),
         settings = cfData(a.deviceSettings), blob = cfData(a.keyBlob);
    auto apid = cfNumber(a.lastApid), build = cfNumber(4390501);
    auto sid = cfString(a.sid), password = cfString(a.password);
    // Two steps, each reporting success on its own: the stored values become a saved context, then
    // that context becomes a session. If the first step does not return 1, ctx stays null and the
    // QVERIFY in initTestCase stops the run. The saved context is freed on both paths.
    TovraSavedCtx *saved = nullptr;
    TovraSessionCtx *ctx = nullptr;
    int status = 0;
    if (initSavedCtxDisk(&saved, userName.get(), appId.get(), refresh.get(), ePriv.get(),
            sign.get(), apid.get(), vinfo.get(), nullptr)
        == 1)
        ctx = initSessionWithSavedCtxGenNewContext(saved, build.get(), sid.get(), settings.get(),
            password.get(), nullptr, blob.get(), &status);
    freeSavedCtx(saved);
    return ctx;
}

// Builds an app record from a device's public data, including the key that was handed out for it.
// The owner pointer must come from the user record the app is used with, as both callers do with
// user->owner or sender->owner.
AppPtr appRecord(const DevicePublic &d, void *owner)
{
    auto hash = cfString(d.appIdHash);
    auto chain = cfData(d.chain), devId = cfData(d.deviceId), sig = cfData(d.nodeSignature),
         key = cfData(d.handedOutKey);
    TovraAppStorage *app = nullptr;
    initTovraApp(&app, owner, nullptr, hash.get(), chain.get(), devId.get(), sig.get(), key.get(),
        nullptr, nullptr, nullptr);
    return AppPtr(app);
}

UserPtr userRecord(TovraSessionCtx *session, const QString &userId, const QByteArray &signingKey,
    const QVector<DevicePublic> &devices)
{
    int st = 0;
    auto id = cfString(userId);
    auto key = cfData(signingKey);
    UserPtr user(activeSessionImportUserStorage(session, id.get(), nullptr, nullptr, nullptr,
        nullptr, key.get(), nullptr, nullptr, 0, nullptr, &st));
    if (!user)
        return user;
    // The array is created with null callbacks, so it stores plain pointers and neither retains
    // nor frees them. That is why release() is needed: the AppPtr would otherwise free the record
    // at the end of the statement and leave a dangling pointer in the array.
    user->devices = CFArrayCreateMutable(nullptr, 0, nullptr);
    for (const DevicePublic &d : devices)
        CFArrayAppendValue(user->devices, appRecord(d, user->owner).release());
    return user;
}

// The returned record is borrowed from the array, so it is valid only while results lives. There
// is no range check here: i must lie between 0 and countOf(results.get()) - 1.
const TovraUserValidatorResult *resultAt(const ResultsPtr &results, CFIndex i)
{
    return static_cast<const TovraUserValidatorResult *>(
        CFArrayGetValueAtIndex(CFArrayRef(results.get()), i));
}

// A null array counts as zero entries, which lets callers compare or loop over a failed
// validation, or over a user without a device array, without a separate null test.
CFIndex countOf(const void *array)
{
    return array ? CFArrayGetCount(CFArrayRef(array)) : 0;
}

const TovraInboxMetaStorage *metaAt(const MetaArray &metas, CFIndex i)
{
    return static_cast<const TovraInboxMetaStorage *>(
        CFArrayGetValueAtIndex(CFArrayRef(metas.get()), i));
}

} // namespace

// The test functions share five signed-in devices, their queues and one clock, and Qt Test runs
// them in the order declared here. Messages left waiting by one function are still there in the
// next, so tests look for their own message id instead of comparing whole queues. Carol is the
// exception: no test posts to her, so her queue can be compared with an empty list.
class tst_TovraLoopbackDeployment : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void signInAdoptsTheProposedKey();
    void signInNamesTheDirectoryAndTheUserSettings();
    void refusedSignInsAdoptNothing_data();
    void refusedSignInsAdoptNothing();
    void validationListsDevicesWithKeys();
    void postReachesEveryAddressedDevice();
    void postIsPushedToALoggedInDevice();
    void downloadEmptiesOnlyThatDevicesQueue();
    void messageByIdReachesOnlyDevicesOfAnAddressedAccount_data();
    void messageByIdReachesOnlyDevicesOfAnAddressedAccount();
    void openAcknowledgementReachesTheSender();
    void refusedAcknowledgementsRecordNothing_data();
    void refusedAcknowledgementsRecordNothing();
    void requestSealedForAnotherDeviceIsRefused_data();
    void requestSealedForAnotherDeviceIsRefused();
    void unknownPathsAre404_data();
    void unknownPathsAre404();
    void callSetUpMeetsAtTheRelay();

private:
    // A status of 0 with an empty body means that no reply finished within the wait in post(). It
    // can't be mistaken for the 200 or 404 the tests expect.
    struct Http
    {
        int status = 0;
        QByteArray body;
    };
    Http post(const QByteArray &path, const QList<QPair<QByteArray, QByteArray>> &parts);
    Http post(const QByteArray &path, const Client &as, const QString &text,
        const QByteArray &blob = QByteArray());
    // switchboard: the receipt's switchboard address and token, then its directory server and
    // user settings, when given.
    bool signIn(Client &c, QStringList *switchboard = nullptr);
    bool uploadKeys(Client &c, int count);
    // Validates the users over the wire, as a send does.
    ResultsPtr validate(Client &c, const QStringList &users, int *api);
    // The post form of a message from one device to a user's devices, and to the sender's other
    // devices when asked.
    bool compose(Client &from, const QString &toUser, bool withOwnDevices, const QByteArray &body,
        QString *text, QByteArray *blob);
    // Posts a message from a1 to bob; the server's message id, empty on failure.
    QString postToBob(const QByteArray &body, bool withOwnDevices);
    int apiCode(Client &c, const QByteArray &reply);
    MetaArray check(Client &c, int *api);
    QStringList checkedIds(Client &c);
    Http download(Client &c, const QString &msgId);
    int ack(Client &c, const QString &msgId, qint64 destructTime, qint64 *cleanup);
    DevicePublic publicOf(const Client &c) const;
    // "/initCall.php" from the client for the users: the reply's "state", empty when refused.
    QJsonObject initCall(Client &c, const QStringList &users);
    // The relay's answer to a connection request for the event, over TLS trusting only the test
    // certificate: ACCEPTED or REJECTED; -1 when nothing came.
    int relayAnswer(const QString &address, const QString &eventId);

    TestCertificate m_certificate;
    std::unique_ptr<TovraLoopbackDeployment> m_deployment;
    QNetworkAccessManager m_network;
    QSslConfiguration m_tls;
    // The time in seconds since the epoch, given to the deployment through setClock and to the
    // core layer as a parameter. Tests may move it forward; nothing sets it back, so later tests
    // start from the moved value.
    qint64 m_now = 1800000000;
    Client m_a1, m_a2, m_b1, m_b2, m_c1;
    // The count of live cflite objects before anything was created. cleanupTestCase compares
    // against it, which makes every test answerable for releasing what it takes from the core
    // layer.
    CFIndex m_liveAtStart = 0;
};

void tst_TovraLoopbackDeployment::initTestCase()
{
    // This has to come first: an object created before the baseline is taken would hide a leak of
    // the same size at the end.
    m_liveAtStart = cfliteLiveObjectCount();
    m_certificate = makeTestCertificate(QStringLiteral("localhost"), true);
    QVERIFY(m_certificate.isValid());
    m_deployment = std::make_unique<TovraLoopbackDeployment>(m_certificate);
    QVERIFY(m_deployment->start());
    QVERIFY(m_deployment->apiBaseUrl().startsWith(QLatin1String("https://127.0.0.1:")));
    // The lambda reads m_now at each call instead of copying it, so a test that adds to m_now
    // moves the deployment's clock in the same step.
    m_deployment->setClock([this] { return m_now; });
    // The client trusts the test certificate and nothing else.
    m_tls = QSslConfiguration::defaultConfiguration();
    m_tls.setCaCertificates({ m_certificate.certificate });

    // Two devices each for alice and bob, one for carol. The first account is created as "Bob" and
    // its second device is added under "bob", so this setup already relies on user names being
    // matched without regard to case.
    QVERIFY(m_deployment->createAccount(
        QStringLiteral("alice"), QStringLiteral("pa"), QStringLiteral("s-a1"), &m_a1.account));
    QVERIFY(m_deployment->addDevice(
        QStringLiteral("alice"), QStringLiteral("pa"), QStringLiteral("s-a2"), &m_a2.account));
    QVERIFY(m_deployment->createAccount(
        QStringLiteral("Bob"), QStringLiteral("pb"), QStringLiteral("s-b1"), &m_b1.account));
    QVERIFY(m_deployment->addDevice(
        QStringLiteral("bob"), QStringLiteral("pb"), QStringLiteral("s-b2"), &m_b2.account));
    QVERIFY(m_deployment->createAccount(
        QStringLiteral("carol"), QStringLiteral("pc"), QStringLiteral("s-c1"), &m_c1.account));
    // Both calls must fail: "ALICE" collides with the existing alice, and a device can't join an
    // account that does not exist. The output record is not used afterwards.
    DeviceAccount taken;
    QVERIFY(!m_deployment->createAccount(
        QStringLiteral("ALICE"), QStringLiteral("px"), QStringLiteral("s-x"), &taken));
    QVERIFY(!m_deployment->addDevice(
        QStringLiteral("nobody"), QStringLiteral("px"), QStringLiteral("s-x"), &taken));
    // Keys are uploaded right after each sign-in: the upload reply is read with the process-wide
    // session, the one opened last.
    for (Client *c : { &m_a1, &m_a2, &m_b1, &m_b2, &m_c1 }) {
        // The order is fixed: a session opened from stored values has no server key, so it must
        // sign in before it can seal a key upload. The 24 keys per device are the stock from which
        // later validations are answered.
        c->session.reset(openLocally(c->account));
        QVERIFY(c->session);
        QVERIFY(signIn(*c));
        QVERIFY(uploadKeys(*c, 24));
    }
}

void tst_TovraLoopbackDeployment::cleanupTestCase()
{
    // The sessions are the core-layer objects that outlive a single test, so they go before the
    // count. The deployment is still running at this point, so a cflite object it held on to would
    // show up in the comparison as well.
    for (Client *c : { &m_a1, &m_a2, &m_b1, &m_b2, &m_c1 })
        c->session.reset();
    QCOMPARE(cfliteLiveObjectCount(), m_liveAtStart);
}

// Sends the parts exactly as given to the exact path given, with no API prefix. Tests use this
// form directly when the path, the json_id or the set of parts has to differ from what a
// well-behaved client sends.
tst_TovraLoopbackDeployment::Http tst_TovraLoopbackDeployment::post(
    const QByteArray &path, const QList<QPair<QByteArray, QByteArray>> &parts)
{
    QNetworkRequest request(QUrl(m_deployment->address() + QString::fromLatin1(path)));
    request.setSslConfiguration(m_tls);
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &p : parts) {
        // Gives each part a header such as form-data; name="json_id". The deployment records these
        // names, and the tests read them back through partNames().
        QHttpPart part;
        part.setHeader(
            QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + p.first + '"');
        part.setBody(p.second);
        form->append(part);
    }
    QNetworkReply *reply = m_network.post(request, form);
    // The multipart body must live until the transfer is over, because the reply reads from it. As
    // a child of the reply it is deleted together with it by deleteLater().
    form->setParent(reply);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    Http out;
    // The spy counts only signals sent after it was created, so a reply that has already finished
    // is tested for first; waiting for it would run into the full 15 seconds. The wait runs the
    // event loop, which the network access manager needs to make progress.
    if (reply->isFinished() || finished.wait(15000)) {
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
    }
    reply->deleteLater();
    return out;
}

tst_TovraLoopbackDeployment::Http tst_TovraLoopbackDeployment::post(
    const QByteArray &path, const Client &as, const QString &text, const QByteArray &blob)
{
    // The form a real client sends: the sealed text, and the plain app id that tells the
    // deployment whose session it belongs to. The API prefix is added here, so callers pass only a
    // name such as "/doLogin.php".
    QList<QPair<QByteArray, QByteArray>> parts { { "json_secure", text.toUtf8() },
        { "json_id", as.account.appId.toUtf8() } };
    // An empty blob adds no part at all. Check and validation requests therefore have exactly two
    // parts, which the tests compare by name, and a post has three.
    if (!blob.isEmpty())
        parts.append({ "blob", blob });
    return post(QByteArray(TovraLoopbackDeployment::kApiPath) + path, parts);
}

bool tst_TovraLoopbackDeployment::signIn(Client &c, QStringList *switchboard)
{
    // A fresh login string is built, posted and its reply processed by the same session, which
    // leaves client and deployment on the newly proposed key. Anything sealed under the previous
    // key before this call is out of date afterwards.
    int st = 0;
    auto user = cfString(c.account.userName);
    const QString text = takeText(activeSessionLoginString(
        c.session.get(), &st, user.get(), false, 0, nullptr, nullptr, nullptr));
    if (st != 1)
        return false;
    const Http reply = post("/doLogin.php", c, text);
    auto data = cfData(reply.body);
    // Starts as a failure value, so a reply that leaves the code unset does not pass as accepted.
    // The receipt is tested before the code so that its fields are not read through a null
    // pointer.
    int code = -1;
    TovraLoginReceipt *receipt = tovraLoginProcessResult(c.session.get(), data.get(), &code);
    // The object store's bucket, key id, secret and address come with every sign-in.
    const auto &store = m_deployment->storage();
    // The receipt keeps its own reference to serverTime while takeNumber consumes the one it is
    // given. The extra CFRetain balances that, so the receipt can still be freed normally below.
    const bool accepted = receipt && code == 0
        && takeNumber(CFNumberRef(CFRetain(receipt->serverTime))) == m_now
        && ::text(receipt->storage21) == store.bucket()
        && ::text(receipt->storage18) == store.accessKeyId()
        && ::text(receipt->storage19) == store.secret()
        && ::text(receipt->storage20) == store.url();
    // The list is filled only for an accepted sign-in, in a fixed order the tests index into: 0 is
    // the switchboard address, 1 its token, 2 the directory server, 3 the user settings. The
    // strings are copied before the receipt is freed.
    if (accepted && switchboard)
        *switchboard
            = QStringList { ::text(receipt->switchboardAddress), ::text(receipt->switchboardToken),
                  ::text(receipt->directoryServerAddress), ::text(receipt->userSettings) };
    freeTovraLoginReceipt(receipt);
    return accepted;
}

bool tst_TovraLoopbackDeployment::uploadKeys(Client &c, int count)
{
    // Generates the key pairs locally, keeps the private halves under their identifiers and posts
    // the upload text. A message names the identifier of the key it was sealed to, and
    // postReachesEveryAddressedDevice looks the private key up here by that number.
    int st = 0;
    auto n = cfNumber(count), now = cfNumber(m_now);
    TovraKeygenReceipt *receipt
        = activeSessionGenerateEcKeys(c.session.get(), n.get(), false, now.get(), &st);
    if (!receipt)
        return false;
    for (CFIndex i = 0; i < CFArrayGetCount(receipt->keyPairs); ++i) {
        const auto *pair
            = static_cast<const TovraKeyPairRecord *>(CFArrayGetValueAtIndex(receipt->keyPairs, i));
        c.privateKeys.insert(pair->identifier, bytes(pair->privateKey));
    }
    const Http reply = post("/rotateKey.php", c, text(receipt->uploadText));
    freeKeygenReceipt(receipt);
    auto data = cfData(reply.body);
    // Both results must agree: the return value 0 and the status 1. This call takes no session, so
    // the device whose reply is read must be the one whose session was opened last.
    return tovraGetKeyUploadResult(data.get(), &st) == 0 && st == 1;
}

DevicePublic tst_TovraLoopbackDeployment::publicOf(const Client &c) const
{
    // Looks the device up in the deployment's current account data on each call, so the result
    // reflects keys uploaded since. A device that is not found gives an empty record, whose blank
    // hash would fail the comparisons made with it.
    for (const DevicePublic &p : m_deployment->accounts().devices(c.account.userName)) {
        if (p.appId == c.account.appId)
            return p;
    }
    return DevicePublic();
}

// Runs a whole lookup: user records are made, the update is begun under a handle, its request is
// posted, and the reply is matched to the same handle. Any failure leaves *api at -1, so callers
// can rely on the code without testing the returned pointer first.
ResultsPtr tst_TovraLoopbackDeployment::validate(Client &c, const QStringList &users, int *api)
{
    *api = -1;
    // With null callbacks the array does not retain the records. TovraUserStorageFreeArray frees
    // them together with the array, right after the update has been begun with them.
    CFMutableArrayRef records = CFArrayCreateMutable(nullptr, 0, nullptr);
    for (const QString &name : users) {
        int st = 0;
        auto n = cfString(name);
        CFArrayAppendValue(
            records, activeSessionCreateUserWithUsername(c.session.get(), n.get(), &st));
    }
    auto handle = cfString(QStringLiteral("1"));
    const int begun = activeSessionBeginUserValidationUpdate(
        c.session.get(), records, nullptr, handle.get(), false, false, true);
    TovraUserStorageFreeArray(records);
    int st = 0;
    const QString text
        = takeText(activeSessionGetUserValidationString(c.session.get(), handle.get(), &st));
    if (begun != 1 || st != 1)
        return nullptr;
    const Http reply = post("/getUserInfo.php", c, text);
    auto data = cfData(reply.body);
    ResultsPtr results(
        tovraUserValidationResults(c.session.get(), handle.get(), data.get(), &st, api));
    // The reader may have written a code before it failed, so the value is overwritten. A *api of
    // 0 thus means that the reply was opened and that it reported success.
    if (st != 1)
        *api = -1;
    return results;
}

bool tst_TovraLoopbackDeployment::compose(Client &from, const QString &toUser, bool withOwnDevices,
    const QByteArray &body, QString *text, QByteArray *blob)
{
    // The recipient goes first, because the group id below is built from result 0. This relies on
    // results coming back in the order asked, which validationListsDevicesWithKeys checks with
    // three names.
    QStringList users { toUser };
    if (withOwnDevices)
        users.append(from.account.userName);
    int api = -1;
    ResultsPtr validated = validate(from, users, &api);
    if (api != 0 || countOf(validated.get()) != users.size())
        return false;
    TovraSessionCtx *s = from.session.get();
    int st = 0;
    // The peer list holds just the other user, even when the sender's own devices are addressed
    // too. The pointer is borrowed from validated, which has to stay alive until the receipt has
    // been made.
    const void *peer[] = { resultAt(validated, 0)->user };
    auto peers = CF<CFArrayRef>(CFArrayCreate(nullptr, peer, 1, nullptr));
    auto vg = CF<CFStringRef>(activeSessionGenerateVGroupID(s, peers.get(), false, &st));
    auto type = cfString(QStringLiteral("1000"));
    auto handle = CF<CFStringRef>(activeSessionBeginEncode(s, type.get(), vg.get(), &st));
    auto ttl = cfNumber(3600), now = cfNumber(m_now);
    auto data = cfData(body);
    // The steps depend on one handle: begin, set lifetime and body, add recipients, then produce
    // the results. The lifetime of 3600 is a duration, unlike the absolute times used for
    // acknowledgements.
    if (!handle || activeSessionEncodeSetTTL(s, ttl.get(), handle.get()) != 1
        || activeSessionEncodeSetData(s, data.get(), handle.get()) != 1)
        return false;
    for (CFIndex i = 0; i < countOf(validated.get()); ++i) {
        // One user that can't be addressed fails the whole message. An unknown name, for example,
        // comes back with code 2, so compose returns false instead of sealing a message for fewer
        // users than asked.
        const TovraUserValidatorResult *result = resultAt(validated, i);
        if (result->code != 0 || !result->user
            || activeSessionEncodeAddRecipient(s, result->user, handle.get()) != 1)
            return false;
    }
    // The outbox record is requested before the receipt and freed at once, since these tests send
    // only the request text and the packet. Both are copied out of the receipt before that is
    // freed in turn.
    freeTovraOutbox(activeSessionEncodeGetOutbox(s, &st, now.get(), handle.get()));
    TovraComposeReceipt *receipt
        = activeSessionEncodeGetReceipt(s, &st, now.get(), handle.get(), nullptr);
    if (!receipt)
        return false;
    *text = ::text(receipt->request);
    *blob = bytes(receipt->blob);
    freeTovraComposeReceipt(receipt);
    return true;
}

// Composes as a1, posts, and reads the reply with a1's session. The composing step validates the
// users over the wire, so the post is the last request the deployment has recorded when this
// returns; tests read it with requests().last().
QString tst_TovraLoopbackDeployment::postToBob(const QByteArray &body, bool withOwnDevices)
{
    QString text;
    QByteArray blob;
    if (!compose(m_a1, QStringLiteral("bob"), withOwnDevices, body, &text, &blob))
        return QString();
    const Http reply = post("/postMessage.php", m_a1, text, blob);
    int st = 0;
    int api = -1;
    auto data = cfData(reply.body);
    TovraMessagePostResponse *posted
        = tovraPostMessageResult(m_a1.session.get(), data.get(), &st, &api);
    // All three signs of success are needed before the id is taken. Callers check for an empty
    // string, which stands for a failure at any stage from validation to the reply.
    const QString id = posted && st == 1 && api == 0 ? ::text(posted->msgID) : QString();
    freeMessagePostResponse(posted);
    return id;
}

// The API code of a session reply, read with the device's own session (the download reader takes
// the process-wide one); -1 when it does not open.
int tst_TovraLoopbackDeployment::apiCode(Client &c, const QByteArray &reply)
{
    // The acknowledgement reader serves here for replies of other kinds, since only the API code
    // is of interest. Its number is passed to takeNumber just to release it.
    int st = 0;
    int api = -1;
    auto data = cfData(reply);
    takeNumber(tovraOpenMsgAckResult(c.session.get(), data.get(), &api, &st));
    return st == 1 ? api : -1;
}

// Asks for the waiting messages without removing them; they stay in the queue until the device
// downloads them. A reply that does not open sets *api to -1.
MetaArray tst_TovraLoopbackDeployment::check(Client &c, int *api)
{
    int st = 0;
    const QString text = takeText(activeSessionMessageCheckString(c.session.get(), &st));
    const Http reply = post("/newMessageCheck.php", c, text);
    auto data = cfData(reply.body);
    MetaArray metas(tovraMessageCheckResults(c.session.get(), data.get(), &st, api));
    if (st != 1)
        *api = -1;
    return metas;
}

QStringList tst_TovraLoopbackDeployment::checkedIds(Client &c)
{
    int api = -1;
    MetaArray metas = check(c, &api);
    QStringList ids;
    for (CFIndex i = 0; metas && i < CFArrayGetCount(CFArrayRef(metas.get())); ++i)
        ids.append(text(metaAt(metas, i)->msgID));
    // A failed check returns one marker entry instead of an empty list. An empty list would look
    // like an empty queue, and tests that expect no messages would pass although nothing had been
    // read.
    return api == 0 ? ids : QStringList { QStringLiteral("check failed") };
}

// Returns the reply as it came, because callers need different things from it: the posting test
// decodes the body as a message, others read only its code through apiCode.
tst_TovraLoopbackDeployment::Http tst_TovraLoopbackDeployment::download(
    Client &c, const QString &msgId)
{
    int st = 0;
    auto id = cfString(msgId);
    return post("/downloadMessage.php", c,
        takeText(activeSessionDownloadMsgString(c.session.get(), &st, id.get())));
}

// Acknowledgements go to the same endpoint as checks. destructTime is an absolute time in seconds,
// 0 for a message that does not expire; *cleanup receives the time the deployment answers with.
int tst_TovraLoopbackDeployment::ack(
    Client &c, const QString &msgId, qint64 destructTime, qint64 *cleanup)
{
    int st = 0;
    auto id = cfString(msgId);
    auto destruct = cfNumber(destructTime);
    const Http reply = post("/newMessageCheck.php", c,
        takeText(activeSessionAckMsgOpenString(c.session.get(), id.get(), destruct.get(), &st)));
    auto data = cfData(reply.body);
    int api = -1;
    *cleanup = takeNumber(tovraOpenMsgAckResult(c.session.get(), data.get(), &api, &st));
    return st == 1 ? api : -1;
}

void tst_TovraLoopbackDeployment::signInAdoptsTheProposedKey()
{
    QCOMPARE(checkedIds(m_c1), QStringList());
    // requests().last() is the request just made by checkedIds, so it has to be read before
    // anything else is sent.
    const LoopbackHttpServer::Request sent = m_deployment->requests().last();
    QCOMPARE(sent.path, QByteArrayLiteral("/117/src/newMessageCheck.php"));
    QCOMPARE(sent.partNames(), (QList<QByteArray> { "json_secure", "json_id" }));
    // A new sign-in proposes a new key; the deployment answers under it from then on.
    const QByteArray before = m_deployment->accounts().sessionKey(m_c1.account.appId);
    const QString tokenBefore = m_deployment->switchboard().switchboardToken(m_c1.account.appId);
    QStringList switchboard;
    QVERIFY(signIn(m_c1, &switchboard));
    const QByteArray after = m_deployment->accounts().sessionKey(m_c1.account.appId);
    QVERIFY(!after.isEmpty() && after != before);
    QCOMPARE(m_deployment->signIns().sessionKey(m_c1.account.appId), after);
    QCOMPARE(checkedIds(m_c1), QStringList());
    // The receipt names the push channel and a new token of this sign-in for it.
    QCOMPARE(switchboard.value(0), m_deployment->switchboardAddress());
    QCOMPARE(
        switchboard.value(1), m_deployment->switchboard().switchboardToken(m_c1.account.appId));
    QVERIFY(!switchboard.value(1).isEmpty() && switchboard.value(1) != tokenBefore);
}

void tst_TovraLoopbackDeployment::signInNamesTheDirectoryAndTheUserSettings()
{
    // The directory search answers at the deployment's own address; no settings by default.
    QStringList receipt;
    QVERIFY(signIn(m_c1, &receipt));
    QCOMPARE(receipt.value(2), m_deployment->address());
    QCOMPARE(receipt.value(3), QStringLiteral("{}"));
    const QJsonObject settings { { QStringLiteral("roomsEnabled"), true },
        { QStringLiteral("maxTTL"), 86400 } };
    m_deployment->setUserSettings(settings);
    const bool signedIn = signIn(m_c1, &receipt);
    // The settings are put back before the result is verified. QVERIFY leaves the function on
    // failure, so a reset placed after it would be skipped and later sign-ins would receive these
    // settings.
    m_deployment->setUserSettings({});
    QVERIFY(signedIn);
    // Compared as parsed objects, so the order of the keys and the spacing of the text sent do not
    // matter.
    QCOMPARE(QJsonDocument::fromJson(receipt.value(3).toUtf8()).object(), settings);
}

void tst_TovraLoopbackDeployment::refusedSignInsAdoptNothing_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<bool>("asOtherDevice");
    QTest::addColumn<QByteArray>("expected");
    // Each row breaks one thing. In the first, carol's session names bob but is sent under her own
    // id; in the second the name is right but the request travels under b1's id. The two cases
    // answer with different codes, 13 and 9.
    QTest::newRow("another user's name") << QStringLiteral("bob") << false << QByteArray("13");
    QTest::newRow("sent as another device") << QStringLiteral("carol") << true << QByteArray("9");
}

void tst_TovraLoopbackDeployment::refusedSignInsAdoptNothing()
{
    QFETCH(QString, userName);
    QFETCH(bool, asOtherDevice);
    QFETCH(QByteArray, expected);
    // A fresh sign-in gives a known current key to compare with after the refusal.
    QVERIFY(signIn(m_c1));
    const QByteArray key = m_deployment->accounts().sessionKey(m_c1.account.appId);
    int st = 0;
    auto user = cfString(userName);
    const QString text = takeText(activeSessionLoginString(
        m_c1.session.get(), &st, user.get(), false, 0, nullptr, nullptr, nullptr));
    const Http reply = post("/doLogin.php", asOtherDevice ? m_b1 : m_c1, text);
    QCOMPARE(reply.status, 200);
    // A refusal is the bare code as the whole body, with HTTP status 200, and is not sealed.
    QCOMPARE(reply.body, expected);
    auto data = cfData(reply.body);
    // The refused reply is also fed to the client, which must report a non-zero code. The check
    // that follows still opens, so the client has kept the old key too and did not move to the one
    // it had just proposed.
    freeTovraLoginReceipt(tovraLoginProcessResult(m_c1.session.get(), data.get(), &st));
    QVERIFY(st != 0);
    QCOMPARE(m_deployment->accounts().sessionKey(m_c1.account.appId), key);
    QCOMPARE(checkedIds(m_c1), QStringList());
    // Bob's own session was not touched either.
    QVERIFY(!checkedIds(m_b1).contains(QStringLiteral("check failed")));
}

void tst_TovraLoopbackDeployment::validationListsDevicesWithKeys()
{
    int api = -1;
    ResultsPtr results = validate(
        m_a1, { QStringLiteral("Bob"), QStringLiteral("alice"), QStringLiteral("nobody") }, &api);
    QCOMPARE(api, 0);
    const LoopbackHttpServer::Request sent = m_deployment->requests().last();
    QCOMPARE(sent.path, QByteArrayLiteral("/117/src/getUserInfo.php"));
    QCOMPARE(sent.partNames(), (QList<QByteArray> { "json_secure", "json_id" }));
    QCOMPARE(countOf(results.get()), CFIndex(3));
    // Bob's two devices; of Alice only the device that did not ask (the synced copy's); nobody.
    const QVector<QStringList> expected { { publicOf(m_b1).appIdHash, publicOf(m_b2).appIdHash },
        { publicOf(m_a2).appIdHash }, {} };
    for (CFIndex i = 0; i < 3; ++i) {
        const TovraUserValidatorResult *result = resultAt(results, i);
        // Index 2 is "nobody": an unknown user gets code 2 in its own entry while the request as a
        // whole still succeeds with api 0.
        QCOMPARE(result->code, i == 2 ? 2 : 0);
        QStringList hashes;
        for (CFIndex d = 0; result->user && d < countOf(result->user->devices); ++d) {
            const auto *app = static_cast<const TovraAppStorage *>(
                CFArrayGetValueAtIndex(result->user->devices, d));
            QVERIFY(CFDataGetLength(app->transientData1) > 0); // a key handed out
            hashes.append(text(app->appIDHash));
        }
        // Both lists are sorted so that the comparison does not depend on the order in which the
        // deployment lists a user's devices.
        hashes.sort();
        QStringList want = expected.at(int(i));
        want.sort();
        QCOMPARE(hashes, want);
    }
}

void tst_TovraLoopbackDeployment::postReachesEveryAddressedDevice()
{
    const QByteArray body("hello bob, twice");
    const QString msgId = postToBob(body, true);
    QVERIFY(msgId.size() >= 32);
    const LoopbackHttpServer::Request sent = m_deployment->requests().last();
    QCOMPARE(sent.partNames(), (QList<QByteArray> { "json_secure", "json_id", "blob" }));
    // Nobody else, the sender's own device included, gets it.
    QVERIFY(!checkedIds(m_c1).contains(msgId));
    QVERIFY(!checkedIds(m_a1).contains(msgId));

    const DevicePublic a1 = publicOf(m_a1);
    // Three devices were addressed: both of bob's and the sender's second one. Each one finds the
    // message by check, downloads its copy, and unlocks it with its own private key.
    for (Client *c : { &m_b1, &m_b2, &m_a2 }) {
        int api = -1;
        MetaArray metas = check(*c, &api);
        QCOMPARE(api, 0);
        // This points into metas and is used again to open the decode context, so metas must not
        // go out of scope before then.
        const TovraInboxMetaStorage *meta = nullptr;
        for (CFIndex i = 0; i < CFArrayGetCount(CFArrayRef(metas.get())); ++i) {
            if (text(metaAt(metas, i)->msgID) == msgId)
                meta = metaAt(metas, i);
        }
        QVERIFY(meta);
        QCOMPARE(text(meta->senderAppID), a1.appIdHash);
        QCOMPARE(text(meta->type), QStringLiteral("1000"));
        QCOMPARE(qint64(meta->timestamp), m_now);
        // Zero means the message has not been opened yet. openAcknowledgementReachesTheSender
        // covers the case where the value is set.
        QCOMPARE(qint64(meta->readTimestamp), qint64(0));
        QVERIFY(!text(meta->vGroupID).isEmpty());

        const Http downloaded = download(*c, msgId);
        QCOMPARE(downloaded.status, 200);
        // Opening the message needs the sender's identity: alice's user signing key from the
        // account and a1's public device data. The user record is made with no devices, as the
        // sending device is passed separately.
        UserPtr sender = userRecord(c->session.get(), QStringLiteral("alice"),
            m_deployment->accounts().userSigningKey(QStringLiteral("alice")), {});
        AppPtr senderApp = appRecord(a1, sender->owner);
        auto payload = cfData(downloaded.body);
        QCOMPARE(activeSessionOpenDecodeCtx(
                     c->session.get(), meta, sender.get(), senderApp.get(), payload.get(), nullptr),
            1);
        int st = 0;
        auto id = cfString(msgId);
        // The open context tells which key the packet was sealed to, and that number selects the
        // private key kept by uploadKeys. An unknown number would give an empty key.
        const qint64 keyId
            = takeNumber(activeSessionDecodeCtxGetKeyID(c->session.get(), id.get(), &st));
        auto key = cfData(c->privateKeys.value(keyId));
        // The decoded data belongs to the context and is borrowed here, so the body is compared
        // before the context is closed by message id at the end of the round.
        const TovraContextDecode *decoded
            = activeSessionDecodeCtxUnlock(c->session.get(), id.get(), key.get());
        QVERIFY(decoded);
        QCOMPARE(bytes(decoded->payload.body), body);
        if (c == &m_a2) {
            // The sender's other device reads it as its own sent message.
            TovraOutboxRecord *outbox = activeSessionDecodeConvertOutbox(
                c->session.get(), id.get(), nullptr, nullptr, &st);
            QVERIFY(outbox);
            QCOMPARE(text(outbox->msgID), msgId);
            freeTovraOutbox(outbox);
        }
        activeSessionCloseDecodeCtx(c->session.get(), id.get());
    }

    // Bob's devices only, when the sender does not address its own.
    const QString toBobOnly = postToBob("just bob", false);
    QVERIFY(!toBobOnly.isEmpty());
    QVERIFY(checkedIds(m_b1).contains(toBobOnly));
    QVERIFY(checkedIds(m_b2).contains(toBobOnly));
    QVERIFY(!checkedIds(m_a2).contains(toBobOnly));
}

// A message posted over the API reaches a device's push channel as it lands, sealed for it.
void tst_TovraLoopbackDeployment::postIsPushedToALoggedInDevice()
{
    const QString appId = m_b2.account.appId;
    QNetworkRequest request(QUrl(m_deployment->switchboardAddress()));
    const QList<QPair<QByteArray, QByteArray>> headers { { "tovra-user", "bob" },
        { "tovra-appid", publicOf(m_b2).appIdHash.toLatin1() },
        { "tovra-auth-token", m_deployment->switchboard().switchboardToken(appId).toLatin1() },
        { "tovra-platform", "Win" }, { "tovra-network-id", "0" }, { "tovra-api-version", "2" },
        { "tovra-last-msg-id", QByteArray::number(m_deployment->switchboard().nextMsn(appId) - 1) },
        { "legacy-download", "false" } };
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    QWebSocket channel;
    channel.setSslConfiguration(m_tls);
    // The spy is attached before the channel opens, so that the first frames can't arrive
    // uncounted.
    QSignalSpy frames(&channel, &QWebSocket::binaryMessageReceived);
    channel.open(request);
    QTRY_COMPARE(frames.count(), 2); // Logon, sync_end

    const QString msgId = postToBob("pushed to bob", false);
    QVERIFY(!msgId.isEmpty());
    // Read straight after the post, while that is still the last recorded request. The packet
    // inside the pushed frame has to match these bytes once its base64 is undone.
    const QByteArray blob = TovraLoopbackDeployment::part(m_deployment->requests().last(), "blob");
    QTRY_COMPARE(frames.count(), 3);
    auto sealed = cfData(frames.at(2).at(0).toByteArray());
    CFDataRef plain = nullptr;
    // The frame is sealed for b2, so it is opened with b2's session. takeBytes then takes over the
    // plain data and releases it.
    QVERIFY(tovraContextDecServerSessionBytes(m_b2.session.get(), sealed.get(), &plain));
    SwitchboardMessage frame;
    QVERIFY(TovraWire::fromByteArray(takeBytes(plain), &frame));
    const SwitchboardMessage::DownloadMessage &d = frame.download_message();
    QCOMPARE(QString::fromStdString(d.message_id()), msgId);
    // The body is the message's download reply (unsealed: the channel is), holding the packet.
    const QJsonObject reply
        = QJsonDocument::fromJson(QByteArray::fromStdString(d.message_body())).object();
    QCOMPARE(reply.value(QStringLiteral("msgid")).toString(), msgId);
    QCOMPARE(
        QByteArray::fromBase64(reply.value(QStringLiteral("packet")).toString().toLatin1()), blob);
    QCOMPARE(QString::fromStdString(d.from_uname()), QStringLiteral("alice"));
    QCOMPARE(QString::fromStdString(d.from_appid()), publicOf(m_a1).appIdHash);
    QCOMPARE(d.timestamp(), m_now);
    QCOMPARE(d.seq_number(), m_deployment->switchboard().nextMsn(appId) - 1);
    QVERIFY(!d.vgroup_id().empty());
    channel.close();
}

void tst_TovraLoopbackDeployment::downloadEmptiesOnlyThatDevicesQueue()
{
    const QString first = postToBob("first", false);
    const QString second = postToBob("second", false);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    // Messages from earlier tests may still wait here, so only the positions of the two new ones
    // are compared with each other.
    const QStringList waitingAtB1 = checkedIds(m_b1);
    QVERIFY(waitingAtB1.indexOf(first) >= 0);
    QVERIFY(waitingAtB1.indexOf(first) < waitingAtB1.indexOf(second)); // oldest first

    QCOMPARE(download(m_b1, first).status, 200);
    QVERIFY(!checkedIds(m_b1).contains(first));
    QVERIFY(checkedIds(m_b1).contains(second));
    QVERIFY(checkedIds(m_b2).contains(first));
    QVERIFY(m_deployment->waiting(m_b2.account.appId).contains(first));

    // Downloaded already, and never addressed to this device: nothing to hand out.
    QCOMPARE(apiCode(m_b1, download(m_b1, first).body), 16);
    QCOMPARE(apiCode(m_c1, download(m_c1, first).body), 16);
    QVERIFY(checkedIds(m_b2).contains(first));

    // A device that signs in again meanwhile still reads what waited for it.
    QVERIFY(signIn(m_b2));
    QCOMPARE(apiCode(m_b2, download(m_b2, first).body), 0);
    QVERIFY(!checkedIds(m_b2).contains(first));
}

// A device that was not addressed asks for a message by an id that a room log gave it (a new
// device of a member recovering a room): it gets the message when a device of its account was
// addressed, without taking anything from the queues of the addressed devices.
void tst_TovraLoopbackDeployment::messageByIdReachesOnlyDevicesOfAnAddressedAccount_data()
{
    QTest::addColumn<bool>("withOwnDevices");
    QTest::addColumn<QString>("reader"); // "a1" (the sender's device), "c1"
    QTest::addColumn<int>("api");
    // The reader is not an addressed device in any row. What decides is whether its account was:
    // a1 is served because a2 was addressed, and is refused with 16 when only bob's devices were.
    QTest::newRow("sender's other device was addressed") << true << QStringLiteral("a1") << 0;
    QTest::newRow("no device of the account was addressed") << false << QStringLiteral("a1") << 16;
    QTest::newRow("another account") << true << QStringLiteral("c1") << 16;
}

void tst_TovraLoopbackDeployment::messageByIdReachesOnlyDevicesOfAnAddressedAccount()
{
    QFETCH(bool, withOwnDevices);
    QFETCH(QString, reader);
    QFETCH(int, api);
    const QString msgId = postToBob("for the room log", withOwnDevices);
    QVERIFY(!msgId.isEmpty());
    Client &c = reader == QLatin1String("a1") ? m_a1 : m_c1;
    const QStringList waitingBefore = m_deployment->waiting(c.account.appId);
    // A precondition for the rest: if the id were in the reader's own queue, the download would be
    // an ordinary one and prove nothing about access by id.
    QVERIFY(!waitingBefore.contains(msgId));

    const Http downloaded = download(c, msgId);
    QCOMPARE(downloaded.status, 200);
    QCOMPARE(apiCode(c, downloaded.body), api);
    QCOMPARE(m_deployment->waiting(c.account.appId), waitingBefore);
    // The addressed devices still have their own copies.
    QVERIFY(m_deployment->waiting(m_b1.account.appId).contains(msgId));
    QVERIFY(m_deployment->waiting(m_b2.account.appId).contains(msgId));
    // a2 holds a copy exactly when the sender's own devices were addressed, so the expected value
    // is the row's flag itself.
    QCOMPARE(m_deployment->waiting(m_a2.account.appId).contains(msgId), withOwnDevices);
    if (withOwnDevices) {
        // Once the addressed device has taken its copy the message is still served by id.
        QCOMPARE(apiCode(m_a2, download(m_a2, msgId).body), 0);
        QCOMPARE(apiCode(c, download(c, msgId).body), api);
    }
}

void tst_TovraLoopbackDeployment::openAcknowledgementReachesTheSender()
{
    const QString msgId = postToBob("read me", true);
    QVERIFY(!msgId.isEmpty());
    // Moves the clock and keeps the new time in one statement. With the starting value of m_now,
    // opened is 1800000060, and the destruction time sent next is 1800000360, which the deployment
    // must return unchanged.
    const qint64 opened = m_now += 60;
    qint64 cleanup = 0;
    QCOMPARE(ack(m_b1, msgId, opened + 300, &cleanup), 0);
    QCOMPARE(cleanup, opened + 300);

    QVector<tovratest::TovraOpenAck> acks;
    // Asked for as "Alice" although the account is "alice", so the lookup must ignore case. The
    // list is filtered by id because it covers all of her messages, and exactly one entry must
    // remain.
    for (const tovratest::TovraOpenAck &a : m_deployment->openAcks(QStringLiteral("Alice"))) {
        if (a.msgId == msgId)
            acks.append(a);
    }
    QCOMPARE(acks.size(), 1);
    QCOMPARE(acks.at(0).readerUser, QStringLiteral("bob"));
    QCOMPARE(acks.at(0).readerAppIdHash, publicOf(m_b1).appIdHash);
    QCOMPARE(acks.at(0).readTime, opened);
    // The acknowledgement is filed under the sender, not under the reader who made it.
    QVERIFY(m_deployment->openAcks(QStringLiteral("bob")).isEmpty());

    // A message that does not expire is kept for the retention period after its open.
    const QString lasting = postToBob("kept", true);
    QVERIFY(!lasting.isEmpty());
    QCOMPARE(ack(m_b1, lasting, 0, &cleanup), 0);
    QCOMPARE(cleanup, m_now + tovratest::kOpenedRetentionSecs);

    // Sent again after a sign-in: the first open stands.
    m_now += 500;
    QCOMPARE(ack(m_b1, msgId, opened + 900, &cleanup), 0);
    QCOMPARE(cleanup, opened + 300);

    // Bob's other device learns when the message was opened; Alice's does not (she did not).
    for (auto [client, expected] : { std::pair<Client *, qint64> { &m_b2, opened },
             std::pair<Client *, qint64> { &m_a2, 0 } }) {
        int api = -1;
        MetaArray metas = check(*client, &api);
        QCOMPARE(api, 0);
        // Without this flag a check that did not list the message would skip the comparison and
        // let the test pass.
        bool found = false;
        for (CFIndex i = 0; i < CFArrayGetCount(CFArrayRef(metas.get())); ++i) {
            if (text(metaAt(metas, i)->msgID) == msgId) {
                found = true;
                QCOMPARE(qint64(metaAt(metas, i)->readTimestamp), expected);
            }
        }
        QVERIFY(found);
    }
}

void tst_TovraLoopbackDeployment::refusedAcknowledgementsRecordNothing_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<qint64>("destructTime");
    QTest::addColumn<bool>("unknownId");
    // The other rows use a plausible time, so here the negative value is the one thing wrong: b1
    // was addressed and the id is real.
    QTest::newRow("negative destruction time") << QStringLiteral("b1") << qint64(-5) << false;
    QTest::newRow("not addressed to the reader")
        << QStringLiteral("c1") << qint64(1800000060) << false;
    QTest::newRow("sender's own device") << QStringLiteral("a1") << qint64(1800000060) << false;
    QTest::newRow("unknown message") << QStringLiteral("b1") << qint64(1800000060) << true;
}

void tst_TovraLoopbackDeployment::refusedAcknowledgementsRecordNothing()
{
    QFETCH(QString, reader);
    QFETCH(qint64, destructTime);
    QFETCH(bool, unknownId);
    const QString msgId = postToBob("not opened", false);
    QVERIFY(!msgId.isEmpty());
    Client *c = reader == QLatin1String("c1") ? &m_c1
        : reader == QLatin1String("a1")       ? &m_a1
                                              : &m_b1;
    // Earlier tests leave acknowledgements behind, so the count is compared with its value before
    // the attempt and not with zero.
    const int acksBefore = m_deployment->openAcks(QStringLiteral("alice")).size();
    qint64 cleanup = 0;
    // All rows expect the same code 9. The made-up id is 32 characters of "f", so it has the form
    // of an id but belongs to no message.
    QCOMPARE(ack(*c, unknownId ? QString(32, QLatin1Char('f')) : msgId, destructTime, &cleanup), 9);
    QVERIFY(cleanup <= 0);
    QCOMPARE(m_deployment->openAcks(QStringLiteral("alice")).size(), acksBefore);
}

// op selects how b1 builds the request, and path is where it is posted. Check and acknowledgement
// share one path but are different requests, so both have a row.
void tst_TovraLoopbackDeployment::requestSealedForAnotherDeviceIsRefused_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("op");
    QTest::newRow("check") << QByteArray("/newMessageCheck.php") << QStringLiteral("check");
    QTest::newRow("acknowledgement") << QByteArray("/newMessageCheck.php") << QStringLiteral("ack");
    QTest::newRow("download") << QByteArray("/downloadMessage.php") << QStringLiteral("download");
    QTest::newRow("key upload") << QByteArray("/rotateKey.php") << QStringLiteral("keys");
    QTest::newRow("post") << QByteArray("/postMessage.php") << QStringLiteral("post");
    QTest::newRow("validation") << QByteArray("/getUserInfo.php") << QStringLiteral("validate");
}

void tst_TovraLoopbackDeployment::requestSealedForAnotherDeviceIsRefused()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, op);
    const QString msgId = postToBob("for b1 and b2", false);
    QVERIFY(!msgId.isEmpty());
    // Each branch makes a genuine request with b1's session, of the kind that would be accepted if
    // sent as b1. The refusal can then only come from the json_id that does not match.
    int st = 0;
    auto id = cfString(msgId);
    QString text;
    QByteArray blob;
    TovraSessionCtx *b1 = m_b1.session.get();
    if (op == QLatin1String("check")) {
        text = takeText(activeSessionMessageCheckString(b1, &st));
    } else if (op == QLatin1String("ack")) {
        auto destruct = cfNumber(60);
        text = takeText(activeSessionAckMsgOpenString(b1, id.get(), destruct.get(), &st));
    } else if (op == QLatin1String("download")) {
        text = takeText(activeSessionDownloadMsgString(b1, &st, id.get()));
    } else if (op == QLatin1String("keys")) {
        auto n = cfNumber(1), now = cfNumber(m_now);
        TovraKeygenReceipt *receipt
            = activeSessionGenerateEcKeys(b1, n.get(), false, now.get(), &st);
        text = ::text(receipt->uploadText);
        freeKeygenReceipt(receipt);
    } else if (op == QLatin1String("validate")) {
        CFMutableArrayRef records = CFArrayCreateMutable(nullptr, 0, nullptr);
        auto bob = cfString(QStringLiteral("bob"));
        CFArrayAppendValue(records, activeSessionCreateUserWithUsername(b1, bob.get(), &st));
        auto handle = cfString(QStringLiteral("9"));
        QCOMPARE(activeSessionBeginUserValidationUpdate(
                     b1, records, nullptr, handle.get(), false, false, true),
            1);
        // The update has taken what it needs from the records once it has begun, so they are freed
        // before the request text is fetched, as in validate().
        TovraUserStorageFreeArray(records);
        text = takeText(activeSessionGetUserValidationString(b1, handle.get(), &st));
    } else {
        QVERIFY(compose(m_b1, QStringLiteral("alice"), false, "to alice", &text, &blob));
        // compose reports through its return value and leaves st alone, so st is set here to
        // satisfy the status check shared by all branches.
        st = 1;
    }
    QCOMPARE(st, 1);
    // Adds up the keys of both bob's devices. One number covers two mistakes: an upload that was
    // accepted would raise it, and a validation that was answered would lower it by the key handed
    // out.
    auto keysOfBob = [this] {
        int keys = 0;
        for (const DevicePublic &d : m_deployment->accounts().devices(QStringLiteral("bob")))
            keys += d.ephemeralKeys.size();
        return keys;
    };
    // The baselines are taken only now, because posting the message and composing the request have
    // changed the queues and the key stock themselves.
    const int keysBefore = keysOfBob();
    const QStringList waitingForAlice = m_deployment->waiting(m_a1.account.appId);
    const QStringList waitingBefore = m_deployment->waiting(m_b2.account.appId);
    const int acksBefore = m_deployment->openAcks(QStringLiteral("alice")).size();

    // The same text is sent under the id of bob's other device and under one that does not exist.
    // Both must get the same bare 9, so the answer does not reveal which ids are known.
    for (const QByteArray &jsonId : { m_b2.account.appId.toUtf8(), QByteArray("unknown-device") }) {
        const Http reply = post(QByteArray(TovraLoopbackDeployment::kApiPath) + path,
            { { "json_secure", text.toUtf8() }, { "json_id", jsonId }, { "blob", blob } });
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray("9"));
    }
    QCOMPARE(m_deployment->waiting(m_b2.account.appId), waitingBefore);
    QCOMPARE(m_deployment->openAcks(QStringLiteral("alice")).size(), acksBefore);
    QCOMPARE(keysOfBob(), keysBefore);
    QCOMPARE(m_deployment->waiting(m_a1.account.appId), waitingForAlice);
    // Nothing was taken from the queue the download named.
    QVERIFY(m_deployment->waiting(m_b1.account.appId).contains(msgId));
}

void tst_TovraLoopbackDeployment::unknownPathsAre404_data()
{
    QTest::addColumn<QByteArray>("path");
    // The rows vary one part of a working address: an unknown name, a missing prefix, a suffix
    // after a known name, and another version number. The suffix row fails if paths are matched by
    // their beginning only.
    QTest::newRow("unknown endpoint") << QByteArray("/117/src/nothingHere.php");
    QTest::newRow("known name outside the api path") << QByteArray("/newMessageCheck.php");
    QTest::newRow("longer name") << QByteArray("/117/src/postMessage.php.bak");
    QTest::newRow("other version") << QByteArray("/116/src/doLogin.php");
    QTest::newRow("root") << QByteArray("/");
}

void tst_TovraLoopbackDeployment::unknownPathsAre404()
{
    QFETCH(QByteArray, path);
    int st = 0;
    // The body is a valid check request from b1, so the path alone can be the reason for the 404.
    const QString text = takeText(activeSessionMessageCheckString(m_b1.session.get(), &st));
    const Http reply = post(
        path, { { "json_secure", text.toUtf8() }, { "json_id", m_b1.account.appId.toUtf8() } });
    QCOMPARE(reply.status, 404);
}

QJsonObject tst_TovraLoopbackDeployment::initCall(Client &c, const QStringList &users)
{
    // Unlike the record arrays elsewhere, this one retains its values. It has to, because each
    // string is a temporary that drops its own reference at the end of the append statement.
    CFMutableArrayRef ids = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const QString &user : users)
        CFArrayAppendValue(ids, cfString(user).get());
    int st = 0;
    const QString text = takeText(activeSessionGetInitCallString(c.session.get(), ids, &st));
    CFRelease(ids);
    if (st != 1)
        return {};
    const Http reply = post("/initCall.php", c, text);
    auto data = cfData(reply.body);
    // The flag is not looked at. A refused call has no "state" object, and both missing and
    // unreadable JSON turn into an empty object, which callers test with isEmpty().
    int refused = 0;
    const QString json
        = takeText(activeSessionGetInitCallResultJSON(c.session.get(), data.get(), &refused, &st));
    return QJsonDocument::fromJson(json.toUtf8())
        .object()
        .value(QStringLiteral("state"))
        .toObject();
}

int tst_TovraLoopbackDeployment::relayAnswer(const QString &address, const QString &eventId)
{
    const int colon = address.lastIndexOf(QLatin1Char(':'));
    QSslSocket socket;
    socket.setSslConfiguration(m_tls);
    socket.connectToHostEncrypted(address.left(colon), quint16(address.mid(colon + 1).toUInt()));
    // The waitFor calls block without running this thread's event loop, so the relay must be able
    // to answer while the test thread stands still.
    if (!socket.waitForEncrypted(15000))
        return -1;
    Proto::ConnectionRequest request;
    request.set_uid("alice-id");
    request.set_eventid(eventId.toStdString());
    request.set_userid("alice-id");
    request.set_name("alice");
    const std::string bytes = request.SerializeAsString();
    socket.write(
        kalo::encodeRecord(Proto::CONNECTION_REQUEST, 0, QByteArray::fromStdString(bytes)));
    // A record may arrive in several pieces. The reader keeps partial data between calls, and the
    // loop goes on until it yields the first whole record. Silence for 15 seconds or data the
    // reader rejects ends in -1.
    kalo::RecordReader reader(KALO_PACKET_MAX_PAYLOAD);
    std::vector<kalo::Record> records;
    while (records.empty()) {
        if (!socket.waitForReadyRead(15000) || !reader.feed(socket.readAll(), records))
            return -1;
    }
    Proto::ConnectionResponse response;
    // The record type is checked before the payload is parsed, because another message type could
    // parse by chance. Any mismatch gives -1, which is distinct from a rejection by the relay.
    if (records.front().id != Proto::CONNECTION_RESPONSE
        || !response.ParseFromArray(
            records.front().payload.constData(), records.front().payload.size()))
        return -1;
    return response.answer();
}

void tst_TovraLoopbackDeployment::callSetUpMeetsAtTheRelay()
{
    const QString relay = m_deployment->relayAddress();
    QVERIFY(relay.startsWith(QLatin1String("127.0.0.1:")));
    // Two calls between the same users, one from each side, must get separate events, so neither
    // caller is put into the other's call by accident.
    const QJsonObject first = initCall(m_a1, { QStringLiteral("bob") });
    const QJsonObject second = initCall(m_b1, { QStringLiteral("alice") });
    const QString event = first.value(QStringLiteral("eventId")).toString();
    QVERIFY(!event.isEmpty());
    QVERIFY(event != second.value(QStringLiteral("eventId")).toString());
    // Both name the relay as the host and port the call client connects to.
    QCOMPARE(first.value(QStringLiteral("roomURI")).toString(), relay);
    QCOMPARE(second.value(QStringLiteral("roomURI")).toString(), relay);
    // Its event is admitted there; one nobody set up is not.
    QCOMPARE(relayAnswer(relay, event), int(Proto::ConnectionResponse::ACCEPTED));
    QCOMPARE(relayAnswer(relay, QStringLiteral("0123456789abcdef")),
        int(Proto::ConnectionResponse::REJECTED));
    // A call with a user the deployment does not know is refused and admits nothing new.
    QVERIFY(initCall(m_a1, { QStringLiteral("nobody") }).isEmpty());
}

// Runs the tests with a QCoreApplication, which gives the network classes their event loop without
// needing a display.
QTEST_GUILESS_MAIN(tst_TovraLoopbackDeployment)
#include "tst_TovraLoopbackDeployment.moc"
