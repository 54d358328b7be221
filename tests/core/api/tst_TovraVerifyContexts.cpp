// Verification video, conversation backup, key rotation, QR code and call set-up requests against
// the loopback deployment: what goes on the wire, how replies are digested and what stays behind.

#include "ApiTestSupport.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraStatusStrings.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraKeyPair.h"
#include "core/runtime/TovraDirectories.h"
#include "support/deployment/TovraEndpointFamily.h"
#include "support/world/World.h"

#include <QJsonArray>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

namespace {

using D = tovratest::TovraLoopbackDeployment;

// The literal is split after \x18 because the f of ftyp is itself a hex digit and would otherwise
// be read into the escape. QByteArrayLiteral takes the length from the literal, so the three
// leading zero bytes stay part of the data.
const QByteArray kVideo = QByteArrayLiteral("\x00\x00\x00\x18"
                                            "ftypmp42 a short recorded video");

// The stored key pairs: identifier and dnd, by identifier.
QList<QPair<qint32, bool>> storedKeyPairs()
{
    QList<QPair<qint32, bool>> rows;
    // Held until the function returns, so the query is both run and stepped through under the
    // database mutex.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.exec(QStringLiteral("SELECT identifier, dnd FROM %1 ORDER BY identifier")
                        .arg(TovraSchema::KeyPair::table)))
        return rows;
    // Rows arrive in ascending identifier order; the rotation test relies on this when it takes
    // the first row as the first key and the last row as the highest identifier.
    while (query.next())
        rows.append({ query.value(0).toInt(), query.value(1).toBool() });
    return rows;
}

} // namespace

// The tests share one signed-in fixture for alice, which is opened before and closed after each
// test function or data row. A typical test builds a context, lets the fixture run it, then checks
// three places: the result fields of the context, the request log of the deployment, and local
// state such as the verify folder, the key table or the account. Uploads come first in the
// download tests because they set the session's verify key and hash, which the later download is
// given.
class tst_TovraVerifyContexts : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these four by name: initTestCase and cleanupTestCase run once around the whole
    // set, init and cleanup around each test function, and again for each data row.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // A slot ending in _data fills the table for the slot of the same name without the ending,
    // which then runs once per row and reads its columns with QFETCH.
    void cacheNamesStayInTheVerifyFolder_data();
    void cacheNamesStayInTheVerifyFolder();
    void ownVideoRoundTrip();
    void uploadReplacesOnlyADifferentStoredVerifyInfo_data();
    void uploadReplacesOnlyADifferentStoredVerifyInfo();
    void emptyVideoIsNotSent();
    void downloadCachesAndConverts();
    void failedConversionLeavesNoVideo_data();
    void failedConversionLeavesNoVideo();
    void conversionOutlivingItsRequestTouchesNothing();
    void downloadThatDoesNotOpenTouchesNoFile_data();
    void downloadThatDoesNotOpenTouchesNoFile();
    void downloadCheckedAgainstAnnouncedHash_data();
    void downloadCheckedAgainstAnnouncedHash();
    void keyRotationRefusesZeroKeys();
    void keyRotationWithoutClockSendsNothing();
    void keyRotationStoresKeysOnlyAfterAcceptance_data();
    void keyRotationStoresKeysOnlyAfterAcceptance();
    void qrCodeReply_data();
    void qrCodeReply();
    void initCallReply_data();
    void initCallReply();
    void convoBackupGoesOutOnlyWhenNeeded();
    void wordListLoads_data();
    void wordListLoads();
    void pushedVerifyInfoBecomesTheSessions();
    void notNowEndsByTheMembersVerification_data();
    void notNowEndsByTheMembersVerification();

private:
    // Searches the log from its end and returns the opened body of the newest request whose path
    // ends with the given text. The result is an empty object when there is no such request or it
    // cannot be opened.
    QJsonObject lastRequest(const QByteArray &path, D::Request *raw = nullptr);
    // Counts over the whole request log, so a test proving that nothing was sent usually takes the
    // count before its run and compares afterwards.
    int requestsTo(const QByteArray &path) const;
    // A folder on PATH holding an "ffmpeg" script with this body (the folder alone on PATH when
    // body is empty: no converter at all).
    void installConverter(const QByteArray &body);
    QString cacheFile(const QString &userId, const char *suffix) const;

    // Declared before m_keys and therefore destroyed after it, so the deployment that the endpoint
    // family was made for outlives that family.
    tovratest::World m_fixture;
    QTemporaryDir m_bin;
    // PATH as it was before any test changed it, put back after each test.
    QByteArray m_path;
    // Filled only by the refused key rotation, which has to install the normal endpoints again. It
    // is a member so that they stay in place for the tests that follow.
    std::unique_ptr<tovratest::TovraEndpointFamily> m_keys;
};

