// The file-transfer service and its transfer manager against the deployment's object store, without
// the rest of the runtime: sign-in states, the queue before and after credentials, commands,
// missing files, quiet background downloads, local clean-up and malformed guids.

#include "core/api/TovraCertificatePins.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraDirectories.h"
#include "platform/tovracore/TovraCore.h"
#include "support/deployment/TovraDeploymentStorage.h"
#include "transfer/TovraAttachmentCrypto.h"
#include "transfer/TovraCloudTransferMgr.h"
#include "transfer/TovraFileTransferService.h"
#include "transfer/TovraFileTransferThread.h"

#include <QStandardPaths>
#include <QUuid>
#include <QtTest>

#include <memory>

using TovraCore::FileInfo;
using tovratest::TovraDeploymentStorage;

namespace {

// Runs fn on the worker's thread and waits for it.
void onWorker(TovraFileTransferService &service, const std::function<void()> &fn)
{
    // Runs fn in the event loop of the worker's thread and returns after it, so lambdas may
    // capture the caller's locals by reference. It takes its turn behind calls already posted to
    // the worker, so an empty fn serves as a barrier: once it returns, those calls have run.
    // Called from the worker's own thread it would deadlock.
    QMetaObject::invokeMethod(service.worker(), fn, Qt::BlockingQueuedConnection);
}

} // namespace

// The store, its certificate and the folders are set up once and shared by all tests, while init()
// and cleanup() give each test, and each data row, its own service. Objects and request counts
// therefore pile up in the store, so tests use fresh guids and compare counts taken before and
// after a step.
class tst_TovraFileTransferService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signsInOnceAndOutOnce();
    void uploadWaitsForCredentials();
    void unknownCommandsAreIgnored();
    void missingFileIsReportedAndOthersMove();
    void backgroundDownloadOncePerGuid();
    void localCopyOpensWithoutRequest();
    void signingOutCancelsWhatWaits();
    void eachTransferEndsOnce_data();
    void eachTransferEndsOnce();
    void downloadAgainRightAfterItsEnd_data();
    void downloadAgainRightAfterItsEnd();
    void removesOnlyTheGuidsLocalFiles();
    void malformedGuidNamesNothing_data();
    void malformedGuidNamesNothing();

private:
    bool signIn();
    bool queueEmpty();
    // A plain file encrypted into the attachments folder; its upload description.
    FileInfo encryptedFile(const QByteArray &contents);
    QString attachment(const QString &name) const
    {
        return runtimeAttachmentFilesDir().absoluteFilePath(name);
    }

    // Serves both as the pinned certificate and as the one the store is built with.
    TestCertificate m_certificate;
    std::unique_ptr<TovraDeploymentStorage> m_store;
    QTemporaryDir m_root;
    // Exists only between init() and cleanup(), so a test's spies on it are gone before the
    // service is.
    std::unique_ptr<TovraFileTransferService> m_service;
};

void tst_TovraFileTransferService::initTestCase()
{
    // Must come before the folders are set up, so that standard locations asked for from here on
    // are the test ones and not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_root.isValid());
    runtimeSetupDirectories(m_root.path());
    m_certificate = makeTestCertificate(QStringLiteral("localhost"), true);
    QVERIFY(m_certificate.isValid());
    // Pins are set before the first service is made, and with the same certificate the store
    // receives below.
    TovraCertificatePins::setPins({ m_certificate.certificate });
    m_store = std::make_unique<TovraDeploymentStorage>(m_certificate);
    QVERIFY(m_store->start());
}

void tst_TovraFileTransferService::init()
{
    // A new service starts with an empty queue, no credentials and no memory of guids fetched by
    // an earlier test.
    m_service = std::make_unique<TovraFileTransferService>();
    QCOMPARE(m_service->serviceState(), ServiceStarted);
}

void tst_TovraFileTransferService::cleanup()
{
    // Qt Test calls cleanup() even when a check in the test has failed, so a worker with items
    // still waiting doesn't reach into the next test.
    m_service.reset();
}

