// Numbers in server replies: every reader takes what a 64-bit integer holds and calls anything
// else a malformed reply, instead of converting it (undefined behaviour from 2^63 on).

#include "TovraCoreTestSupport.h"
#include "platform/tovracore/TovraCoreInternal.h"
#include "support/tovracore/TovraApiTestServer.h"
#include "support/tovracore/TovraTestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <limits>

namespace {

// 2^63, the first double a 64-bit integer cannot hold, and the last one below it.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kBelowTwoTo63 = 9223372036854774784.0;

struct Read
{
    bool accepted = false;
    qint64 value = 0;
    int status = 0; // the sign-in's API code for a receipt
};

} // namespace

class tst_TovraCoreReplyNumbers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void helperBoundaries_data();
    void helperBoundaries();
    void readersRefuseNumbersOutOfRange_data();
    void readersRefuseNumbersOutOfRange();
    void shortStatusReplies_data();
    void shortStatusReplies();

private:
    Read read(const QString &reader, const QJsonValue &number);
    Read loginReceipt(const QString &member, const QJsonValue &number, bool resync = true);
    // Signs in with an accepting receipt, so that client and server hold the same session key.
    bool acceptLogin();
    QByteArray seal(const QJsonObject &reply) const
    {
        return m_api.sealReply(m_device.appId, reply);
    }
    QByteArray remoteBlob(const QByteArray &plain, const QByteArray &aad) const;

    tovratest::TovraTestServer m_accounts;
    tovratest::TovraApiTestServer m_api;
    tovratest::DeviceAccount m_device;
    SessionPtr m_session;
    LiveValues m_liveAtStart;
};

void tst_TovraCoreReplyNumbers::initTestCase()
{
    QVERIFY(m_accounts.createAccount(
        QStringLiteral("Alice"), QStringLiteral("pw-alice"), QStringLiteral("sid-a"), &m_device));
    m_api.addDevice(m_device);
    int status = 0;
    m_session.reset(m_accounts.signIn(m_device, &status));
    QCOMPARE(status, 1);
    QVERIFY(acceptLogin());
}

void tst_TovraCoreReplyNumbers::cleanupTestCase()
{
    m_session.reset();
}

void tst_TovraCoreReplyNumbers::init()
{
    m_liveAtStart = liveValues();
}

void tst_TovraCoreReplyNumbers::cleanup()
{
    QCOMPARE(liveValues(), m_liveAtStart);
}

bool tst_TovraCoreReplyNumbers::acceptLogin()
{
    const Read read = loginReceipt(QStringLiteral("server_time"), QJsonValue(1.0), false);
    return read.accepted && read.value == 1;
}

void tst_TovraCoreReplyNumbers::helperBoundaries_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true << qint64(-5);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true << qint64(-5);
    QTest::newRow("zero") << QJsonValue(0) << true << qint64(0);
    QTest::newRow("fraction dropped") << QJsonValue(-1.75) << true << qint64(-1);
    QTest::newRow("2^53") << QJsonValue(9007199254740992.0) << true << qint64(9007199254740992LL);
    QTest::newRow("largest below 2^63")
        << QJsonValue(kBelowTwoTo63) << true << qint64(9223372036854774784LL);
    QTest::newRow("2^63") << QJsonValue(kTwoTo63) << false << qint64(0);
    QTest::newRow("-2^63") << QJsonValue(-kTwoTo63) << true << std::numeric_limits<qint64>::min();
    QTest::newRow("below -2^63") << QJsonValue(-kTwoTo63 - 2048.0) << false << qint64(0);
    QTest::newRow("1e300") << QJsonValue(1e300) << false << qint64(0);
    QTest::newRow("-1e300") << QJsonValue(-1e300) << false << qint64(0);
    QTest::newRow("text") << QJsonValue(QStringLiteral("12")) << false << qint64(0);
    QTest::newRow("bool") << QJsonValue(true) << false << qint64(0);
}