void tst_TovraVerifyContexts::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({ QStringLiteral("bob") }));
    QVERIFY(m_bin.isValid());
    m_path = qgetenv("PATH");
}

void tst_TovraVerifyContexts::init()
{
    QVERIFY(m_fixture.open());
    // A fixed time makes runs repeatable and gives key rotation the clock it needs; the test
    // without a clock replaces this handler.
    TovraTestHosts::shared().model.on_appClockNow = [] { return qint64(1700000000); };
    // Several tests check that this folder holds no files at all, so leftovers of an earlier test
    // must go. Removing it deletes the folder itself, hence the mkpath that follows.
    runtimeVerifyDir().removeRecursively();
    runtimeVerifyDir().mkpath(QStringLiteral("."));
}

void tst_TovraVerifyContexts::cleanup()
{
    // Cleanup also runs after a failed check has left the test early, so the shared state is
    // restored here and not at the end of each test.
    qputenv("PATH", m_path);
    // An empty override brings back the normal reply of that operation.
    for (const QString &op :
        { QStringLiteral("header"), QStringLiteral("initCall"), QStringLiteral("contactScan") })
        m_fixture.deployment->accounts().setReplyOverride(op, {});
    TovraTestHosts::shared().model.on_appClockNow = nullptr;
    // The flag is static and would otherwise carry over into the next test.
    TovraCore::TovraConvo::convoBackupNeeded = false;
    m_fixture.close();
}

void tst_TovraVerifyContexts::cleanupTestCase()
{
    qputenv("PATH", m_path);
}

QJsonObject tst_TovraVerifyContexts::lastRequest(const QByteArray &path, D::Request *raw)
{
    const auto requests = m_fixture.deployment->requests();
    // Backwards, because the same path may have been requested several times and the latest one is
    // wanted.
    for (int i = requests.size() - 1; i >= 0; --i) {
        if (!requests.at(i).path.endsWith(path))
            continue;
        // Copied before the body is opened, so the caller can look at the parts even if opening
        // fails. When no request matches, raw is left as it was.
        if (raw)
            *raw = requests.at(i);
        D::SessionRequest opened;
        return m_fixture.deployment->openSessionRequest(requests.at(i), &opened) ? opened.body
                                                                                 : QJsonObject();
    }
    return {};
}

int tst_TovraVerifyContexts::requestsTo(const QByteArray &path) const
{
    int n = 0;
    for (const D::Request &request : m_fixture.deployment->requests())
        n += request.path.endsWith(path) ? 1 : 0;
    return n;
}