// Works only on a service that is signed out: it needs a new state signal within 5 seconds, and a
// second sign-in gives none, so calling it twice in a row returns false. The spy is made before
// login() so that the signal can't slip by unseen.
bool tst_TovraFileTransferService::signIn()
{
    QSignalSpy state(m_service.get(), &TovraFileTransferService::signalState);
    return m_service->login(
               m_store->bucket(), m_store->accessKeyId(), m_store->secret(), m_store->url())
        && state.wait(5000) && m_service->serviceState() == ServiceLoggedIn;
}

bool tst_TovraFileTransferService::queueEmpty()
{
    // -1 is no possible queue size, so a lambda that did not run can't pass for an empty queue.
    int queued = -1;
    onWorker(*m_service, [&] { queued = m_service->worker()->manager()->queueSize(); });
    return queued == 0;
}

// Makes the state a sent file has before its upload: the encrypted copy lies in the attachments
// folder under its guid, which is also the object's name in the store. If the plain file can't be
// written, the result has no cloud entry.
FileInfo tst_TovraFileTransferService::encryptedFile(const QByteArray &contents)
{
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString plain = m_root.filePath(guid + QStringLiteral(".plain"));
    QFile file(plain);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return FileInfo();
    // Closing flushes the buffered bytes; the encryption below opens the file by its path and
    // would otherwise read it short.
    file.close();
    FileInfo info;
    info.name = guid + QStringLiteral(".txt");
    // This is the size of the plain contents, not of the encrypted copy that is sent.
    info.metadata.size = contents.size();
    TovraCore::CloudFileEntry entry;
    entry.guid = guid;
    entry.key = cfDataToQByteArray(randomGCMKey(), true);
    // The key has to be in the entry by now: it encrypts the plain file into the attachments
    // folder, and the call's result becomes the file's hash.
    info.metadata.fileHash = encryptFileGCM(entry.key, plain, attachment(guid));
    info.metadata.cloudEntries.append(entry);
    return info;
}

void tst_TovraFileTransferService::signsInOnceAndOutOnce()
{
    // One spy covers the whole sequence, so its count shows silent steps as well: 0 after the
    // early sign-out, then 1, 2 and 3 with each real change of state.
    QSignalSpy state(m_service.get(), &TovraFileTransferService::signalState);
    // Signing out before any sign-in changes nothing.
    QVERIFY(m_service->logout());
    // Lets the worker finish the sign-out first; without this wait the spy would be empty simply
    // because nothing had run yet.
    onWorker(*m_service, [] {});
    QCoreApplication::processEvents(); // a state would have been queued back by now
    QVERIFY(state.isEmpty());

    QVERIFY(m_service->login(
        m_store->bucket(), m_store->accessKeyId(), m_store->secret(), m_store->url()));
    QVERIFY(state.wait(5000));
    // A second sign-in keeps the first credentials and signals nothing.
    QVERIFY(m_service->login("other", "other", "other", "other"));
    // Sent straight after the second sign-in without waiting. Had that sign-in signalled, entry 1
    // of the spy would be a second ServiceLoggedIn and the comparison with ServiceLoggedOut would
    // fail.
    QVERIFY(m_service->logout());
    QTRY_COMPARE(state.count(), 2);
    QCOMPARE(state.at(0).at(0).value<TovraServiceState>(), ServiceLoggedIn);
    QCOMPARE(state.at(1).at(0).value<TovraServiceState>(), ServiceLoggedOut);
    QCOMPARE(m_service->serviceState(), ServiceLoggedOut);
    // The first credentials are kept only while signed in; after a sign-out a new sign-in is taken
    // and signalled again.
    QVERIFY(m_service->login(
        m_store->bucket(), m_store->accessKeyId(), m_store->secret(), m_store->url()));
    QTRY_COMPARE(state.count(), 3);
    QCOMPARE(m_service->serviceState(), ServiceLoggedIn);
}

