// File messages end to end on the loopback deployment: Alice encrypts a 5 MB file and an image,
// the file-transfer service uploads them to the deployment's object store and sends each file
// message through the send worker; Bob receives the messages, downloads the objects and decrypts
// them. The store refuses a changed object's contents at decryption, and refuses expired or wrongly
// signed requests itself; the client reports each.

#include "core/api/TovraDownloadJobContext.h"
#include "core/api/TovraMsgCheckContext.h"
#include "core/api/TovraMsgDownloadContext.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/TovraInbox.h"
#include "core/transport/TransportTestSupport.h"
#include "transfer/TovraAttachmentCrypto.h"
#include "transfer/TovraFileTransferService.h"

#include <QCryptographicHash>
#include <QImage>
#include <QRandomGenerator>
#include <QUuid>
#include <QtTest>

#include <memory>
#include <vector>

using namespace TransportTest;
using TovraCore::FileInfo;
using TovraCore::TovraInbox;
using tovratest::World;

namespace {

// Feeds the open file to the hash as a stream, so the 5 MB file is not loaded whole. A file that
// can't be opened or read gives an empty array.
QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

// One statusChanged report for a single guid. While bytes move, progress is a fraction that ends
// at 1.0 for an upload; a refused download reports -1.
struct Status
{
    QString status;
    float progress;
};

} // namespace

// The test functions depend on their declared order and on shared state. fileAndImageReachBob()
// leaves Bob signed in and records the guid and key of his file; the two later tests download that
// same object, so neither works if run alone.
class tst_TovraFileRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void fileAndImageReachBob();
    void changedObjectIsRefused();
    void storeRefusesExpiredAndWronglySignedRequests_data();
    void storeRefusesExpiredAndWronglySignedRequests();

private:
    // Makes the runtime act as another device, closing the current database first. It does not
    // sign in the file-transfer service; the caller does that with signInFiles().
    bool become(const QString &appId);
    // Every message waiting for the signed-in device, downloaded and decoded.
    // Signs the file-transfer service in (after signing it out) with the store's credentials.
    bool signInFiles(const QString &secret = QString());
    // Encrypts plainPath into the attachments folder under a fresh guid and key.
    FileInfo encrypted(const QString &plainPath, const QString &name, const QString &mime);
    // The statuses reported for guid until one of the final texts.
    QVector<Status> statusesUntil(QSignalSpy &spy, const QString &guid, const QStringList &finals);
    QString scratch(const QString &name) const { return m_files.filePath(name); }

    World m_world;
    // Bob's device, filled in by addDevice(). Its appId names both the queue where his messages
    // wait and the identity become() switches to.
    DeviceAccount m_b1;
    // Holds plaintexts and download targets. Cipher files live elsewhere, in the runtime's
    // attachments folder.
    QTemporaryDir m_files;
    // Taken from the received message for the 5 MB file, not from Alice's copy. It stays empty
    // until that message has been read.
    QString m_bobFileGuid;
    QByteArray m_bobFileKey;
};

void tst_TovraFileRoad::initTestCase()
{
    QVERIFY(m_files.isValid());
    QVERIFY(
        m_world.setUpRuntime(QStringLiteral("tst_TovraFileRoad"), [this](TovraTestRuntimeHost &rt) {
            rt.on_createMessageService = [this] { return new SendWorkerMessageApi(m_world); };
            rt.on_createFileTransferService = nullptr; // the program's own
        }));
    // signInFiles() connects a signal spy to this service, so it has to exist before the first
    // sign-in.
    QVERIFY(runtimeFileTransferService());
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &m_b1));
    QVERIFY(m_world.login());
    QVERIFY(signInFiles());
}

void tst_TovraFileRoad::cleanupTestCase()
{
    m_world.tearDown();
}