void tst_TovraVerifyContexts::installConverter(const QByteArray &body)
{
    const QString script = m_bin.filePath(QStringLiteral("ffmpeg"));
    // Removed first in every case: for an empty body this is what guarantees that no converter is
    // found, whatever an earlier test installed.
    QFile::remove(script);
    if (!body.isEmpty()) {
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        file.close();
        // Without the execute permission the script could not be started as a program.
        QVERIFY(file.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    qputenv("PATH", m_bin.path().toLocal8Bit() + (body.isEmpty() ? "" : ":/bin:/usr/bin"));
}

QString tst_TovraVerifyContexts::cacheFile(const QString &userId, const char *suffix) const
{
    return runtimeVerifyDir().absoluteFilePath(
        TovraVerificationVideo::cacheBaseName(userId) + QLatin1String(suffix));
}

// Ids that would leave the folder, hide the file or cut its name short if they were used as a file
// name unchanged.
void tst_TovraVerifyContexts::cacheNamesStayInTheVerifyFolder_data()
{
    QTest::addColumn<QString>("userId");
    QTest::newRow("plain") << QStringLiteral("bob");
    QTest::newRow("parent folders") << QStringLiteral("../../etc/passwd");
    QTest::newRow("absolute") << QStringLiteral("/tmp/x");
    QTest::newRow("leading dot") << QStringLiteral(".hidden");
    QTest::newRow("backslash") << QStringLiteral("..\\..\\x");
    // The explicit length of 8 counts b, o, b, the zero character and .mp4; without it the
    // conversion would stop at the zero and give plain bob.
    QTest::newRow("nul") << QString::fromUtf8("bob\0.mp4", 8);
}

void tst_TovraVerifyContexts::cacheNamesStayInTheVerifyFolder()
{
    QFETCH(QString, userId);
    const QString path = TovraVerificationVideo::verificationVideoPath(userId);
    // The parent folder is compared after the path has been taken apart, so an id such as
    // ../../etc/passwd fails here if any of its separators reach the path.
    QCOMPARE(QFileInfo(path).absolutePath(), runtimeVerifyDir().absolutePath());
    // The pattern is anchored at both ends: exactly 64 lower-case hex digits and the extension,
    // with no room for a piece of the id.
    QVERIFY(QFileInfo(path).fileName().contains(
        QRegularExpression(QStringLiteral("^[0-9a-f]{64}\\.wmv$"))));
    // Names are case-insensitive like the ids themselves.
    QCOMPARE(TovraVerificationVideo::verificationVideoPath(userId.toUpper()), path);
    // An empty id has no cache file, and its path is empty rather than a name made from nothing.
    QVERIFY(TovraVerificationVideo::verificationVideoPath(QString()).isEmpty());
}

// Uploads a video and fetches it back with the key the upload left in the session, without
// conversion.
void tst_TovraVerifyContexts::ownVideoRoundTrip()
{
    TovraVerificationDataSetContext upload(kVideo);
    QVERIFY(m_fixture.run(&upload));
    QVERIFY(upload.succeeded());
    D::Request raw;
    const QJsonObject sent = lastRequest("/setVerificationData.php", &raw);
    // The order matters to the check below, which takes the part at index 2 as the blob.
    QCOMPARE(raw.partNames(), (QList<QByteArray> { "json_secure", "json_id", "blob" }));
    QCOMPARE(sent.value(QStringLiteral("op")).toString(), QStringLiteral("setVerificationData"));
    QVERIFY(!raw.parts.at(2).body.contains("short recorded video")); // encrypted on the wire
    QVERIFY(!m_fixture.deployment->accounts().verifyInfoText(QStringLiteral("alice")).isEmpty());

    // The upload has put its new key into the session; a download must be given that key to open
    // the video.
    const QByteArray key = tovraContextVerifyDataKey();
    QCOMPARE(key.size(), 32);
    // With false as the last argument the video is returned in the context's video field and no
    // file is written.
    TovraVerificationDataGetContext download(m_fixture.alice.userName, key, false);
    QVERIFY(m_fixture.run(&download));
    QVERIFY(download.succeeded());
    QCOMPARE(download.video, kVideo);
    QCOMPARE(download.version, 2);
    QCOMPARE(lastRequest("/getVerificationData.php").value(QStringLiteral("user")).toString(),
        QStringLiteral("alice"));
    QVERIFY(!QFile::exists(cacheFile(QStringLiteral("alice"), ".mp4"))); // bytes kept in memory
}

void tst_TovraVerifyContexts::uploadReplacesOnlyADifferentStoredVerifyInfo_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("none stored stays empty") << QByteArray() << false;
    QTest::newRow("other info replaced") << QByteArrayLiteral("older info") << true;
}

// A successful upload changes the account's stored verify info only if there was one before. With
// older info stored, the field must end up different and not empty; with nothing stored it must
// still be empty.
void tst_TovraVerifyContexts::uploadReplacesOnlyADifferentStoredVerifyInfo()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, replaced);
    TovraCore::TovraAccount *account = m_fixture.session->account();
    // Set directly on the signed-in account, so the upload meets the chosen starting state and not
    // what sign-in left there.
    account->verifyInfo = stored;
    TovraVerificationDataSetContext upload(kVideo);
    QVERIFY(m_fixture.run(&upload));
    QVERIFY(upload.succeeded());
    if (replaced) {
        QVERIFY(account->verifyInfo != stored);
        QVERIFY(!account->verifyInfo.isEmpty());
    } else {
        QCOMPARE(account->verifyInfo, stored);
    }
}

void tst_TovraVerifyContexts::emptyVideoIsNotSent()
{
    const int before = requestsTo("/setVerificationData.php");
    // Braces are needed: with parentheses this line would declare a function taking a function
    // that returns a QByteArray.
    TovraVerificationDataSetContext upload { QByteArray() };
    // The run itself completes; the refusal shows only in apiStatus and in the unchanged request
    // count.
    QVERIFY(m_fixture.run(&upload));
    QCOMPARE(upload.apiStatus, -100);
    QCOMPARE(requestsTo("/setVerificationData.php"), before);
}