void tst_TovraFileTransferService::uploadWaitsForCredentials()
{
    const FileInfo info = encryptedFile("contents of a letter");
    const QString guid = info.metadata.cloudEntries.first().guid;
    QSignalSpy status(m_service.get(), &TovraFileTransferService::statusChanged);
    QSignalSpy errors(m_service.get(), &TovraFileTransferService::signalError);
    // The store also counts what earlier tests asked for, so only the difference from here says
    // anything.
    const int before = m_store->requestCount();
    QVERIFY(m_service->scheduleUpload(nullptr, attachment(guid), info));
    int queued = -1;
    // The upload was handed over earlier, so the worker has dealt with it when this reads the
    // queue. A size of 1 with an unchanged request count means it is held, neither dropped nor
    // sent.
    onWorker(*m_service, [&] { queued = m_service->worker()->manager()->queueSize(); });
    QCOMPARE(queued, 1);
    QCOMPARE(m_store->requestCount(), before);

    QVERIFY(signIn());
    QTRY_VERIFY_WITH_TIMEOUT(m_store->objects(m_store->bucket()).contains(guid), 10000);
    // The store holds the encrypted form, 29 bytes longer than the plain text: the 20 characters
    // of "contents of a letter" become an object of 49 bytes.
    QCOMPARE(m_store->object(m_store->bucket(), guid).size(), info.metadata.size + 29);
    // Once the store took it the item leaves the queue, and the connection goes with the last one.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            bool idle = false;
            // All three values are read in one call on the worker, so they describe the same
            // moment. Read one by one, they could mix the states before and after the item left.
            onWorker(*m_service, [&] {
                auto *mgr = m_service->worker()->manager();
                idle = mgr->queueSize() == 0 && !mgr->hasConnection() && !mgr->timerActive();
            });
            return idle;
        }(),
        5000);
    QVERIFY(errors.isEmpty());
}

void tst_TovraFileTransferService::unknownCommandsAreIgnored()
{
    const FileInfo info = encryptedFile("waiting");
    const QString guid = info.metadata.cloudEntries.first().guid;
    QSignalSpy status(m_service.get(), &TovraFileTransferService::statusChanged);
    QVERIFY(m_service->scheduleUpload(nullptr, attachment(guid), info)); // waits: no credentials
    // command() returns true for these too, so its result doesn't tell whether the command had any
    // effect; the queue and the file are checked for that.
    for (const int command : { 0, 5, -1 })
        QVERIFY(m_service->command(TovraFileTransferService::FileTransferCommand(command), guid));
    int queued = -1;
    onWorker(*m_service, [&] { queued = m_service->worker()->manager()->queueSize(); });
    QCOMPARE(queued, 1);
    QVERIFY(QFile::exists(attachment(guid)));

    QVERIFY(m_service->command(TovraFileTransferService::CancelUpload, guid));
    // The spy has listened since before the upload was scheduled, so a count of exactly 1 also
    // shows that neither the waiting nor the unknown commands reported anything.
    QTRY_COMPARE(status.count(), 1);
    QCOMPARE(status.first().at(0).toString(), guid);
    QCOMPARE(status.first().at(1).toString(), QStringLiteral("canceled"));
    QCOMPARE(status.first().at(2).toFloat(), 0.0f);
    // A cancelled upload takes its encrypted copy along.
    QVERIFY(!QFile::exists(attachment(guid)));
}

void tst_TovraFileTransferService::missingFileIsReportedAndOthersMove()
{
    QVERIFY(signIn());
    const FileInfo gone = encryptedFile("deleted before its turn");
    const FileInfo kept = encryptedFile("still here");
    const QString goneGuid = gone.metadata.cloudEntries.first().guid;
    const QString keptGuid = kept.metadata.cloudEntries.first().guid;
    // Deleted before scheduling, so the upload is certain to find no file when its turn comes.
    QVERIFY(QFile::remove(attachment(goneGuid)));
    QSignalSpy status(m_service.get(), &TovraFileTransferService::statusChanged);
    // The missing file goes first on purpose: the other can reach the store only if the failed one
    // doesn't hold up the queue.
    QVERIFY(m_service->scheduleUpload(nullptr, attachment(goneGuid), gone));
    QVERIFY(m_service->scheduleUpload(nullptr, attachment(keptGuid), kept));
    QTRY_VERIFY_WITH_TIMEOUT(m_store->objects(m_store->bucket()).contains(keptGuid), 10000);
    QVERIFY(!status.isEmpty());
    // No further wait is needed: the wait above also delivers queued signals, and the missing file
    // was ahead in the queue.
    QCOMPARE(status.first().at(0).toString(), goneGuid);
    QCOMPARE(status.first().at(1).toString(), QStringLiteral("uploadinterrupted"));
}