// Logs out first if needed, then logs in, waiting up to five seconds for each state change. An
// empty secret selects the store's real one. A wrong secret still reaches ServiceLoggedIn, which
// the last test relies on: the refusal comes later, from the store, for each request.
bool tst_TovraFileRoad::signInFiles(const QString &secret)
{
    TovraFileTransferService *service = runtimeFileTransferService();
    // The wait() calls below return only for a signal that arrives after they start, so they count
    // on the state change being delivered through the event loop.
    QSignalSpy state(service, &TovraFileTransferService::signalState);
    if (service->serviceState() == ServiceLoggedIn) {
        if (!runtimeFileTransferLogout() || !state.wait(5000)
            || state.last().at(0).value<TovraServiceState>() != ServiceLoggedOut)
            return false;
        // Drops the logout entry, so what the spy holds from here on belongs to the login.
        state.clear();
    }
    const auto &store = m_world.deployment->storage();
    if (!runtimeFileTransferLogin(store.bucket(), store.accessKeyId(),
            secret.isEmpty() ? store.secret() : secret, store.url()))
        return false;
    return state.wait(5000) && state.last().at(0).value<TovraServiceState>() == ServiceLoggedIn;
}

bool tst_TovraFileRoad::become(const QString &appId)
{
    // The old database is closed before the identity changes. The steps after it run in order and
    // stop at the first failure, so a false result can leave the new device only partly set up.
    TovraDBAdapter::closeDatabase();
    return m_world.signInAgain(appId) && m_world.openDatabase() && m_world.storeKeys(appId);
}

// The guid ties everything together: it names the cipher file on disk, the object in the store and
// the transfer in status reports. If encryption fails, fileHash is empty, so callers that need to
// know must check it.
FileInfo tst_TovraFileRoad::encrypted(
    const QString &plainPath, const QString &name, const QString &mime)
{
    FileInfo info;
    info.name = name;
    info.metadata.mimeType = mime;
    // This is the plaintext size; the cipher file is 29 bytes longer.
    info.metadata.size = QFileInfo(plainPath).size();
    TovraCore::CloudFileEntry entry;
    entry.guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A file message carries the key as hex text.
    entry.key = cfDataToQByteArray(randomGCMKey(), true).toHex();
    // encryptFileGCM refuses to overwrite an existing cipher file, so the target path must be new
    // on each call, which the fresh guid ensures. The digest it returns describes the encrypted
    // bytes, so it can be compared with what the store holds.
    info.metadata.fileHash = encryptFileGCM(
        entry.key, plainPath, runtimeAttachmentFilesDir().absoluteFilePath(entry.guid));
    info.metadata.cloudEntries.append(entry);
    return info;
}

// Runs the event loop for up to 20 seconds and collects the reports for one guid in order. A
// timeout is not signalled separately: whatever was seen is returned, possibly nothing, so callers
// check for an empty result and then look at the last status.
QVector<Status> tst_TovraFileRoad::statusesUntil(
    QSignalSpy &spy, const QString &guid, const QStringList &finals)
{
    QVector<Status> seen;
    // Kept outside the lambda because the lambda is polled repeatedly; each spy entry is then read
    // once. It starts at 0, so entries recorded before this call are read too.
    int read = 0;
    (void)QTest::qWaitFor(
        [&] {
            for (; read < spy.count(); ++read) {
                const QList<QVariant> &args = spy.at(read);
                if (args.at(0).toString() == guid)
                    seen.append({ args.at(1).toString(), args.at(2).toFloat() });
            }
            // Tested only after all queued reports are read, so the newest status decides. A final
            // text followed by another report in the same batch does not end the wait.
            return !seen.isEmpty() && finals.contains(seen.last().status);
        },
        20000);
    return seen;
}