// The context calls the converter with -y, -i, the input and the output, so the script sees the
// input as $3 and the output as $4. It exits with 4 on other arguments and with 3 if the output
// already exists. The second round therefore succeeds only if the old .wmv was removed before the
// converter started.
void tst_TovraVerifyContexts::downloadCachesAndConverts()
{
    // The stand-in converter refuses to run over an old output, so a left-over ".wmv" shows.
    installConverter("[ \"$1\" = -y ] && [ \"$2\" = -i ] || exit 4\n[ -e \"$4\" ] && exit 3\n"
                     "cp \"$3\" \"$4\"\n");
    TovraVerificationDataSetContext upload(kVideo);
    QVERIFY(m_fixture.run(&upload));
    // Not const, because the upload at the end of a round brings a new key and the next round must
    // use that one.
    QByteArray key = tovraContextVerifyDataKey();

    for (int round = 0; round < 2; ++round) {
        TovraVerificationDataGetContext download(QStringLiteral("alice"), key, true);
        QVERIFY(m_fixture.run(&download));
        QVERIFY2(download.succeeded(), qPrintable(download.errorText));
        // When converting, the video goes to the cache files and the field in memory stays empty.
        QVERIFY(download.video.isEmpty());
        // The word list the phrase is read from, as the server names it.
        QCOMPARE(download.version, 2);
        // The version must also be readable later from the user id alone, without the context that
        // fetched it.
        QCOMPARE(TovraVerificationVideo::cachedVerificationVersion(QStringLiteral("alice")),
            download.version);
        QFile mp4(cacheFile(QStringLiteral("alice"), ".mp4"));
        QVERIFY(mp4.open(QIODevice::ReadOnly));
        QCOMPARE(mp4.readAll(), kVideo);
        QFile wmv(TovraVerificationVideo::verificationVideoPath(QStringLiteral("alice")));
        QVERIFY(wmv.open(QIODevice::ReadOnly));
        QCOMPARE(wmv.readAll(), kVideo);
        // A newer upload: the second download replaces the cache.
        TovraVerificationDataSetContext again(kVideo);
        QVERIFY(m_fixture.run(&again));
        key = tovraContextVerifyDataKey(); // every upload has a key of its own
    }
    // No file carries the user id in its name.
    for (const QString &name : runtimeVerifyDir().entryList(QDir::Files))
        QVERIFY2(!name.contains(QStringLiteral("alice")), qPrintable(name));
}

void tst_TovraVerifyContexts::failedConversionLeavesNoVideo_data()
{
    QTest::addColumn<QByteArray>("converter");
    // The script leaves a partial output before failing, so this row shows that the output is
    // removed and not merely missing.
    QTest::newRow("converter fails") << QByteArray("echo partial > \"$4\"\nexit 1\n");
    // An empty body leaves no ffmpeg on PATH, so the conversion cannot even start; the error text
    // is the same.
    QTest::newRow("no converter") << QByteArray();
}

void tst_TovraVerifyContexts::failedConversionLeavesNoVideo()
{
    QFETCH(QByteArray, converter);
    TovraVerificationDataSetContext upload(kVideo);
    QVERIFY(m_fixture.run(&upload));
    const QByteArray key = tovraContextVerifyDataKey();
    installConverter(converter);
    TovraVerificationDataGetContext download(QStringLiteral("alice"), key, true);
    QVERIFY(m_fixture.run(&download));
    QVERIFY(!download.succeeded());
    QCOMPARE(download.errorText, QStringLiteral("Unable to convert the verification video."));
    QVERIFY(!QFile::exists(TovraVerificationVideo::verificationVideoPath(QStringLiteral("alice"))));
    QVERIFY(QFile::exists(cacheFile(QStringLiteral("alice"), ".mp4"))); // the download stays
}

void tst_TovraVerifyContexts::conversionOutlivingItsRequestTouchesNothing()
{
    // The owner lets the download go (a sign-out, a closed view) while the converter still runs:
    // the converter's end must not reach the context any more (a use after free under the
    // sanitizers otherwise). The stand-in fails, so its end removes the output it wrote.
    const QString started = m_bin.filePath(QStringLiteral("started"));
    // The script loops until this file exists, which lets the test decide when the converter ends.
    const QString gate = m_bin.filePath(QStringLiteral("gate"));
    // The partial output is written before the started file is touched. Once the test sees the
    // started file, the .wmv is therefore known to exist.
    installConverter("echo partial > \"$4\"\ntouch '" + started.toLocal8Bit() + "'\nwhile [ ! -e '"
        + gate.toLocal8Bit() + "' ]; do sleep 0.02; done\nexit 1\n");
    TovraVerificationDataSetContext upload(kVideo);
    QVERIFY(m_fixture.run(&upload));
    auto *download = new TovraVerificationDataGetContext(
        QStringLiteral("alice"), tovraContextVerifyDataKey(), true);
    // The false leaves ownership with the test, which deletes the context itself while the
    // conversion is under way.
    QVERIFY(m_fixture.service->postRequest(download, false, 0));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 15000);
    flushWorker(*m_fixture.service);
    // Proves that the delete below happens in the middle of the request and not after its end.
    QVERIFY(!download->isFinished());
    delete download;

    const QString wmv = TovraVerificationVideo::verificationVideoPath(QStringLiteral("alice"));
    // The script is still waiting at the gate, so the partial output must be there; otherwise its
    // removal below would prove nothing.
    QVERIFY(QFile::exists(wmv));
    QFile open(gate);
    QVERIFY(open.open(QIODevice::WriteOnly));
    open.close();
    // The file disappears only after the script has exited with 1, so the clean-up of a failed
    // conversion works without the deleted context.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(wmv), 15000);
    flushWorker(*m_fixture.service);
    QFile::remove(started);
    QFile::remove(gate);
}

