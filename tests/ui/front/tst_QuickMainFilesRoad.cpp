// Files between two accounts through the front-end controller on the loopback deployment: Alice
// drops a file on the window and accepts it in the upload dialog, and sends a voice memo; the
// controller encrypts both into the attachments folder and the program's file-transfer service
// uploads them to the deployment's object store and sends the file messages through the send
// worker. Bob receives the messages, saves the file through the (fake) chooser and opens it from
// the preview folder (opening recorded, never handed to the desktop).

#include "FrontTestSupport.h"
#include "core/api/TovraMsgCheckContext.h"
#include "core/api/TovraMsgDownloadContext.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/TovraInbox.h"
#include "core/store/TovraGlobalLists.h"
#include "core/transport/TransportTestSupport.h"
#include "transfer/TovraAttachmentCrypto.h"
#include "transfer/TovraFileTransferService.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/FileSharePrepareModel.h"

#include <QCryptographicHash>
#include <QtTest>

#include <memory>
#include <vector>

using namespace TransportTest;
using FrontTest::Front;
using TovraCore::FileInfo;
using TovraCore::TovraInbox;
using tovratest::World;

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_QuickMainFilesRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void fileAndVoiceMemoReachBob();

private:
    bool signInFiles();
    // Waits for the transfer's last status among finals; empty when none came.
    QString finalStatus(QSignalSpy &spy, const QString &guid, const QStringList &finals);

    World m_world;
    DeviceAccount m_b1;
    QTemporaryDir m_files;
};

void tst_QuickMainFilesRoad::initTestCase()
{
    QVERIFY(m_files.isValid());
    QVERIFY(m_world.setUpRuntime(
        QStringLiteral("tst_QuickMainFilesRoad"), [this](TovraTestRuntimeHost &rt) {
            rt.on_createMessageService = [this] { return new SendWorkerMessageApi(m_world); };
            rt.on_createFileTransferService = nullptr; // the program's own
        }));
    QVERIFY(runtimeFileTransferService());
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &m_b1));
    QVERIFY(m_world.login());
    QVERIFY(signInFiles());
}

void tst_QuickMainFilesRoad::cleanupTestCase()
{
    m_world.tearDown();
}

bool tst_QuickMainFilesRoad::signInFiles()
{
    TovraFileTransferService *service = runtimeFileTransferService();
    QSignalSpy state(service, &TovraFileTransferService::signalState);
    if (service->serviceState() == ServiceLoggedIn) {
        if (!runtimeFileTransferLogout() || !state.wait(5000))
            return false;
        state.clear();
    }
    const auto &store = m_world.deployment->storage();
    if (!runtimeFileTransferLogin(store.bucket(), store.accessKeyId(), store.secret(), store.url()))
        return false;
    return state.wait(5000) && state.last().at(0).value<TovraServiceState>() == ServiceLoggedIn;
}

QString tst_QuickMainFilesRoad::finalStatus(
    QSignalSpy &spy, const QString &guid, const QStringList &finals)
{
    QString last;
    int read = 0;
    (void)QTest::qWaitFor(
        [&] {
            for (; read < spy.count(); ++read) {
                if (spy.at(read).at(0).toString() == guid)
                    last = spy.at(read).at(1).toString();
            }
            return finals.contains(last);
        },
        20000);
    return last;
}