void tst_TovraFileTransferService::backgroundDownloadOncePerGuid()
{
    // The object is in the store already: uploaded by another client.
    const FileInfo info = encryptedFile("a thumbnail's bytes");
    const TovraCore::CloudFileEntry entry = info.metadata.cloudEntries.first();
    {
        // A second service with its own queue plays the other client. The upload is scheduled
        // without waiting for the sign-in, as the queue holds it until then. The block destroys
        // this service before requests are counted.
        TovraFileTransferService uploader;
        QSignalSpy state(&uploader, &TovraFileTransferService::signalState);
        QVERIFY(uploader.login(
            m_store->bucket(), m_store->accessKeyId(), m_store->secret(), m_store->url()));
        QVERIFY(uploader.scheduleUpload(nullptr, attachment(entry.guid), info));
        QTRY_VERIFY_WITH_TIMEOUT(m_store->objects(m_store->bucket()).contains(entry.guid), 10000);
    }

    // Asked for before any credentials: no request is made and nothing recorded, so it is
    // fetched once they have come.
    const QString target = m_root.filePath(QStringLiteral("thumb-") + entry.guid);
    const int before = m_store->requestCount();
    QVERIFY(m_service->scheduleDownload(entry.guid, entry.key, target, false, false));
    // Without this barrier the count could be read before the worker had looked at the download at
    // all.
    onWorker(*m_service, [] {});
    QCOMPARE(m_store->requestCount(), before);
    QVERIFY(signIn());
    QSignalSpy status(m_service.get(), &TovraFileTransferService::statusChanged);
    QVERIFY(m_service->scheduleDownload(entry.guid, entry.key, target, false, false));
    // The raw object lands at the target: the caller decrypts it.
    QByteArray plain;
    // A quiet download gives no report to wait for, so decryption is the test for its end: GCM
    // checks the whole content, and a missing or half-written file fails and is tried again.
    QTRY_VERIFY_WITH_TIMEOUT(decryptFileToBytesGCM(entry.key, target, plain), 10000);
    QCOMPARE(plain, QByteArray("a thumbnail's bytes"));
    const int requests = m_store->requestCount();
    // With the target gone, an existing file can't be the reason for skipping the second fetch;
    // only the remembered guid can.
    QVERIFY(QFile::remove(target));
    QVERIFY(m_service->scheduleDownload(entry.guid, entry.key, target, false, false));
    onWorker(*m_service, [] {});
    QCOMPARE(m_store->requestCount(), requests);
    QVERIFY(status.isEmpty()); // quiet
}