void tst_TovraVerifyContexts::downloadThatDoesNotOpenTouchesNoFile_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("wrongKey");
    // Bob has uploaded nothing; the upload in the test is alice's.
    QTest::newRow("user without a video") << QStringLiteral("bob") << false;
    QTest::newRow("wrong key") << QStringLiteral("alice") << true;
}

void tst_TovraVerifyContexts::downloadThatDoesNotOpenTouchesNoFile()
{
    QFETCH(QString, user);
    QFETCH(bool, wrongKey);
    TovraVerificationDataSetContext upload(kVideo);
    QVERIFY(m_fixture.run(&upload));
    // The wrong key has the proper length of 32 bytes, so the failure comes from opening the data
    // and not from the key's size.
    const QByteArray key = wrongKey ? QByteArray(32, 'k') : tovraContextVerifyDataKey();
    TovraVerificationDataGetContext download(user, key, true);
    QVERIFY(m_fixture.run(&download));
    QVERIFY(!download.succeeded());
    QVERIFY(download.status != TOVRA_STATUS_OK);
    QCOMPARE(download.errorText, TovraStatusStrings::statusText(download.status));
    // Conversion was asked for, yet not even the .mp4 may appear: data that does not open must not
    // reach the cache. The folder was emptied in init, so any file would come from this download.
    QVERIFY(runtimeVerifyDir().entryList(QDir::Files).isEmpty());
}

void tst_TovraVerifyContexts::downloadCheckedAgainstAnnouncedHash_data()
{
    // The real hash is known only after the upload inside the test, so the rows carry placeholder
    // words that are replaced there.
    QTest::addColumn<QString>("announced"); // "own": the hash of the verify info
    QTest::addColumn<bool>("accepted");
    QTest::newRow("no hash announced") << QString() << true;
    QTest::newRow("the uploaded video's hash") << QStringLiteral("own") << true;
    // The comparison must ignore case.
    QTest::newRow("the same hash in capitals") << QStringLiteral("OWN") << true;
    QTest::newRow("another video's hash") << QString(64, QLatin1Char('0')) << false;
}

void tst_TovraVerifyContexts::downloadCheckedAgainstAnnouncedHash()
{
    QFETCH(QString, announced);
    QFETCH(bool, accepted);
    installConverter("cp \"$3\" \"$4\"\n");
    TovraVerificationDataSetContext upload(kVideo);
    QVERIFY(m_fixture.run(&upload));
    const QString own = tovraContextVerifyDataHash();
    QCOMPARE(own.size(), 64);
    TovraVerificationDataGetContext download(
        QStringLiteral("alice"), tovraContextVerifyDataKey(), true);
    download.expectedHash = announced == QLatin1String("own") ? own
        : announced == QLatin1String("OWN")                   ? own.toUpper()
                                                              : announced;
    QVERIFY(m_fixture.run(&download));
    QCOMPARE(download.succeeded(), accepted);
    // The hash is computed from the received video even when the download is refused, so the
    // caller can see what came.
    QCOMPARE(download.dataHash, own); // what came is what was uploaded
    // A video that is not the announced one is neither cached nor converted.
    QCOMPARE(QFile::exists(TovraVerificationVideo::verificationVideoPath(QStringLiteral("alice"))),
        accepted);
    // Checks the .mp4 as well as the .wmv: the folder is empty exactly when the video was refused.
    QCOMPARE(runtimeVerifyDir().entryList(QDir::Files).isEmpty(), !accepted);
}

void tst_TovraVerifyContexts::keyRotationRefusesZeroKeys()
{
    const int before = requestsTo("/rotateKey.php");
    TovraRotateKeyContext rotate(0, false);
    QVERIFY(m_fixture.run(&rotate));
    // Zero keys end with -1 and a missing clock with -2, so the two local refusals can be told
    // apart.
    QCOMPARE(rotate.status, -1);
    QCOMPARE(rotate.errorText, QStringLiteral("ZERO keys to upload"));
    QCOMPARE(requestsTo("/rotateKey.php"), before);
}

void tst_TovraVerifyContexts::keyRotationWithoutClockSendsNothing()
{
    // A negative time stands for no known time; the rotation must then stop before anything is
    // sent or stored.
    TovraTestHosts::shared().model.on_appClockNow = [] { return qint64(-1); };
    const int before = requestsTo("/rotateKey.php");
    TovraRotateKeyContext rotate(3, false);
    QVERIFY(m_fixture.run(&rotate));
    QCOMPARE(rotate.status, -2);
    QCOMPARE(requestsTo("/rotateKey.php"), before);
    QVERIFY(storedKeyPairs().isEmpty());
}