void tst_TovraCoreReplyNumbers::helperBoundaries()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, ok);
    QFETCH(qint64, expected);
    qint64 out = 0;
    QCOMPARE(tvc::jsonInt64(value, &out, -5), ok);
    if (ok)
        QCOMPARE(out, expected);
}

void tst_TovraCoreReplyNumbers::readersRefuseNumbersOutOfRange_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("accepted");
    const QStringList readers { QStringLiteral("receipt server_time"),
        QStringLiteral("receipt number15"), QStringLiteral("receipt number28"),
        QStringLiteral("profile"), QStringLiteral("self query last_login"),
        QStringLiteral("message check ts"), QStringLiteral("message check read"),
        QStringLiteral("open ack cleanup"), QStringLiteral("post ts"),
        QStringLiteral("backup version"), QStringLiteral("backup blob version"),
        QStringLiteral("convo backup lifetime"), QStringLiteral("convo backup bor") };
    const QVector<QPair<const char *, double>> numbers { { "1700000000", 1700000000.0 },
        { "largest below 2^63", kBelowTwoTo63 }, { "-2^63", -kTwoTo63 }, { "2^63", kTwoTo63 },
        { "1e300", 1e300 }, { "-1e300", -1e300 } };
    for (const QString &reader : readers) {
        for (const auto &number : numbers) {
            const bool fits = number.second >= -kTwoTo63 && number.second < kTwoTo63;
            QTest::newRow(qPrintable(reader + QStringLiteral(" = ") + QLatin1String(number.first)))
                << reader << number.second << fits;
        }
    }
}

void tst_TovraCoreReplyNumbers::readersRefuseNumbersOutOfRange()
{
    QFETCH(QString, reader);
    QFETCH(double, number);
    QFETCH(bool, accepted);
    const Read got = read(reader, QJsonValue(number));
    QCOMPARE(got.accepted, accepted);
    if (accepted)
        QCOMPARE(got.value, qint64(number));
    else // a malformed reply, as one that does not open
        QCOMPARE(got.status,
            reader.startsWith(QLatin1String("receipt ")) ? 9 : int(TOVRA_STATUS_DECRYPT));
}

QByteArray tst_TovraCoreReplyNumbers::remoteBlob(
    const QByteArray &plain, const QByteArray &aad) const
{
    auto s = tvc::sessionFor(m_session.get(), nullptr);
    return s ? tvc::cipherWithKey(plain, s->remoteKey(), aad) : QByteArray();
}

Read tst_TovraCoreReplyNumbers::loginReceipt(
    const QString &member, const QJsonValue &number, bool resync)
{
    Read out;
    int status = 0;
    auto user = cfString(QStringLiteral("alice"));
    const QString login = takeText(activeSessionLoginString(
        m_session.get(), &status, user.get(), false, 0, nullptr, nullptr, nullptr));
    QJsonObject request;
    if (status != 1 || !m_api.openLogin(m_device.appId, login, &request))
        return out;
    QJsonObject receipt = tovratest::TovraApiTestServer::loginReceipt(0, 1);
    receipt.insert(member, number);
    auto reply = cfData(m_api.sealReply(m_device.appId, receipt));
    int api = -1;
    TovraLoginReceipt *r = tovraLoginProcessResult(m_session.get(), reply.get(), &api);
    out.accepted = r && api == 0;
    out.status = api;
    // The server took the proposed key already; a refused receipt leaves the client on the old
    // one, so sign in again before the next reply is sealed.
    if (!r && resync && !acceptLogin())
        out.status = -1;
    if (r) {
        CFNumberRef value = member == QLatin1String("server_time") ? r->serverTime
            : member == QLatin1String("number15")                  ? r->number15
                                                                   : r->number28;
        long long v = 0;
        if (value)
            CFNumberGetValue(value, kCFNumberLongLongType, &v);
        out.value = v;
        freeTovraLoginReceipt(r);
    }
    return out;
}