void tst_QuickMainFilesRoad::fileAndVoiceMemoReachBob()
{
    // A file of 300 KB of varied bytes, and a short recording.
    QByteArray plain(300 * 1024, '\0');
    for (int i = 0; i < plain.size(); ++i)
        plain[i] = char((i * 131) ^ (i >> 9));
    const QString plainPath = m_files.filePath(QStringLiteral("minutes.odt"));
    {
        QFile file(plainPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(plain), qint64(plain.size()));
    }
    const QByteArray memo = QByteArray("RIFF\x24\x10\x00\x00WAVE", 12) + QByteArray(4096, '\x11');

    auto front = std::make_unique<Front>();
    QVERIFY(front->ready());
    tovraQuickMain &main = *front->main;
    QList<QUrl> opened;
    main.setFileOpener([&opened](const QUrl &url) { opened.append(url); });
    QStringList asked;
    const QString savedPath = m_files.filePath(QStringLiteral("bob-minutes.odt"));
    main.setSaveFileChooser([&asked, savedPath](const QString &, const QString &start) {
        asked.append(start);
        return savedPath;
    });

    // Alice's conversation with Bob, as her list shows it.
    TovraConvo *convo
        = World::conversation({ World::contact(QStringLiteral("bob")) }, TovraConvo::OneToOne);
    main.oneToOneModel()->setConvoList(getConvoList());
    QTRY_VERIFY(main.oneToOneModel()->findItem(convo->vGroupId()));

    // Dropped, named and accepted in the upload dialog; the voice memo from the recorder.
    TovraFileTransferService *service = runtimeFileTransferService();
    QSignalSpy status(service, &TovraFileTransferService::statusChanged);
    QSignalSpy errors(service, &TovraFileTransferService::signalError);
    main.fileDropped(QVariant::fromValue(QList<QUrl> { QUrl::fromLocalFile(plainPath) }));
    FileSharePrepareModel *dialog = main.filePrepareModel();
    QCOMPARE(dialog->count(), 1);
    dialog->updateData(0, QStringLiteral("newFileNameFile"), QStringLiteral("Minutes.odt"));
    dialog->updateData(0, QStringLiteral("comments"), QStringLiteral("from Tuesday"));
    dialog->updateData(0, QStringLiteral("convo"), convo->vGroupId());
    dialog->updateData(0, QStringLiteral("accepted"), true);
    FileSharePrepareItem memoItem;
    memoItem.newFileNameFile = QStringLiteral("Voice memo");
    memoItem.convo = convo->vGroupId();
    memoItem.duration = 1500;
    main.slotVoiceMemoUploadAccepted(memoItem, memo);

    // Both uploads complete: two cipher files in the store, two file messages out to Bob.
    auto &store = m_world.deployment->storage();
    QTRY_COMPARE_WITH_TIMEOUT(store.objects(store.bucket()).size(), 2, 20000);
    const QStringList guids = store.objects(store.bucket());
    for (const QString &guid : guids) {
        QCOMPARE(finalStatus(status, guid,
                     { QStringLiteral("complete"), QStringLiteral("error"),
                         QStringLiteral("uploadinterrupted") }),
            QStringLiteral("complete"));
        const QByteArray stored = store.object(store.bucket(), guid);
        QVERIFY(!stored.contains(plain.left(64)) && !stored.contains("WAVE"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_world.deployment->waiting(m_b1.appId).size(), 2, 15000);
    m_world.flushWorker();
    QVERIFY2(errors.isEmpty(),
        qPrintable(errors.isEmpty() ? QString() : errors.first().at(0).toString()));

    // Bob's device: a different machine, so nothing of Alice's attachments folder is there.
    main.oneToOneModel()->detachConvoList();
    for (const QString &guid : guids)
        QVERIFY(QFile::remove(runtimeAttachmentFilesDir().absoluteFilePath(guid)));
    TovraDBAdapter::closeDatabase();
    QVERIFY(
        m_world.signInAgain(m_b1.appId) && m_world.openDatabase() && m_world.storeKeys(m_b1.appId));
    const auto received = receiveAllThroughRuntime();
    QCOMPARE(int(received.size()), 2);
    QVERIFY(signInFiles());

    TovraCore::CloudFileEntry fileEntry;
    for (const auto &inbox : received) {
        QCOMPARE(inbox->files.size(), 1);
        const FileInfo file = inbox->files.first();
        QCOMPARE(file.metadata.cloudEntries.size(), 1);
        const TovraCore::CloudFileEntry entry = file.metadata.cloudEntries.first();
        QVERIFY(guids.contains(entry.guid));
        QCOMPARE(file.metadata.fileHash,
            QString::fromLatin1(QCryptographicHash::hash(
                store.object(store.bucket(), entry.guid), QCryptographicHash::Sha512)
                                    .toHex()));
        if (file.name == QLatin1String("Voice memo")) {
            QVERIFY(file.metadata.hasAudioMeta);
            QCOMPARE(file.metadata.duration, qint64(1500));
            QCOMPARE(file.metadata.mimeType, QStringLiteral("audio/x-wav"));
            QCOMPARE(file.metadata.size, qint64(memo.size()));
            // Fetched quietly as the player does, it opens to the recording.
            const QString fetched = runtimeAttachmentFilesDir().absoluteFilePath(entry.guid);
            QVERIFY(runtimeScheduleDownload(entry.guid, entry.key, fetched, false, false));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(fetched).size() > memo.size(), 10000);
            QByteArray heard;
            QTRY_VERIFY(decryptFileToBytesGCM(entry.key, fetched, heard));
            QCOMPARE(heard, memo);
        } else {
            QCOMPARE(file.name, QStringLiteral("Minutes.odt"));
            QCOMPARE(file.metadata.comment, QStringLiteral("from Tuesday"));
            QCOMPARE(file.metadata.size, qint64(plain.size()));
            QVERIFY(!file.metadata.hasImageMeta && !file.metadata.hasAudioMeta);
            fileEntry = entry;
        }
    }
    QVERIFY(!fileEntry.guid.isEmpty());
    const QString keyHex = QString::fromLatin1(fileEntry.key.toHex());

    // Saved where the chooser says, as the screens ask with the key as hex text.
    front->app.coreSettings()->setDownloadDirectory(m_files.path() + QLatin1Char('/'));
    status.clear();
    QVERIFY(
        QMetaObject::invokeMethod(front->mainWindow, "downloadFile", Q_ARG(QString, fileEntry.guid),
            Q_ARG(QString, keyHex), Q_ARG(QString, QStringLiteral("Minutes.odt"))));
    QCOMPARE(asked, QStringList { m_files.path() + QStringLiteral("/Minutes.odt") });
    QCOMPARE(finalStatus(status, fileEntry.guid, { QStringLiteral("complete"), "error" }),
        QStringLiteral("complete"));
    QCOMPARE(contentsOf(savedPath), plain);
    QVERIFY(opened.isEmpty());

    // Opened: a plain copy in the preview folder, handed to the desktop once.
    status.clear();
    QVERIFY(QMetaObject::invokeMethod(front->mainWindow, "openFile", Q_ARG(QString, fileEntry.guid),
        Q_ARG(QString, keyHex), Q_ARG(QString, QStringLiteral("Minutes.odt"))));
    QCOMPARE(finalStatus(status, fileEntry.guid, { QStringLiteral("complete"), "error" }),
        QStringLiteral("complete"));
    const QString preview = runtimePreviewDir().absoluteFilePath(
        QStringLiteral("Preview_") + fileEntry.guid + QStringLiteral(".odt"));
    QTRY_COMPARE(opened, QList<QUrl> { QUrl::fromLocalFile(preview) });
    QCOMPARE(contentsOf(preview), plain);

    // A wrong key opens nothing and leaves no preview behind.
    QFile::remove(preview);
    status.clear();
    main.slotOpenFile(fileEntry.guid, QString(64, QLatin1Char('0')), QStringLiteral("Minutes.odt"));
    QCOMPARE(finalStatus(status, fileEntry.guid, { QStringLiteral("complete"), "error" }),
        QStringLiteral("error"));
    QCOMPARE(opened.size(), 1);
    QVERIFY(!QFile::exists(preview));
    QVERIFY(runtimeFileCommand(TovraFileTransferService::CancelDownload, fileEntry.guid));

    front.reset();
    TovraDBAdapter::closeDatabase();
    m_world.useAlice();
}

QTEST_MAIN(tst_QuickMainFilesRoad)
#include "tst_QuickMainFilesRoad.moc"