void tst_TovraVerifyContexts::keyRotationStoresKeysOnlyAfterAcceptance_data()
{
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("refused");
    QTest::newRow("accepted") << false << false;
    QTest::newRow("accepted with fallback") << true << false;
    QTest::newRow("refused") << false << true;
}

void tst_TovraVerifyContexts::keyRotationStoresKeysOnlyAfterAcceptance()
{
    QFETCH(bool, fallback);
    QFETCH(bool, refused);
    TovraCore::TovraAccount *account = m_fixture.session->account();
    // Baseline for both outcomes: a refused rotation must leave this value alone, an accepted one
    // must number its keys above it.
    const qint64 lastApid = account->lastAPID;
    if (refused)
        m_fixture.deployment->addEndpoint(
            "/rotateKey.php", [](const D::Request &) { return D::refusal(); });
    TovraRotateKeyContext rotate(3, fallback);
    QVERIFY(m_fixture.run(&rotate));
    if (refused) {
        // Done before the checks, because a failing check returns at once and would leave the
        // refusing endpoint to later tests.
        m_keys = tovratest::makeKeysFamily(*m_fixture.deployment); // the normal endpoint again
        QVERIFY(!rotate.succeeded());
        QVERIFY(!rotate.errorText.isEmpty());
        QVERIFY(storedKeyPairs().isEmpty());
        QCOMPARE(account->lastAPID, lastApid);
        return;
    }
    QVERIFY(rotate.succeeded());
    QVERIFY(rotate.errorText.isEmpty());
    const auto rows = storedKeyPairs();
    // Expects the three new keys alone, so the table has to start out empty for each row of this
    // test.
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < rows.size(); ++i) {
        QVERIFY(rows.at(i).first > lastApid);
        // For three keys in fallback mode the dnd column reads true, false, false in identifier
        // order; without fallback all three are false.
        QCOMPARE(rows.at(i).second, fallback && i == 0); // only the first, only in fallback mode
    }
    // The account's counter has reached the highest stored identifier, so a next rotation that
    // numbers above it does not reuse one.
    QVERIFY(account->lastAPID >= rows.last().first);
}

void tst_TovraVerifyContexts::qrCodeReply_data()
{
    QTest::addColumn<QJsonObject>("override");
    QTest::addColumn<int>("apiStatus");
    QTest::addColumn<bool>("hasCode");
    QTest::newRow("code") << QJsonObject() << 0 << true;
    QTest::newRow("refused") << QJsonObject { { QStringLiteral("api"), 5 } } << 5 << false;
}

void tst_TovraVerifyContexts::qrCodeReply()
{
    QFETCH(QJsonObject, override);
    QFETCH(int, apiStatus);
    QFETCH(bool, hasCode);
    m_fixture.deployment->accounts().setReplyOverride(QStringLiteral("header"), override);
    TovraGetQRCode qr;
    QVERIFY(m_fixture.run(&qr));
    QCOMPARE(qr.apiStatus, apiStatus);
    // The status is 1 in both rows, since the exchange itself worked; a refusal shows in
    // apiStatus, which is why succeeded has to look beyond status.
    QCOMPARE(qr.status, 1);
    QCOMPARE(qr.succeeded(), hasCode);
    QCOMPARE(qr.qrCode,
        hasCode ? tovratest::TovraTestServer::qrCodeText(QStringLiteral("alice")) : QString());
    QCOMPARE(qr.errorText, hasCode ? QString() : TovraAPICodeStrings::codeText(apiStatus));
    D::Request raw;
    // Called only to fill raw; the opened body is not needed here.
    lastRequest("/getQRCode.php", &raw);
    QCOMPARE(raw.partNames(), (QList<QByteArray> { "json_secure", "json_id" }));
}

void tst_TovraVerifyContexts::initCallReply_data()
{
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QJsonObject>("override");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errorText");
    QTest::newRow("meeting") << QStringList { QStringLiteral("bob") } << QJsonObject() << 1
                             << QString();
    // The override carries an api code of 0 but no call data, so a reply without an error code
    // still has to end as a failure.
    QTest::newRow("no call data") << QStringList { QStringLiteral("bob") }
                                  << QJsonObject { { QStringLiteral("api"), 0 } } << -1
                                  << QStringLiteral("No calling information returned in response.");
    // A refused set-up brings no call data either.
    QTest::newRow("unknown user") << QStringList { QStringLiteral("nobody") } << QJsonObject() << -1
                                  << QStringLiteral("No calling information returned in response.");
}