void tst_TovraFileRoad::fileAndImageReachBob()
{
    // A 5 MB file of random bytes and a small picture.
    const QString bigPath = scratch(QStringLiteral("report.bin"));
    {
        // The enclosing block closes the file, flushing it before its size is checked and it is
        // encrypted.
        QFile big(bigPath);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QByteArray chunk(64 * 1024, '\0');
        // 80 chunks of 65536 bytes make 5242880 bytes, exactly 5 MB. The generator fills 32-bit
        // words, hence 65536 / 4 = 16384 words for each chunk.
        for (int i = 0; i < 80; ++i) {
            QRandomGenerator::global()->fillRange(
                reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            QVERIFY(big.write(chunk) == chunk.size());
        }
    }
    QCOMPARE(QFileInfo(bigPath).size(), qint64(5 * 1024 * 1024));
    const QString imagePath = scratch(QStringLiteral("sunset.png"));
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(QColor(250, 120, 30));
    QVERIFY(image.save(imagePath, "PNG"));

    FileInfo big
        = encrypted(bigPath, QStringLiteral("report.bin"), QStringLiteral("application/zip"));
    FileInfo picture
        = encrypted(imagePath, QStringLiteral("sunset.png"), QStringLiteral("image/png"));
    // Only the picture carries image fields and a comment; Bob's side compares them to show that
    // they survive the trip inside the message.
    picture.metadata.hasImageMeta = true;
    picture.metadata.width = 96;
    picture.metadata.height = 64;
    picture.metadata.comment = QStringLiteral("look at this");
    QVERIFY(!big.metadata.fileHash.isEmpty() && !picture.metadata.fileHash.isEmpty());

    TovraFileTransferService *service = runtimeFileTransferService();
    // Created before any transfer is scheduled so that no early report is missed. The same spy
    // later watches Bob's downloads.
    QSignalSpy status(service, &TovraFileTransferService::statusChanged);
    QSignalSpy errors(service, &TovraFileTransferService::signalError);
    TovraConvo *convo
        = World::conversation({ World::contact(QStringLiteral("bob")) }, TovraConvo::OneToOne);
    // The uploads run one after the other: each must reach a final status before the next is
    // scheduled.
    for (const FileInfo &info : { big, picture }) {
        const QString guid = info.metadata.cloudEntries.first().guid;
        QVERIFY(
            runtimeScheduleUpload(convo, runtimeAttachmentFilesDir().absoluteFilePath(guid), info));
        // The two failure texts are listed as finals too, so a failed upload ends the wait at once
        // and shows up in the comparison below instead of using up the timeout.
        const QVector<Status> seen = statusesUntil(status, guid,
            { QStringLiteral("complete"), QStringLiteral("error"),
                QStringLiteral("uploadinterrupted") });
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last().status, QStringLiteral("complete"));
        // Progress only grows while the bytes go out.
        for (int i = 0; i + 1 < seen.size(); ++i) {
            // Everything before the last entry must be "uploading". For example, uploading 0.4,
            // uploading 1.0, complete passes, while a drop from 0.6 to 0.4 fails.
            QCOMPARE(seen.at(i).status, QStringLiteral("uploading"));
            if (i > 0)
                QVERIFY(seen.at(i).progress >= seen.at(i - 1).progress);
        }
        // Guards the index below: with two or more entries, size() - 2 is the last report before
        // "complete", and it must show the full 1.0.
        QVERIFY(seen.size() >= 2);
        QCOMPARE(seen.at(seen.size() - 2).progress, 1.0f);
        // The store holds exactly the cipher file, whose digest the message names.
        const QByteArray stored
            = m_world.deployment->storage().object(m_world.deployment->storage().bucket(), guid);
        QCOMPARE(QString::fromLatin1(
                     QCryptographicHash::hash(stored, QCryptographicHash::Sha512).toHex()),
            info.metadata.fileHash);
    }
    // Both file messages went out to Bob.
    QTRY_COMPARE_WITH_TIMEOUT(m_world.deployment->waiting(m_b1.appId).size(), 2, 15000);
    m_world.flushWorker();
    QVERIFY2(errors.isEmpty(),
        qPrintable(errors.isEmpty() ? QString() : errors.first().at(0).toString()));

    // Bob's device: a different machine, so nothing of Alice's attachments folder is there.
    for (const FileInfo &info : { big, picture })
        QVERIFY(QFile::remove(
            runtimeAttachmentFilesDir().absoluteFilePath(info.metadata.cloudEntries.first().guid)));
    // From here on the runtime is Bob's and stays so for the remaining tests.
    QVERIFY(become(m_b1.appId));
    const auto received = receiveAllThroughRuntime();
    QCOMPARE(int(received.size()), 2);
    QVERIFY(signInFiles());
    // Looks up the original by file name, so the two messages may arrive in either order.
    const QHash<QString, QString> plainOf { { big.name, bigPath }, { picture.name, imagePath } };
    for (const auto &inbox : received) {
        QCOMPARE(inbox->files.size(), 1);
        const FileInfo file = inbox->files.first();
        QVERIFY2(plainOf.contains(file.name), qPrintable(file.name));
        QCOMPARE(file.metadata.cloudEntries.size(), 1);
        const TovraCore::CloudFileEntry entry = file.metadata.cloudEntries.first();
        // The picture is checked for its image fields; the other message is the 5 MB file, whose
        // guid and key are kept for the later tests.
        if (file.name == picture.name) {
            QVERIFY(file.metadata.hasImageMeta);
            QCOMPARE(file.metadata.width, 96);
            QCOMPARE(file.metadata.height, 64);
            QCOMPARE(file.metadata.comment, picture.metadata.comment);
        } else {
            m_bobFileGuid = entry.guid;
            m_bobFileKey = entry.key;
        }
        const QString target = scratch(QStringLiteral("bob-") + file.name);
        // The old entries end in "complete", which is also a final text here, so statusesUntil()
        // would otherwise return at once with the upload's result.
        status.clear(); // Alice's upload reported under the same guid
        QVERIFY(runtimeScheduleDownload(entry.guid, entry.key, target, true, false));
        const QVector<Status> seen = statusesUntil(
            status, entry.guid, { QStringLiteral("complete"), QStringLiteral("error") });
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last().status, QStringLiteral("complete"));
        // The last entry is left out of the loop because it is "complete". Unlike the upload
        // check, this sets no minimum number of progress reports.
        for (int i = 0; i + 1 < seen.size(); ++i) {
            QCOMPARE(seen.at(i).status, QStringLiteral("downloading"));
            if (i > 0)
                QVERIFY(seen.at(i).progress >= seen.at(i - 1).progress);
        }
        // The end-to-end check: Bob's decrypted file has the same digest as Alice's plaintext.
        QCOMPARE(sha256Of(target), sha256Of(plainOf.value(file.name)));
    }
}