Read tst_TovraCoreReplyNumbers::read(const QString &reader, const QJsonValue &number)
{
    Read out;
    int status = 0, api = -1;
    const QString msgId(32, QLatin1Char('a'));
    if (reader.startsWith(QLatin1String("receipt "))) {
        return loginReceipt(reader.mid(8), number);
    } else if (reader == QLatin1String("profile")) {
        const QJsonObject profile { { QStringLiteral("modified"), number } };
        auto reply = cfData(
            seal({ { QStringLiteral("api"), 0 }, { QStringLiteral("profile"), profile } }));
        CF<CFDictionaryRef> map(activeSessionProcessGetUserProfileResponse(
            m_session.get(), reply.get(), nullptr, &status, &api));
        out.accepted = map && status == 1;
        if (map) {
            auto key = cfString(QStringLiteral("modified"));
            out.value = text(CFStringRef(CFDictionaryGetValue(map.get(), key.get()))).toLongLong();
        }
    } else if (reader == QLatin1String("self query last_login")) {
        const QJsonArray devices { QJsonObject {
                                       { QStringLiteral("app_id"), QStringLiteral("a1") } },
            QJsonObject { { QStringLiteral("app_id"), QStringLiteral("a2") },
                { QStringLiteral("last_login"), number } } };
        auto reply = cfData(
            seal({ { QStringLiteral("api"), 0 }, { QStringLiteral("devices"), devices } }));
        CFArrayRef list = tovraSelfQueryResult(reply.get(), &api, &status);
        out.accepted = list && status == 1;
        if (list) {
            out.value = static_cast<const TovraUserSelfDevice *>(CFArrayGetValueAtIndex(list, 1))
                            ->lastLogin;
            freeTovraUserSelfArray(list);
        }
    } else if (reader.startsWith(QLatin1String("message check "))) {
        const QString field = reader.mid(14);
        QJsonObject message { { QStringLiteral("msgid"), msgId },
            { QStringLiteral("vgroupid"), QStringLiteral("g1") },
            { QStringLiteral("type"), QStringLiteral("1") },
            { QStringLiteral("sender"), QStringLiteral("bob") }, { QStringLiteral("ts"), 1 } };
        message.insert(field, number);
        auto reply = cfData(seal({ { QStringLiteral("api"), 0 },
            { QStringLiteral("messages"), QJsonArray { message } } }));
        CFArrayRef metas = tovraMessageCheckResults(m_session.get(), reply.get(), &status, &api);
        out.accepted = metas && status == 1;
        if (metas) {
            const auto *meta
                = static_cast<const TovraInboxMetaStorage *>(CFArrayGetValueAtIndex(metas, 0));
            out.value = field == QLatin1String("ts") ? meta->timestamp : meta->readTimestamp;
            freeInboxMetaStorageArray(metas);
        }
    } else if (reader == QLatin1String("open ack cleanup")) {
        auto reply
            = cfData(seal({ { QStringLiteral("api"), 0 }, { QStringLiteral("cleanup"), number } }));
        out.value = takeNumber(tovraOpenMsgAckResult(m_session.get(), reply.get(), &api, &status));
        out.accepted = status == 1;
    } else if (reader == QLatin1String("post ts")) {
        auto reply = cfData(seal({ { QStringLiteral("api"), 0 }, { QStringLiteral("msgid"), msgId },
            { QStringLiteral("ts"), number } }));
        TovraMessagePostResponse *posted
            = tovraPostMessageResult(m_session.get(), reply.get(), &status, &api);
        out.accepted = posted && status == 1;
        if (posted) {
            out.value = posted->timestamp;
            freeMessagePostResponse(posted);
        }
    } else if (reader.startsWith(QLatin1String("backup "))) {
        QJsonObject reply { { QStringLiteral("api"), 0 } };
        if (reader == QLatin1String("backup version")) {
            reply.insert(QStringLiteral("version"), number);
        } else {
            const QJsonObject contacts { { QStringLiteral("version"), number },
                { QStringLiteral("users"), QJsonArray() } };
            const QByteArray blob
                = remoteBlob(QJsonDocument(contacts).toJson(QJsonDocument::Compact),
                    QByteArrayLiteral("tovra-contact-backup"));
            reply.insert(QStringLiteral("blob"), QString::fromLatin1(blob.toBase64()));
        }
        auto sealed = cfData(seal(reply));
        int error = -1;
        TovraContactBackup *backup
            = tovraProcessBackupResult(m_session.get(), sealed.get(), &error, &status);
        out.accepted = backup && status == 1;
        if (backup) {
            out.value = takeNumber(CFNumberRef(CFRetain(backup->version)));
            freeTovraBackup(backup);
        }
    } else if (reader.startsWith(QLatin1String("convo backup "))) {
        const QString field = reader == QLatin1String("convo backup bor")
            ? QStringLiteral("bor")
            : QStringLiteral("lifetime");
        QJsonObject entry { { QStringLiteral("type"), 0 },
            { QStringLiteral("members"),
                QJsonArray { QJsonArray { QStringLiteral("id1"), QStringLiteral("bob") } } },
            { QStringLiteral("vgroupid"), QStringLiteral("g1") },
            { QStringLiteral("lifetime"), 3600 } };
        entry.insert(field, number);
        // A good entry first: a later bad one must not leave it behind.
        const QJsonArray entries { QJsonObject { { QStringLiteral("type"), 0 },
                                       { QStringLiteral("vgroupid"), QStringLiteral("g0") } },
            entry };
        const QByteArray blob = remoteBlob(QJsonDocument(entries).toJson(QJsonDocument::Compact),
            QByteArrayLiteral("tovra-convo-backup"));
        auto sealed = cfData(seal({ { QStringLiteral("api"), 0 },
            { QStringLiteral("blob"), QString::fromLatin1(blob.toBase64()) } }));
        TovraConvoBackupDownload *download = activeSessionProcessConvoDownloadResponse(
            m_session.get(), sealed.get(), nullptr, &status);
        out.accepted = download && status == 1;
        if (download) {
            for (CFIndex i = 0; i < CFArrayGetCount(download->entries); ++i) {
                auto *e = static_cast<TovraConvoBackupInfo *>(
                    const_cast<void *>(CFArrayGetValueAtIndex(download->entries, i)));
                if (i == 1)
                    out.value = takeNumber(CFNumberRef(
                        CFRetain(field == QLatin1String("bor") ? e->burnOnRead : e->lifetime)));
                freeTovraConvoBackupInfo(e);
            }
            freeTovraConvoBackupDownload(download);
        }
    } else {
        qWarning("unknown reader %s", qPrintable(reader));
    }
    out.status = status;
    return out;
}

// A single sign-on request answers a bare status of at most two bytes; anything else is no text,
// and a text that is no number reads as "result data is not valid" (9), never as success (0).
void tst_TovraCoreReplyNumbers::shortStatusReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::newRow("success") << QByteArray("0") << QStringLiteral("0") << 0;
    QTest::newRow("two digits") << QByteArray("42") << QStringLiteral("42") << 42;
    QTest::newRow("letters") << QByteArray("ok") << QStringLiteral("ok") << 9;
    QTest::newRow("empty") << QByteArray() << QString() << 9;
    QTest::newRow("three bytes") << QByteArray("100") << QString() << 9;
}

void tst_TovraCoreReplyNumbers::shortStatusReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    QFETCH(int, code);
    CFStringRef status = stringFromResult(cfData(reply).get());
    QCOMPARE(status == nullptr, text.isEmpty());
    QCOMPARE(tovraStatusFromString(status), code);
    QCOMPARE(takeText(status), text);
}

QTEST_GUILESS_MAIN(tst_TovraCoreReplyNumbers)
#include "tst_TovraCoreReplyNumbers.moc"