void tst_TovraVerifyContexts::initCallReply()
{
    QFETCH(QStringList, users);
    QFETCH(QJsonObject, override);
    QFETCH(int, status);
    QFETCH(QString, errorText);
    m_fixture.deployment->accounts().setReplyOverride(QStringLiteral("initCall"), override);
    TovraInitCallContext call(nullptr, users);
    QVERIFY(m_fixture.run(&call));
    QCOMPARE(call.status, status);
    QCOMPARE(call.errorText, errorText);
    // The invited users must go out as a JSON array in the order given.
    QCOMPARE(lastRequest("/initCall.php").value(QStringLiteral("users")).toArray(),
        QJsonArray::fromStringList(users));
    if (status == 1) {
        QCOMPARE(call.eventId.size(), 32);
        // The deployment admits the event at its relay and names the relay as the room.
        QCOMPARE(call.roomUri, m_fixture.deployment->relayAddress());
    } else {
        QVERIFY(call.eventId.isEmpty());
    }
}

void tst_TovraVerifyContexts::convoBackupGoesOutOnlyWhenNeeded()
{
    // Sign-in holds conversation backups back until released.
    TovraCore::TovraConvo::convoBackupNeeded = true;
    TovraConvoBackupContext held;
    // A backup is needed here but still held back, so this run must send nothing.
    QVERIFY(m_fixture.run(&held));
    QVERIFY(m_fixture.service->setConvoBackupHold(false));
    // With the hold gone, the cleared flag is now the only reason for the next run to send
    // nothing. The single count below covers both runs.
    TovraCore::TovraConvo::convoBackupNeeded = false;
    TovraConvoBackupContext idle;
    QVERIFY(m_fixture.run(&idle));
    QCOMPARE(requestsTo("/setGroupBackup.php"), 0);

    TovraCore::TovraConvo::convoBackupNeeded = true;
    TovraConvoBackupContext backup;
    QVERIFY(m_fixture.run(&backup));
    QVERIFY2(backup.succeeded(), qPrintable(backup.errorText));
    QCOMPARE(requestsTo("/setGroupBackup.php"), 1);
    // The accepted backup clears the flag itself, so the same state is not sent again.
    QVERIFY(!TovraCore::TovraConvo::convoBackupNeeded);
    D::Request raw;
    lastRequest("/setGroupBackup.php", &raw);
    QCOMPARE(raw.partNames(), (QList<QByteArray> { "json_secure", "json_id", "blob" }));

    // Runs after the backup so that the deployment has something to hand back.
    TovraConvoRestoreContext restore;
    QVERIFY(m_fixture.run(&restore));
    QVERIFY2(restore.succeeded(), qPrintable(restore.errorText));
    QCOMPARE(lastRequest("/getGroupBackup.php").value(QStringLiteral("op")).toString(),
        QStringLiteral("getGroupBackup"));
}

void tst_TovraVerifyContexts::notNowEndsByTheMembersVerification_data()
{
    QTest::addColumn<bool>("withConversation");
    QTest::addColumn<qint32>("verified");
    QTest::addColumn<int>("finalState");
    // A value of -1 in Verified means not known; only this row expects the room keys to be
    // updated.
    QTest::newRow("member's verification unknown") << true << qint32(-1) << 2;
    QTest::newRow("member verified") << true << qint32(2) << 3;
    QTest::newRow("no conversation") << false << qint32(-1) << 3;
}