void tst_TovraFileTransferService::localCopyOpensWithoutRequest()
{
    // The encrypted copy is in the attachments folder already (this device sent the file).
    const FileInfo info = encryptedFile("sent from here");
    const TovraCore::CloudFileEntry entry = info.metadata.cloudEntries.first();
    QVERIFY(signIn());
    QSignalSpy status(m_service.get(), &TovraFileTransferService::statusChanged);
    // Taken after the sign-in, so that only the download itself could raise the count.
    const int requests = m_store->requestCount();
    const QString target = m_root.filePath(QStringLiteral("saved-") + entry.guid);
    // The fourth argument separates the two kinds of download: with true the file is decrypted to
    // the target and its progress reported, with false the raw object is stored and nothing is
    // reported.
    QVERIFY(m_service->scheduleDownload(entry.guid, entry.key, target, true, false));
    QTRY_COMPARE(status.count(), 1);
    QCOMPARE(status.first().at(1).toString(), QStringLiteral("complete"));
    QCOMPARE(status.first().at(2).toFloat(), 1.0f);
    // The fourth field of a report is the target's file name, without its folder.
    QCOMPARE(status.first().at(3).toString(), QStringLiteral("saved-") + entry.guid);
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Read directly after the "complete" report, so the file has to be fully written before that
    // report is made.
    QCOMPARE(saved.readAll(), QByteArray("sent from here"));
    QCOMPARE(m_store->requestCount(), requests);
    // It leaves the queue on the next pass.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            int queued = -1;
            onWorker(*m_service, [&] { queued = m_service->worker()->manager()->queueSize(); });
            return queued == 0;
        }(),
        5000);
}

void tst_TovraFileTransferService::signingOutCancelsWhatWaits()
{
    QVERIFY(signIn());
    QSignalSpy status(m_service.get(), &TovraFileTransferService::statusChanged);
    // An object the store does not have: the download fails and waits in the queue.
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A new random guid has neither an object in the store nor a local copy, so the download can't
    // succeed and the key's value doesn't matter.
    QVERIFY(
        m_service->scheduleDownload(guid, QByteArray(32, 'k'), m_root.filePath(guid), true, false));
    QTRY_VERIFY_WITH_TIMEOUT(
        !status.isEmpty() && status.last().at(1).toString() == QStringLiteral("error"), 10000);
    // An error comes with -1, where a cancel comes with 0 and a completed transfer with 1.
    QCOMPARE(status.last().at(2).toFloat(), -1.0f);
    QSignalSpy state(m_service.get(), &TovraFileTransferService::signalState);
    QVERIFY(m_service->logout());
    // Only the state is waited for. The checks on the "canceled" report follow without a wait of
    // their own, so that report has to arrive no later than the signed-out state.
    QVERIFY(state.wait(5000));
    QCOMPARE(state.first().at(0).value<TovraServiceState>(), ServiceLoggedOut);
    QCOMPARE(status.last().at(0).toString(), guid);
    QCOMPARE(status.last().at(1).toString(), QStringLiteral("canceled"));
    // The starting values are the opposite of what is expected, so the checks fail unless the
    // worker really fills them in.
    int queued = -1;
    bool connected = true, ticking = true;
    onWorker(*m_service, [&] {
        auto *mgr = m_service->worker()->manager();
        queued = mgr->queueSize();
        connected = mgr->hasConnection();
        ticking = mgr->timerActive();
    });
    QCOMPARE(queued, 0);
    QVERIFY(!connected);
    QVERIFY(!ticking);
    QVERIFY(!QFile::exists(m_root.filePath(guid)));
}

void tst_TovraFileTransferService::eachTransferEndsOnce_data()
{
    QTest::addColumn<QString>("transfer");
    QTest::newRow("upload, cancelled when complete") << "upload";
    QTest::newRow("download from the store, cancelled when complete") << "download";
    QTest::newRow("download of the local copy, cancelled when complete") << "local copy";
}