void tst_TovraFileRoad::changedObjectIsRefused()
{
    // Depends on fileAndImageReachBob() having recorded the guid; the message makes a failure
    // there easy to recognise here.
    QVERIFY2(!m_bobFileGuid.isEmpty(), "needs the file Bob received");
    auto &store = m_world.deployment->storage();
    QVERIFY(store.tamper(store.bucket(), m_bobFileGuid));
    // Clears any local cipher file under this guid, so the changed object has to come from the
    // store. The result is ignored because there may be nothing to remove.
    QFile::remove(runtimeAttachmentFilesDir().absoluteFilePath(m_bobFileGuid));
    // A file already at the target stays as it was.
    const QString target = scratch(QStringLiteral("bob-tampered.bin"));
    {
        // Closed at the end of the block, so "kept" is on disk before the download is scheduled
        // with this path as its target.
        QFile existing(target);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
    }
    TovraFileTransferService *service = runtimeFileTransferService();
    QSignalSpy status(service, &TovraFileTransferService::statusChanged);
    QVERIFY(runtimeScheduleDownload(m_bobFileGuid, m_bobFileKey, target, true, false));
    const QVector<Status> seen = statusesUntil(
        status, m_bobFileGuid, { QStringLiteral("complete"), QStringLiteral("error") });
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.last().status, QStringLiteral("error"));
    // A failed download reports -1 instead of a fraction, which separates it from a transfer that
    // stopped partway.
    QCOMPARE(seen.last().progress, -1.0f);
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
    // A download that has already ended in "error" can still be cancelled, and it then reports
    // "canceled".
    QVERIFY(runtimeFileCommand(TovraFileTransferService::CancelDownload, m_bobFileGuid));
    QVERIFY(statusesUntil(status, m_bobFileGuid, { QStringLiteral("canceled") }).size() > 0);
}