void tst_TovraVerifyContexts::notNowEndsByTheMembersVerification()
{
    QFETCH(bool, withConversation);
    QFETCH(qint32, verified);
    QFETCH(int, finalState);
    TovraCore::TovraConvo *convo = nullptr;
    TovraCore::TovraUser *member = nullptr;
    if (withConversation) {
        TovraCore::TovraUser *bob = m_fixture.knownUser(QStringLiteral("bob"));
        QVERIFY(bob);
        convo = new TovraCore::TovraConvo(TovraCore::TovraConvo::computeVGroupID({ bob }, 0),
            QString(), { bob }, 3600, TovraCore::TovraConvo::OneToOne, true, 0);
        // Taken from the conversation and not from bob above, so that Verified is set on the
        // object the conversation holds.
        member = convo->getMemberUsers().value(0);
        QVERIFY(member);
        member->Verified = verified;
    }
    TovraNotNowVerificationContext context(convo);
    QCOMPARE(context.conversation(), convo); // looked up again by their ids
    QCOMPARE(context.member() != nullptr, withConversation);
    if (member)
        QCOMPARE(context.member()->userIdHash(), member->userIdHash());
    QCOMPARE(context.memberVerifiedUnknown, withConversation && verified == -1);
    // The members are validated first, then the key verification manager is asked for the answer;
    // without one the context waits.
    TovraTestApiHost &api = TovraTestHosts::shared().api;
    QList<TovraNotNowVerificationContext *> asked;
    QStringList updated;
    // Returning false tells the context that no answer is available yet, which keeps it waiting
    // until the test delivers one.
    api.on_postponeVerification = [&asked](TovraNotNowVerificationContext *c) {
        asked.append(c);
        return false;
    };
    api.on_updateRoomSigningKeys = [&updated](const QString &hash) { updated.append(hash); };
    const int validations = requestsTo("/getUserInfo.php");
    // Attached before the request is posted, so no completion can be missed.
    QSignalSpy completed(&context, &TovraNotNowVerificationContext::signalRequestCompleted);
    m_fixture.service->postRequest(&context, false, 0);
    QTRY_COMPARE(context.state, int(TovraNotNowVerificationContext::USER_DIRECTORY_LOAD));
    QTRY_COMPARE(asked.size(), 1);
    QCOMPARE(asked.first(), &context);
    // The member check costs one user info request; without a conversation there is nobody to
    // validate and none is sent.
    QCOMPARE(requestsTo("/getUserInfo.php"), validations + (withConversation ? 1 : 0));
    QCOMPARE(completed.size(), 0);
    // The manager's answer ends it; a member whose verification was unknown has the rooms brought
    // up to their key.
    context.slotVerificationResponse();
    // Both handlers hold references to lists local to this test, so they are removed before the
    // final checks, which may return early.
    api.on_postponeVerification = nullptr;
    api.on_updateRoomSigningKeys = nullptr;
    QCOMPARE(context.state, finalState);
    QCOMPARE(completed.size(), 1);
    QVERIFY(context.succeeded());
    // Without a conversation member is null, so its hash may be read only in the branch that
    // follows a member check.
    QCOMPARE(updated,
        finalState == TovraNotNowVerificationContext::FinishAfterMemberCheck
            ? QStringList { member->userIdHash() }
            : QStringList());
}

void tst_TovraVerifyContexts::wordListLoads_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("full list") << 16384 << true;
    QTest::newRow("short list") << 100 << false;
    // A negative count means that the file is not written at all, which differs from writing an
    // empty one.
    QTest::newRow("no file") << -1 << false;
}

void tst_TovraVerifyContexts::wordListLoads()
{
    QFETCH(int, lines);
    QFETCH(bool, loaded);
    const QString path = m_bin.filePath(QStringLiteral("words.txt"));
    QFile::remove(path);
    if (lines >= 0) {
        // Scoped to this block so that the file is flushed and closed before the list is loaded
        // from it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Lines end in carriage return and line feed, which lets the check below show that the
        // return does not stay on the words.
        for (int i = 0; i < lines; ++i)
            file.write("word" + QByteArray::number(i) + "\r\n");
    }
    QCOMPARE(tovraLoadWordList(path), loaded);
    if (!loaded)
        return;
    const QStringList words = tovraWordsFromData(QByteArrayLiteral("a signing key hash"));
    QCOMPARE(words.size(), 9);
    for (const QString &word : words)
        QVERIFY(word.startsWith(QStringLiteral("word")) && !word.endsWith(QLatin1Char('\r')));
    // The same data must give the same words each time, since two people compare them by reading
    // them out.
    QCOMPARE(tovraWordsFromData(QByteArrayLiteral("a signing key hash")), words);
    QVERIFY(tovraWordsFromData(QByteArray()).isEmpty());
}

// An upload installs its key and hash in the session directly, while other devices learn them from
// the text the server holds. Installing that text must give exactly the same pair, and committing
// must return the same info.
void tst_TovraVerifyContexts::pushedVerifyInfoBecomesTheSessions()
{
    TovraVerificationDataSetContext upload(kVideo);
    QVERIFY(m_fixture.run(&upload));
    const QByteArray key = tovraContextVerifyDataKey();
    const QString hash = tovraContextVerifyDataHash();
    QVERIFY(!hash.isEmpty());
    // What the server pushes to the account's devices installs the same key and hash.
    const QByteArray info = tovraSetVerifyInfo(
        m_fixture.deployment->accounts().verifyInfoText(QStringLiteral("alice")));
    QVERIFY(!info.isEmpty());
    QCOMPARE(tovraContextVerifyDataKey(), key);
    QCOMPARE(tovraContextVerifyDataHash(), hash);
    QCOMPARE(tovraCommitDefaultVerifyInfo(), info);
    // Text that does not open for this account changes nothing.
    tovraSetVerifyInfo(QStringLiteral("bm90IGFuIGluZm8="));
    QCOMPARE(tovraContextVerifyDataKey(), key);
}

// The class with Q_OBJECT is declared in this source file and not in a header, so the generated
// moc code has to be included below it.
QTEST_MAIN(tst_TovraVerifyContexts)
#include "tst_TovraVerifyContexts.moc"