void tst_TovraFileTransferService::eachTransferEndsOnce()
{
    QFETCH(QString, transfer);
    const QByteArray contents("the end of one transfer");
    const FileInfo info = encryptedFile(contents);
    const TovraCore::CloudFileEntry entry = info.metadata.cloudEntries.first();
    const QString target = m_root.filePath(QStringLiteral("saved-") + entry.guid);
    QSignalSpy status(m_service.get(), &TovraFileTransferService::statusChanged);
    // Gathers the final reports for this guid in order and leaves out progress. A transfer that
    // ended twice gives two entries, such as "complete", "canceled", which the comparison with a
    // single "complete" rejects.
    const auto ends = [&] {
        QStringList out;
        for (const QList<QVariant> &report : qAsConst(status)) {
            const QString text = report.at(1).toString();
            if (report.at(0).toString() == entry.guid
                && (text == QLatin1String("complete") || text == QLatin1String("canceled")))
                out.append(text);
        }
        return out;
    };

    if (transfer == QLatin1String("download")) {
        // Uploaded by another client; this device keeps no copy.
        TovraFileTransferService uploader;
        QVERIFY(uploader.login(
            m_store->bucket(), m_store->accessKeyId(), m_store->secret(), m_store->url()));
        QVERIFY(uploader.scheduleUpload(nullptr, attachment(entry.guid), info));
        QTRY_VERIFY_WITH_TIMEOUT(m_store->objects(m_store->bucket()).contains(entry.guid), 10000);
        // With the encrypted copy still in place, the download would be opened from it without
        // asking the store.
        QVERIFY(QFile::remove(attachment(entry.guid)));
    }
    QVERIFY(signIn());
    // A cancel that comes after the end, while the transfer still waits to leave the queue: made
    // in the end report itself, on the worker, so that it always finds the transfer there.
    TovraCore::TovraCloudTransferMgr *manager = m_service->worker()->manager();
    // The direct connection runs the lambda inside the emit, before the worker can go on to remove
    // the item. The upload's cancel command is used for the download rows as well. It reacts to
    // "complete" only, so a "canceled" caused by it would not call it again.
    const QMetaObject::Connection cancelAtEnd = connect(
        manager, &TovraCore::TovraCloudTransferMgr::statusChanged, manager,
        [manager](const QString &uuid, const QString &text) {
            if (text == QLatin1String("complete"))
                manager->commandCancelUpload(uuid);
        },
        Qt::DirectConnection);
    if (transfer == QLatin1String("upload"))
        QVERIFY(m_service->scheduleUpload(nullptr, attachment(entry.guid), info));
    else
        QVERIFY(m_service->scheduleDownload(entry.guid, entry.key, target, true, false));
    // The end report alone is not enough: the item leaves the queue later, and a second report
    // could still be made until then.
    QTRY_VERIFY_WITH_TIMEOUT(!ends().isEmpty() && queueEmpty(), 10000);
    disconnect(cancelAtEnd);
    // Delivers reports the worker has posted but this thread has not yet received, so a late
    // "canceled" would be counted below.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ends(), QStringList { "complete" });
    if (transfer == QLatin1String("upload")) {
        // The sent file's encrypted copy stays: it is what this device opens it from.
        QVERIFY(QFile::exists(attachment(entry.guid)));
    } else {
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), contents);
    }
}

void tst_TovraFileTransferService::downloadAgainRightAfterItsEnd_data()
{
    // The text picks the way the first transfer is ended and also gives the report expected for
    // it.
    QTest::addColumn<QString>("firstEnd");
    QTest::newRow("after it completed") << "complete";
    QTest::newRow("after it was cancelled") << "canceled";
    QTest::newRow("cancelled twice") << "canceled twice";
    QTest::newRow("after it failed (a key that does not open it)") << "error";
}