// The flag selects how the request is spoiled, and the code is what the store must give as its
// reason.
void tst_TovraFileRoad::storeRefusesExpiredAndWronglySignedRequests_data()
{
    QTest::addColumn<bool>("expired");
    QTest::addColumn<QByteArray>("code");
    QTest::newRow("expired") << true << QByteArray("AccessDenied");
    QTest::newRow("wrong secret") << false << QByteArray("SignatureDoesNotMatch");
}

void tst_TovraFileRoad::storeRefusesExpiredAndWronglySignedRequests()
{
    QFETCH(bool, expired);
    QFETCH(QByteArray, code);
    auto &store = m_world.deployment->storage();
    // The expired row moves only the store's clock, 1000 seconds ahead, so requests signed at the
    // real time arrive too late. The other row leaves the clock alone and signs with a wrong
    // secret.
    if (expired)
        store.setClock([] { return QDateTime::currentSecsSinceEpoch() + 1000; });
    else
        QVERIFY(signInFiles(QStringLiteral("not-the-secret")));
    TovraFileTransferService *service = runtimeFileTransferService();
    QSignalSpy status(service, &TovraFileTransferService::statusChanged);
    // Records the store's own refusals, so the test can tell a rejected request from a transfer
    // that failed on the client's side.
    QSignalSpy refused(&store, &tovratest::TovraDeploymentStorage::refused);

    // An upload: the store takes nothing and the client says the upload was interrupted.
    const QString plain = scratch(QStringLiteral("small.txt"));
    {
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a few words");
    }
    const FileInfo info
        = encrypted(plain, QStringLiteral("small.txt"), QStringLiteral("text/plain"));
    const QString guid = info.metadata.cloudEntries.first().guid;
    // Bob is the signed-in device by now, so the conversation is with Alice.
    TovraConvo *convo
        = World::conversation({ World::contact(QStringLiteral("alice")) }, TovraConvo::OneToOne);
    QVERIFY(runtimeScheduleUpload(convo, runtimeAttachmentFilesDir().absoluteFilePath(guid), info));
    QVector<Status> seen = statusesUntil(status, guid,
        { QStringLiteral("complete"), QStringLiteral("uploadinterrupted"),
            QStringLiteral("error") });
    QVERIFY(!seen.isEmpty());
    // A refused upload ends as "uploadinterrupted", while the refused download below ends as
    // "error".
    QCOMPARE(seen.last().status, QStringLiteral("uploadinterrupted"));
    QVERIFY(!store.objects(store.bucket()).contains(guid));

    // A download of an object that is there: refused, reported as an error, nothing written.
    const QString target = scratch(QStringLiteral("never-") + QString::fromLatin1(code));
    // The object was altered by the previous test, but that doesn't matter here, because the
    // request is refused before its contents are used.
    QVERIFY(runtimeScheduleDownload(m_bobFileGuid, m_bobFileKey, target, true, false));
    seen = statusesUntil(
        status, m_bobFileGuid, { QStringLiteral("complete"), QStringLiteral("error") });
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.last().status, QStringLiteral("error"));
    QVERIFY(!QFile::exists(target));
    // At least one refusal for the upload and one for the download. More are allowed, but each
    // must carry the code expected for this row.
    QVERIFY(refused.count() >= 2);
    for (const QList<QVariant> &args : qAsConst(refused))
        QCOMPARE(args.at(0).toByteArray(), code);

    // Both transfers are cancelled while the store still refuses them, before the clock and
    // credentials are put right.
    QVERIFY(runtimeFileCommand(TovraFileTransferService::CancelUpload, guid));
    QVERIFY(runtimeFileCommand(TovraFileTransferService::CancelDownload, m_bobFileGuid));
    // Undoes both kinds of setup whichever row ran, so the next row starts with a correct clock
    // and the real secret.
    store.setClock([] { return QDateTime::currentSecsSinceEpoch(); });
    QVERIFY(signInFiles());
}

QTEST_MAIN(tst_TovraFileRoad)
#include "tst_TovraFileRoad.moc"