void tst_TovraFileTransferService::downloadAgainRightAfterItsEnd()
{
    // The file is opened or saved again while its last transfer, ended, still waits to leave the
    // queue: the new transfer reports into its own row only, and each transfer ends once.
    QFETCH(QString, firstEnd);
    const QByteArray contents("fetched twice");
    const FileInfo info = encryptedFile(contents);
    const TovraCore::CloudFileEntry entry = info.metadata.cloudEntries.first();
    {
        TovraFileTransferService uploader;
        QVERIFY(uploader.login(
            m_store->bucket(), m_store->accessKeyId(), m_store->secret(), m_store->url()));
        QVERIFY(uploader.scheduleUpload(nullptr, attachment(entry.guid), info));
        QTRY_VERIFY_WITH_TIMEOUT(m_store->objects(m_store->bucket()).contains(entry.guid), 10000);
    }
    // Without the local copy, both downloads have to go to the store. The uploader is gone by now
    // and no longer needs the file.
    QVERIFY(QFile::remove(attachment(entry.guid)));
    // Both downloads have the same guid, so the file name in a report is all that tells them
    // apart; the targets must therefore differ in name.
    const QString first = m_root.filePath(QStringLiteral("first-") + entry.guid);
    const QString second = m_root.filePath(QStringLiteral("second-") + entry.guid);
    QVERIFY(signIn());
    QSignalSpy status(m_service.get(), &TovraFileTransferService::statusChanged);
    const auto reports = [&](const QString &path) {
        QStringList out;
        for (const QList<QVariant> &report : qAsConst(status)) {
            if (report.at(0).toString() == entry.guid
                && report.at(3).toString() == QFileInfo(path).fileName())
                out.append(report.at(1).toString());
        }
        return out;
    };
    // Counts "error" as an end too, as the first download of one row is meant to finish with it.
    const auto endsOf = [&](const QString &path) {
        QStringList out;
        for (const QString &text : reports(path)) {
            if (text == QLatin1String("complete") || text == QLatin1String("canceled")
                || text == QLatin1String("error"))
                out.append(text);
        }
        return out;
    };
    TovraCore::TovraCloudTransferMgr *manager = m_service->worker()->manager();
    // Queued to the worker as the front end's command is: it runs after the report.
    const auto again
        = [&] { m_service->scheduleDownload(entry.guid, entry.key, second, true, false); };
    if (firstEnd == QLatin1String("error")) {
        // A failed download stays in the queue: the next one of the file must not feed it.
        QByteArray wrongKey = entry.key;
        // XOR with a mask that isn't zero changes the byte whatever its value, for example 0x00 to
        // 0x5a, so the key is certain to be wrong while its length stays right. entry.key keeps
        // its value, as wrongKey is a separate copy.
        wrongKey[0] = char(wrongKey.at(0) ^ 0x5a);
        QVERIFY(m_service->scheduleDownload(entry.guid, wrongKey, first, true, false));
        QTRY_VERIFY_WITH_TIMEOUT(!endsOf(first).isEmpty(), 10000);
        again();
    } else if (firstEnd == QLatin1String("complete")) {
        // Asked again right in the end report: the ended transfer is still queued.
        const QMetaObject::Connection atEnd = connect(
            manager, &TovraCore::TovraCloudTransferMgr::statusChanged, manager,
            [&](const QString &uuid, const QString &text, float, const QString &name) {
                if (uuid == entry.guid && text == QLatin1String("complete")
                    && name == QFileInfo(first).fileName())
                    again();
            },
            Qt::DirectConnection);
        QVERIFY(m_service->scheduleDownload(entry.guid, entry.key, first, true, false));
        QTRY_VERIFY_WITH_TIMEOUT(!endsOf(first).isEmpty(), 10000);
        disconnect(atEnd);
    } else {
        // All the steps share one call on the worker, so no timer tick or network reply can come
        // between them: the second download is scheduled before the cancelled one has had a chance
        // to leave the queue.
        onWorker(*m_service, [&] {
            manager->scheduleDownload(entry.guid, entry.key, first, true, false);
            manager->commandCancelDownload(entry.guid);
            if (firstEnd == QLatin1String("canceled twice"))
                manager->commandCancelDownload(entry.guid);
            manager->scheduleDownload(entry.guid, entry.key, second, true, false);
        });
    }
    // The queue has to be empty as well, so the first transfer must have left it too, including
    // the failed one that stays queued after its error.
    QTRY_VERIFY_WITH_TIMEOUT(!endsOf(second).isEmpty() && queueEmpty(), 10000);
    QCoreApplication::sendPostedEvents();
    // Keeps the first word only: "canceled twice" becomes "canceled", so two cancel commands must
    // still give one report. The other values have no space and stay as they are.
    QCOMPARE(endsOf(first), QStringList { firstEnd.section(QLatin1Char(' '), 0, 0) });
    QCOMPARE(endsOf(second), QStringList { "complete" });
    QFile saved(second);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), contents);
}

void tst_TovraFileTransferService::removesOnlyTheGuidsLocalFiles()
{
    const QString guid = QStringLiteral("3f2a-guid-1");
    const QStringList mine { attachment(guid), attachment(guid + QStringLiteral("_tmp")),
        runtimePreviewDir().absoluteFilePath(QStringLiteral("Preview_") + guid + ".png"),
        runtimePreviewDir().absoluteFilePath(QStringLiteral("Preview_") + guid + "_2.jpg") };
    // The first name begins with the whole guid: a clean-up matching everything that starts with
    // "3f2a-guid-1" would also take "3f2a-guid-10x".
    const QStringList others { attachment(QStringLiteral("3f2a-guid-10x")),
        runtimePreviewDir().absoluteFilePath(QStringLiteral("Preview_other.png")) };
    // The files stay empty, since only their names count for the clean-up.
    for (const QString &path : mine + others) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    }
    // Despite the command's name, it also removes the guid's encrypted copy and its "_tmp" file
    // from the attachments folder.
    QVERIFY(m_service->command(TovraFileTransferService::RemovePreviewFiles, guid));
    onWorker(*m_service, [] {});
    for (const QString &path : mine)
        QVERIFY2(!QFile::exists(path), qPrintable(path));
    for (const QString &path : others)
        QVERIFY2(QFile::exists(path), qPrintable(path));
}

void tst_TovraFileTransferService::malformedGuidNamesNothing_data()
{
    // Each value would change the meaning of a path, a file pattern or a request address if it
    // were pasted in unchecked: "../outside" leaves the folder, and "?" starts a query.
    QTest::addColumn<QString>("guid");
    QTest::newRow("parent folder") << "../outside";
    QTest::newRow("wildcard") << "*";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("empty") << "";
    QTest::newRow("too long") << QString(129, QLatin1Char('a'));
    QTest::newRow("query") << "a?b=c";
}

void tst_TovraFileTransferService::malformedGuidNamesNothing()
{
    QFETCH(QString, guid);
    // Signed in, so that an empty queue and an unchanged request count come from the guid being
    // refused and not from missing credentials.
    QVERIFY(signIn());
    // Bait for the wildcard row: with "*" as the guid, a pattern built as "Preview_" plus guid
    // would match this file.
    const QString victim = runtimePreviewDir().absoluteFilePath(QStringLiteral("Preview_keep.png"));
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const int requests = m_store->requestCount();
    // The calls return true even for a malformed guid, so the refusal shows only in the queue, the
    // request count and the files.
    QVERIFY(
        m_service->scheduleDownload(guid, QByteArray(32, 'k'), m_root.filePath("x"), true, false));
    // The quiet kind of download is tried separately, as it is handled differently from the
    // reported one.
    QVERIFY(
        m_service->scheduleDownload(guid, QByteArray(32, 'k'), m_root.filePath("y"), false, false));
    QVERIFY(m_service->command(TovraFileTransferService::RemovePreviewFiles, guid));
    FileInfo info;
    info.name = QStringLiteral("n");
    info.metadata.cloudEntries.append({ guid, QByteArray(32, 'k'), 0 });
    QVERIFY(m_service->scheduleUpload(nullptr, m_root.filePath("x"), info));
    int queued = -1;
    // Runs behind the downloads, the command and the upload above, so each has been dealt with
    // when the size is read.
    onWorker(*m_service, [&] { queued = m_service->worker()->manager()->queueSize(); });
    QCOMPARE(queued, 0);
    QCOMPARE(m_store->requestCount(), requests);
    QVERIFY(QFile::exists(victim));
    // The counterpart to the rows: an ordinary 36-character guid of hex digits and hyphens passes,
    // so the check doesn't simply refuse everything.
    QVERIFY(TovraCore::TovraCloudTransferMgr::isValidGuid(
        QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// Supplies a QCoreApplication without a GUI; queued signals and the spies' waits depend on its
// event handling.
QTEST_GUILESS_MAIN(tst_TovraFileTransferService)
#include "tst_TovraFileTransferService.moc"
