// The screens' file commands of the front-end controller over stand-in windows, the real upload
// dialog model and conversation models on a temporary encrypted store, and a file-transfer
// component that records what it is asked to do: dropped files, the size limit, uploads and voice
// memos encrypted into the attachments folder, encryption failures, saving through a fake chooser,
// opening through the preview folder (opening recorded, never handed to the desktop), refused
// program files, cancel and retry.

#include "FrontTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/model/TovraConvo.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "support/ExifPicture.h"
#include "support/TovraTestHosts.h"
#include "transfer/TovraAttachmentCrypto.h"
#include "transfer/TovraFileTransferService.h"
#include "ui/front/ModalMessageCallbackWrapper.h"
#include "ui/front/VoiceMemoRecorder.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/ConvoTestSupport.h"
#include "ui/models/DashboardData.h"
#include "ui/models/FileSharePrepareModel.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QQmlContext>
#include <QQmlExpression>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace ConvoTest;
using FrontTest::calledArgs;
using FrontTest::calledNames;
using FrontTest::clearCalls;
using FrontTest::Front;
using TovraCore::FileInfo;

namespace {

// The file-transfer component: records the uploads, downloads and commands handed to it. Its
// service is real but never signed in; a test plays the transfer's progress through it.
class RecordingFileTransfer : public TovraFileTransferApi
{
public:
    // One scheduleUpload() call with its arguments copied, so a test can inspect the transfer
    // after the controller has dropped its own copies. The conversation is a plain pointer that is
    // compared and never owned.
    struct Upload
    {
        TovraConvo *convo;
        QString path;
        FileInfo info;
    };
    // One scheduleDownload() call. The two flags are kept because the tests insist that the
    // component shows status but is never told to open the file itself.
    struct Download
    {
        QString guid;
        QByteArray key;
        QString path;
        bool showStatus;
        bool openAfter;
    };

    TovraFileTransferService *fileTransferService() override { return &service; }
    // Signing in reports failure, so the service stays offline and status changes come only from
    // the signals the tests emit.
    bool login(const QString &, const QString &, const QString &, const QString &) override
    {
        return false;
    }
    bool logout() override { return false; }
    // Records the request and reports it as accepted. No bytes move, so the file at the given path
    // stays where the controller put it and the tests can read it.
    bool scheduleUpload(TovraConvo *convo, const QString &path, const FileInfo &info) override
    {
        uploads.append({ convo, path, info });
        return true;
    }
    bool scheduleDownload(const QString &guid, const QByteArray &key, const QString &path,
        bool showStatus, bool openAfter) override
    {
        downloads.append({ guid, key, path, showStatus, openAfter });
        return true;
    }
    // Commands are kept as "number:guid" texts, for example "1:" followed by kGuid for a cancelled
    // download, so a whole sequence compares against one string list.
    bool command(int command, const QString &guid) override
    {
        commands.append(QString::number(command) + QLatin1Char(':') + guid);
        return true;
    }

    // Held by value, so the pointer that fileTransferService() gives out stays good for as long as
    // the recorder lives.
    TovraFileTransferService service;
    QList<Upload> uploads;
    QList<Download> downloads;
    QStringList commands;
};

// Set by the creation hook while runtimeInit() runs and reset after runtimeShutdown(). One
// recorder serves the whole run, which is why init() empties its lists before each test.
RecordingFileTransfer *s_files = nullptr; // owned by the runtime

// Upper-case hexadecimal in the 8-4-4-4-12 grouping, the same form that uploads() demands of the
// ids the controller generates.
const QString kGuid = QStringLiteral("0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
// 64 hexadecimal digits, which the commands must turn into a raw key of 32 bytes before it reaches
// the file-transfer component.
const QString kKeyHex = QStringLiteral("00112233445566778899aabbccddeeff"
                                       "00112233445566778899aabbccddeeff");

// The texts and titles of the message boxes shown, as "title|text".
QStringList boxes(QObject *mainWindow)
{
    // The box receives its text as argument 0 and its title as argument 1, so the two are swapped
    // here. value() yields an empty text where an argument is absent, instead of asserting.
    QStringList out;
    for (const QVariantList &args : calledArgs(mainWindow, QStringLiteral("showMessageBox")))
        out.append(args.value(1).toString() + QLatin1Char('|') + args.value(0).toString());
    return out;
}

// Answers the last message box with the button of that index.
bool answerLastBox(QObject *mainWindow, int button)
{
    // Argument 3 of the box carries the callback object. Calling it directly stands in for a
    // button press, so the controller's reaction has already run when this returns. False means
    // that no box was shown or that it had no callback.
    const QList<QVariantList> shown = calledArgs(mainWindow, QStringLiteral("showMessageBox"));
    if (shown.isEmpty())
        return false;
    auto *wrapper
        = qobject_cast<ModalMessageCallbackWrapper *>(shown.last().value(3).value<QObject *>());
    if (!wrapper)
        return false;
    wrapper->msgBoxCallback(button);
    return true;
}

// A main window with nothing but the one root signal the wiring test presses.
QQuickWindow *bareMainWindow(QQmlEngine *engine)
{
    // The engine becomes the parent of the window and destroys it, so callers only borrow the
    // pointer. If the QML fails to build, the cast passes null on and the caller's QVERIFY reports
    // it.
    QQmlComponent component(engine);
    component.setData("import QtQuick 2.15\nimport QtQuick.Window 2.15\n"
                      "Window { signal cancelUpload(string guid) }",
        QUrl());
    QObject *object = component.create();
    if (object)
        object->setParent(engine);
    return qobject_cast<QQuickWindow *>(object);
}

QStringList entriesOf(const QDir &dir)
{
    // Counts hidden files too, so a temporary file with a leading dot cannot escape the checks
    // that a folder is empty. Subfolders are not listed.
    return dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

QString sha512Hex(const QString &path)
{
    // Hashes the file from disk in a stream. A file that cannot be opened or read gives an empty
    // text, which cannot equal a real digest of 128 digits.
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha512);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file)
        ? QString::fromLatin1(hash.result().toHex())
        : QString();
}

} // namespace

// Drives the file commands of one controller per test row against a single runtime that lasts the
// whole run. Qt Test calls each _data slot once to build its table, then runs init(), the test and
// cleanup() for every row. State that outlives a row, such as the recorder's lists, the upload
// limit and both file folders, is therefore reset in init(). Uploads are encrypted on pool
// threads, so tests wait for them, while download status is played by hand through the recorder's
// service and checked straight after.
class tst_QuickMainFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void droppedFiles_data();
    void droppedFiles();
    void oversizeDrop_data();
    void oversizeDrop();
    void uploads_data();
    void uploads();
    void uploadWithoutTarget();
    void voiceMemoOnlyForAConversationWhileConnected();
    void conversationGoneWhileEncrypting();
    void encryptionFailure_data();
    void encryptionFailure();
    void saveThroughChooser_data();
    void saveThroughChooser();
    void previewNames_data();
    void previewNames();
    void openAfterFetch_data();
    void openAfterFetch();
    void downloadRowsNameTheFile_data();
    void downloadRowsNameTheFile();
    void refusedTypes_data();
    void refusedTypes();
    void refusedFileAsksToSave_data();
    void refusedFileAsksToSave();
    void fetchedProgramWithoutSuffix_data();
    void fetchedProgramWithoutSuffix();
    void cancelAndRetry_data();
    void cancelAndRetry();
    void retryDownloadRestartsItsRow_data();
    void retryDownloadRestartsItsRow();
    void rootSignalsReachTheCommands();
    void uploadSourcesConnectedOnce();

private:
    // Creates or overwrites a plain file in the test's own folder and returns its path, or an
    // empty text if opening or writing fails.
    QString write(const QString &name, const QByteArray &bytes);
    // Usable only while m_front exists. The rule tables skip the setup in init(), so they must not
    // call this.
    QQuickWindow *mainWindow() const { return m_front->mainWindow; }
    // Evaluates script in the stand-in main window, as the screens would.
    void runInScene(const QString &script);

    ModelTest::Fixture m_fixture;
    // Holds the plaintext sources and lasts for the whole run, so a file written by one test is
    // still there for the next. Names that have to be absent, such as "gone.txt", must not be
    // written by another test.
    QTemporaryDir m_plain;
    std::unique_ptr<Front> m_front;
    // URLs the controller wanted to open, caught by the opener that init() installs.
    QList<QUrl> m_opened;
    QStringList m_chooserCalls; // "caption|start path"
    // Path the fake chooser returns. Empty stands for a cancelled dialog, which is also the state
    // init() sets.
    QString m_chooserAnswer;
};

void tst_QuickMainFiles::initTestCase()
{
    QVERIFY(m_plain.isValid());
    QVERIFY(m_fixture.setUp());
    qRegisterMetaType<ConvoItem *>();
    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    // The hooks must be in place before runtimeInit(), which calls them. Every service but file
    // transfer is created as null, so the controller has to cope without them.
    runtime.on_setProductType = [](int) {};
    runtime.on_createSwitchboardService = [] { return nullptr; };
    runtime.on_createMessageService = [] { return nullptr; };
    runtime.on_createTaskService = [] { return nullptr; };
    runtime.on_createShredderService = [](int) { return nullptr; };
    runtime.on_createFriendFinderService = [] { return nullptr; };
    runtime.on_createDirSearchService = [] { return nullptr; };
    runtime.on_createDatabaseService = [] { return nullptr; };
    runtime.on_createSecureRoomMgr = [] { return nullptr; };
    runtime.on_createOneToOneMgr = [] { return nullptr; };
    runtime.on_createKeyVerificationMgr = [] { return nullptr; };
    runtime.on_createAudioVideoControlMgr = [] { return nullptr; };
    // The assignment keeps a pointer for the tests while the returned value hands the recorder to
    // the runtime, which owns it from then on.
    runtime.on_createFileTransferService = [] { return s_files = new RecordingFileTransfer; };
    // Static storage keeps the argument array and its text valid after this function returns, for
    // as long as the runtime may refer to them.
    static QByteArray program("tst_QuickMainFiles");
    static char *argv[] = { program.data(), nullptr };
    QString root = runtimeDataRootPath();
    root.chop(1); // the store's folder, so the database stays where it is
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        QStringLiteral("https://127.0.0.1:1/api"), QString(), true, 0, root, 1);
    QVERIFY(runtimeStarted());
    // A null recorder here would mean that the runtime never asked for a file-transfer component,
    // and every later test would then dereference a null pointer.
    QVERIFY(s_files && runtimeEnvironmentMgr());
    QVERIFY(runtimeAttachmentFilesDir().exists() && runtimePreviewDir().exists());
}

void tst_QuickMainFiles::cleanupTestCase()
{
    // The runtime goes first because it still uses the store's folder, and it takes the recorder
    // with it. The pointer is cleared so that nothing can reach the dead object.
    runtimeShutdown();
    s_files = nullptr;
    m_fixture.tearDown();
}

namespace {
// Tables of the controller's static rules: no store, no controller.
bool isRuleTable()
{
    // Qt Test already knows the function's name inside init() and cleanup(), so both can skip
    // their work for these tables. A new table needs its name here only if it calls nothing but
    // static functions, since m_front stays null for it.
    const QByteArray name = QTest::currentTestFunction();
    return name == "previewNames" || name == "refusedTypes";
}
} // namespace

void tst_QuickMainFiles::init()
{
    if (isRuleTable())
        return;
    // The store has to be open, with the user's own record in it, before the front end is built
    // and its models are given the conversation list.
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
    // An invalid value removes the limit. The environment manager outlives the test, so a limit
    // set by oversizeDrop() would otherwise refuse the files of later tests.
    runtimeEnvironmentMgr()->setMaxUploadSize(QVariant());
    s_files->uploads.clear();
    s_files->downloads.clear();
    s_files->commands.clear();
    // Several tests compare the complete listing of the attachments folder, so one file left by an
    // earlier row would fail them.
    for (const QDir &dir : { runtimeAttachmentFilesDir(), runtimePreviewDir() }) {
        for (const QString &name : entriesOf(dir))
            QFile::remove(dir.absoluteFilePath(name));
    }
    m_opened.clear();
    m_chooserCalls.clear();
    m_chooserAnswer.clear();
    m_front = std::make_unique<Front>();
    QVERIFY(m_front->ready());
    // Both hooks replace desktop actions and capture this object. Opening only records the URL,
    // and saving answers at once with m_chooserAnswer, so no test blocks on a dialog.
    m_front->main->setFileOpener([this](const QUrl &url) { m_opened.append(url); });
    m_front->main->setSaveFileChooser([this](const QString &caption, const QString &start) {
        m_chooserCalls.append(caption + QLatin1Char('|') + start);
        return m_chooserAnswer;
    });
    // Uploads look up their target conversation through these two models, so without the lists
    // each upload would be dropped as having no target.
    m_front->main->oneToOneModel()->setConvoList(getConvoList());
    m_front->main->secureRoomModel()->setConvoList(getConvoList());
}

void tst_QuickMainFiles::cleanup()
{
    if (isRuleTable())
        return;
    // Encryptions still running end before the store goes.
    QThreadPool::globalInstance()->waitForDone();
    // A finished encryption hands its result to this thread through the event queue. Handling it
    // now means that the controller and the models still exist when it arrives.
    QCoreApplication::processEvents();
    ModelThreads::deliver();
    // init() may have stopped at a failed check before the front end was built. Otherwise the
    // models let go of the conversation list before the controller is destroyed and the store
    // closes.
    if (m_front) {
        m_front->main->secureRoomModel()->detachConvoList();
        m_front->main->oneToOneModel()->detachConvoList();
        m_front.reset();
    }
    ModelThreads::deliver();
    // Objects passed to deleteLater() are not destroyed by processEvents() when no event loop is
    // running, so they are flushed here while the store is still open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_fixture.closeDatabase();
}

QString tst_QuickMainFiles::write(const QString &name, const QByteArray &bytes)
{
    // The name may contain folders, which are created first. A short write counts as a failure, so
    // a test never works with half a file.
    const QString path = m_plain.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void tst_QuickMainFiles::runInScene(const QString &script)
{
    // The window is both context and scope object, so a bare call such as cancelUpload("...")
    // finds the window's own signal and emits it, as a handler in the scene would.
    QQmlExpression expression(qmlContext(mainWindow()), mainWindow(), script);
    expression.evaluate();
    // A failed check here ends only this helper. The test is marked as failed, but its remaining
    // lines still run.
    QVERIFY2(!expression.hasError(), qPrintable(expression.error().toString()));
}

// ---- Dropped files

void tst_QuickMainFiles::droppedFiles_data()
{
    // Each drop entry: "file:<name>" (a file made here), "dir:<name>" (a folder made here) or
    // "text:<url text>"; the form: "script" (a JavaScript array from the scene), "list" (a list
    // of URLs), "strings" (a list of texts) or "single" (one URL).
    QTest::addColumn<QStringList>("drop");
    // The same drop can arrive in several shapes, depending on whether QML or C++ hands it over,
    // and each must lead to the same list of files.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("admitted"); // file names, in order
    // Whether the share dialog opens. It must stay closed when no file is left after the
    // filtering.
    QTest::addColumn<bool>("dialog");

    QTest::newRow("folder and file: only the file") << QStringList { "dir:photos", "file:a.txt" }
                                                    << "script" << QStringList { "a.txt" } << true;
    QTest::newRow("two files in order") << QStringList { "file:b.pdf", "file:a.txt" } << "list"
                                        << QStringList { "b.pdf", "a.txt" } << true;
    QTest::newRow("texts of URLs")
        << QStringList { "file:c.png" } << "strings" << QStringList { "c.png" } << true;
    QTest::newRow("one URL, not a list")
        << QStringList { "file:a.txt" } << "single" << QStringList { "a.txt" } << true;
    QTest::newRow("only folders and remote files: nothing offered")
        << QStringList { "dir:photos", "text:https://example.com/a.txt" } << "script"
        << QStringList() << false;
    // A URL made from "/etc/hosts" has no file scheme, so it does not count as local although a
    // file of that name may exist.
    QTest::newRow("a bare path is not a local URL")
        << QStringList { "text:/etc/hosts" } << "strings" << QStringList() << false;
    QTest::newRow("nothing dropped") << QStringList() << "script" << QStringList() << false;
}

void tst_QuickMainFiles::droppedFiles()
{
    QFETCH(QStringList, drop);
    QFETCH(QString, form);
    QFETCH(QStringList, admitted);
    QFETCH(bool, dialog);

    FileSharePrepareModel *model = m_front->main->filePrepareModel();
    // Something left from an earlier drop is cleared by every drop.
    QVERIFY(model->addFile({ QUrl::fromLocalFile(write(QStringLiteral("old.txt"), "old")) }));
    // Entries become URLs in the order given, because the model must keep that order. The folder
    // entries are really created, so they are refused for being folders and not for being absent.
    QList<QUrl> urls;
    for (const QString &entry : drop) {
        // Takes everything after the first colon, so the colon inside a remote URL survives.
        const QString value = entry.section(QLatin1Char(':'), 1);
        if (entry.startsWith(QLatin1String("file:"))) {
            urls.append(QUrl::fromLocalFile(write(value, "contents")));
        } else if (entry.startsWith(QLatin1String("dir:"))) {
            QVERIFY(QDir(m_plain.path()).mkpath(value));
            urls.append(QUrl::fromLocalFile(m_plain.filePath(value)));
        } else {
            urls.append(QUrl(value));
        }
    }
    if (form == QLatin1String("script")) {
        QStringList quoted;
        for (const QUrl &url : qAsConst(urls))
            quoted.append(QLatin1Char('"') + url.toString() + QLatin1Char('"'));
        runInScene(QStringLiteral("fileDropped([") + quoted.join(QLatin1Char(','))
            + QStringLiteral("].map(function(u) { return Qt.resolvedUrl(u); }))"));
    } else if (form == QLatin1String("list")) {
        m_front->main->fileDropped(QVariant::fromValue(urls));
    } else if (form == QLatin1String("strings")) {
        QStringList texts;
        for (const QUrl &url : qAsConst(urls))
            texts.append(url.toString());
        m_front->main->fileDropped(texts);
    } else {
        // The "single" form needs at least one entry in its row, as first() on an empty list is
        // not allowed.
        m_front->main->fileDropped(urls.first());
    }

    // Reads the names back row by row. "old.txt", added before the drop, must be gone even when
    // the drop itself admits nothing.
    QStringList names;
    for (int row = 0; row < model->count(); ++row)
        names.append(model->entryAt(row).url.fileName());
    QCOMPARE(names, admitted);
    QCOMPARE(calledNames(mainWindow()).contains(QStringLiteral("showFileShareDialog")), dialog);
    // Folders and remote files are passed over silently, so no row may produce a message box.
    QCOMPARE(boxes(mainWindow()), QStringList());
}

void tst_QuickMainFiles::oversizeDrop_data()
{
    QTest::addColumn<QVariant>("limit"); // as the environment sends it
    // Size of the big file in bytes. For the first row, 2,000,000 divided twice by 1000 is 2, and
    // 2 times 1024 times 1024 is 2,097,152, so 2,097,153 is the smallest size refused.
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("written"); // the limit as the box writes it; empty: admitted

    // Sent in thousands, read in 1024s: 2,000,000 as sent is 2 MB.
    QTest::newRow("one byte over two megabytes") << QVariant(2000000) << 2097153 << "2.0 MB";
    // The environment may also send the limit as text. 2000 bytes is over 1536 whether a kilobyte
    // is counted as 1000 or as 1024.
    QTest::newRow("kilobytes") << QVariant(QStringLiteral("1536")) << 2000 << "1.5 KB";
    QTest::newRow("bytes") << QVariant(100) << 101 << "100.0 bytes";
    // The limit is inclusive: 100 bytes pass under a limit of 100, while 101 in the row above do
    // not.
    QTest::newRow("exactly the limit") << QVariant(100) << 100 << QString();
    QTest::newRow("no limit") << QVariant() << 5000 << QString();
}

void tst_QuickMainFiles::oversizeDrop()
{
    QFETCH(QVariant, limit);
    QFETCH(int, size);
    QFETCH(QString, written);
    runtimeEnvironmentMgr()->setMaxUploadSize(limit);
    // The small file comes first and would pass alone, so an empty model afterwards shows that the
    // refusal covers the files already looked at.
    const QString small = write(QStringLiteral("small.txt"), "x");
    const QString big = write(QStringLiteral("big.bin"), QByteArray(size, 'b'));

    m_front->main->fileDropped(
        QVariant::fromValue(QList<QUrl> { QUrl::fromLocalFile(small), QUrl::fromLocalFile(big) }));

    FileSharePrepareModel *model = m_front->main->filePrepareModel();
    if (written.isEmpty()) {
        QCOMPARE(model->count(), 2);
        // Compares the full list of calls, so a message box beside the dialog would fail as well.
        QCOMPARE(calledNames(mainWindow()), QStringList { "showFileShareDialog" });
        return;
    }
    // One file too big refuses the whole drop.
    QCOMPARE(model->count(), 0);
    QCOMPARE(boxes(mainWindow()),
        QStringList { "Error|The file you are attempting to upload exceeds the maximum file size "
                      "of "
            + written + " set by your administrator." });
    QVERIFY(!calledNames(mainWindow()).contains(QStringLiteral("showFileShareDialog")));
}

// ---- Uploads

void tst_QuickMainFiles::uploads_data()
{
    QTest::addColumn<bool>("memo"); // a voice memo from memory, else a file
    QTest::addColumn<bool>("room"); // the target is a room, else a one-to-one conversation
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mimeType");
    // Size expected in the message. Rows without one must send no picture data, with width and
    // height both 0.
    QTest::addColumn<QSize>("picture"); // an invalid size: no picture data

    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage image(48, 20, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(&buffer, "PNG");
    }
    // Bytes that do not simply repeat, so blocks that were swapped or lost would show after
    // decryption. i * 7 starts again every 256 bytes, and i / 251 shifts each round: index 0 gives
    // 0, while index 256 gives 1792 + 1, which is 1 as a byte.
    QByteArray document(70000, '\0');
    for (int i = 0; i < document.size(); ++i)
        document[i] = char(i * 7 + i / 251);

    QTest::newRow("document to a one-to-one conversation")
        << false << false << "report.pdf" << document << "application/pdf" << QSize();
    QTest::newRow("picture to a room")
        << false << true << "sunset.png" << png << "image/png" << QSize(48, 20);
    // Receivers decode it turned; its size is the one shown.
    QTest::newRow("photo turned by its EXIF data")
        << false << true << "portrait.jpg"
        << tovratest::jpegWithOrientation(tovratest::redLeftBlueRight(48, 20), 6) << "image/jpeg"
        << QSize(20, 48);
    // The type comes from the name and not from the contents: data that cannot be decoded is still
    // sent as image/png, only without picture dimensions.
    QTest::newRow("picture that does not decode still goes, as a file")
        << false << false << "broken.png" << QByteArray("not a picture") << "image/png" << QSize();
    QTest::newRow("empty file") << false << false << "empty.txt" << QByteArray() << "text/plain"
                                << QSize();
    // The 16-byte pattern repeated 300 times makes 4800 bytes, long enough for the later check
    // that the cipher file does not contain the start of the plaintext.
    QTest::newRow("voice memo") << true << false << "Voice memo.wav"
                                << QByteArray("RIFF....WAVEfmt ").repeated(300) << "audio/x-wav"
                                << QSize();
}

void tst_QuickMainFiles::uploads()
{
    QFETCH(bool, memo);
    QFETCH(bool, room);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mimeType);
    QFETCH(QSize, picture);

    TovraConvo *target = room ? groupOrRoom(QStringLiteral("R-files"), TovraConvo::Room,
                             QStringLiteral("Files"), { contact(QStringLiteral("bob")) })
                              : oneToOne(contact(QStringLiteral("bob")));
    // A room is synchronized before it is used as a target here, while a one-to-one conversation
    // needs no such step.
    if (room)
        QVERIFY(synchronize(target));
    // The model picks up the new conversation with a delay. Uploading before it is listed would
    // count as an upload without a target and be dropped.
    QTRY_VERIFY((room ? m_front->main->secureRoomModel() : m_front->main->oneToOneModel())
                    ->findItem(target->vGroupId()));

    // Comment and duration are filled in for both kinds. The checks below then show that a memo
    // leaves out the comment and a file leaves out the duration.
    FileSharePrepareItem item;
    item.newFileNameFile = QStringLiteral("shown ") + fileName;
    item.comments = QStringLiteral("have a look");
    item.convo = target->vGroupId();
    item.accepted = true;
    item.duration = 4321;
    const QString plainPath = write(fileName, bytes);
    if (memo) {
        m_front->main->slotVoiceMemoUploadAccepted(item, bytes);
    } else {
        item.url = QUrl::fromLocalFile(plainPath);
        m_front->main->slotUploadAccepted(item);
    }
    // Encryption runs on a pool thread and the upload is scheduled only when its result is back on
    // this thread, so the test has to wait and keep handling events.
    QTRY_COMPARE(s_files->uploads.size(), 1);

    const RecordingFileTransfer::Upload upload = s_files->uploads.first();
    QCOMPARE(upload.convo, target);
    const FileInfo &info = upload.info;
    // The receiver sees the name entered in the dialog, not the name on disk, which lacks the
    // "shown " prefix.
    QCOMPARE(info.name, QStringLiteral("shown ") + fileName);
    QCOMPARE(info.metadata.mimeType, mimeType);
    QCOMPARE(info.metadata.size, qint64(bytes.size()));
    QCOMPARE(info.metadata.cloudEntries.size(), 1);
    const TovraCore::CloudFileEntry entry = info.metadata.cloudEntries.first();
    // Anchored at both ends, so the id is nothing but the guid. This matters because the id also
    // serves as the file name in the attachments folder.
    QVERIFY2(QRegularExpression(QStringLiteral("\\A[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\z"))
                 .match(entry.guid)
                 .hasMatch(),
        qPrintable(entry.guid));
    QCOMPARE(entry.key.size(), 32);
    QCOMPARE(entry.fromWire, 1);
    QCOMPARE(upload.path, runtimeAttachmentFilesDir().absoluteFilePath(entry.guid));
    QCOMPARE(info.metadata.comment, memo ? QString() : QStringLiteral("have a look"));
    QCOMPARE(info.metadata.hasAudioMeta, memo);
    QCOMPARE(info.metadata.duration, memo ? qint64(4321) : qint64(0));
    QCOMPARE(info.metadata.hasImageMeta, picture.isValid());
    QCOMPARE(QSize(info.metadata.width, info.metadata.height),
        picture.isValid() ? picture : QSize(0, 0));
    QVERIFY(!info.metadata.isScreenshot);
    QVERIFY(info.variants.isEmpty());
    QCOMPARE(info.selectedVariant, -1);

    // The attachments folder holds the cipher file only, whose digest the message names and
    // which opens under the file key to the plain bytes.
    QCOMPARE(entriesOf(runtimeAttachmentFilesDir()), QStringList { entry.guid });
    // The digest covers the encrypted bytes as stored, not the plaintext, so it can be compared
    // without the key.
    QCOMPARE(info.metadata.fileHash, sha512Hex(upload.path));
    QFile cipher(upload.path);
    QVERIFY(cipher.open(QIODevice::ReadOnly));
    const QByteArray stored = cipher.readAll();
    // Even an empty file must give a non-empty cipher file, because authenticated encryption
    // stores more than the text itself.
    QVERIFY(stored.size() > bytes.size());
    // Contents under 16 bytes skip the search: "not a picture" has only 13, and the empty start of
    // an empty file would be found in every file.
    QVERIFY(bytes.size() < 16 || !stored.contains(bytes.left(16)));
    QByteArray opened;
    if (bytes.isEmpty()) {
        // An empty plain file encrypts to an empty plaintext, which reads back as "nothing".
        QVERIFY(!decryptFileToBytesGCM(entry.key, upload.path, opened));
    } else {
        QVERIFY(decryptFileToBytesGCM(entry.key, upload.path, opened));
        QCOMPARE(opened, bytes);
    }
    QCOMPARE(boxes(mainWindow()), QStringList());

    // The next upload of the same file has its own transfer id and key.
    if (!memo) {
        // The item is reused unchanged, so a different id and key can only come from the
        // controller. Sharing a key would let one message's key open the other upload.
        m_front->main->slotUploadAccepted(item);
        QTRY_COMPARE(s_files->uploads.size(), 2);
        const auto second = s_files->uploads.at(1).info.metadata.cloudEntries.first();
        QVERIFY(second.guid != entry.guid);
        QVERIFY(second.key != entry.key);
    }
}

void tst_QuickMainFiles::uploadWithoutTarget()
{
    FileSharePrepareItem item;
    item.url = QUrl::fromLocalFile(write(QStringLiteral("lost.txt"), "lost"));
    item.newFileNameFile = QStringLiteral("lost.txt");
    item.convo = QStringLiteral("no-such-conversation");
    m_front->main->slotUploadAccepted(item);
    m_front->main->slotVoiceMemoUploadAccepted(item, QByteArray("RIFF"));
    // Proving that nothing happens needs a fixed end point: the pool is drained and its queued
    // results are handled, so a wrongly started upload would have shown up before the checks.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(s_files->uploads.isEmpty());
    QCOMPARE(entriesOf(runtimeAttachmentFilesDir()), QStringList());
    QCOMPARE(boxes(mainWindow()), QStringList());
}

// The recorder asks before it lets a memo go, so a memo the controller would drop stays with
// the user.
void tst_QuickMainFiles::voiceMemoOnlyForAConversationWhileConnected()
{
    TovraConvo *bob = oneToOne(contact(QStringLiteral("bob")));
    QTRY_VERIFY(m_front->main->oneToOneModel()->findItem(bob->vGroupId()));
    VoiceMemoRecorder *recorder = m_front->main->voiceMemoRecorder();
    DashboardData *dashboard = m_front->main->dashboardData();
    // The connection state is saved here and restored at the end, so the checks below leave the
    // dashboard as they found it.
    const bool wasConnected = dashboard->isServerConnected();
    dashboard->setIsServerConnected(true);
    // Both conditions are tested apart: a known conversation while connected passes, then an
    // unknown or empty id fails, and finally the known one fails once the connection is off.
    QVERIFY(recorder->canSendTo(bob->vGroupId()));
    QVERIFY(!recorder->canSendTo(QStringLiteral("no-such-conversation")));
    QVERIFY(!recorder->canSendTo(QString()));
    dashboard->setIsServerConnected(false);
    QVERIFY(!recorder->canSendTo(bob->vGroupId()));
    dashboard->setIsServerConnected(wasConnected);
}

void tst_QuickMainFiles::conversationGoneWhileEncrypting()
{
    TovraConvo *bob = oneToOne(contact(QStringLiteral("bob")));
    QTRY_VERIFY(m_front->main->oneToOneModel()->findItem(bob->vGroupId()));
    FileSharePrepareItem item;
    item.url = QUrl::fromLocalFile(write(QStringLiteral("late.txt"), "late"));
    item.newFileNameFile = QStringLiteral("late.txt");
    item.convo = bob->vGroupId();
    // Starts the encryption and returns. Its result can be handled only when this thread processes
    // events, so the detaching that follows comes first however fast the worker is.
    m_front->main->slotUploadAccepted(item);
    // The list loses the conversation before the finished encryption is handled.
    m_front->main->oneToOneModel()->detachConvoList();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(s_files->uploads.isEmpty());
    // The cipher file may already have been written when the target turns out to be gone, so the
    // controller has to delete it and not merely skip the upload.
    QCOMPARE(entriesOf(runtimeAttachmentFilesDir()), QStringList());
}

void tst_QuickMainFiles::encryptionFailure_data()
{
    QTest::addColumn<QString>("kind"); // "missing file", "memo without bytes", "unreadable file"
    QTest::addColumn<QString>("box");
    const QString fileBox
        = QStringLiteral("Error|The file could not be encrypted and was not sent.");
    QTest::newRow("file gone before the encryption") << "missing file" << fileBox;
    QTest::newRow("unreadable file") << "unreadable file" << fileBox;
    QTest::newRow("voice memo without bytes")
        << "memo without bytes"
        << QStringLiteral("Error|The voice memo could not be encrypted and was not sent.");
}

void tst_QuickMainFiles::encryptionFailure()
{
    QFETCH(QString, kind);
    QFETCH(QString, box);
    TovraConvo *bob = oneToOne(contact(QStringLiteral("bob")));
    QTRY_VERIFY(m_front->main->oneToOneModel()->findItem(bob->vGroupId()));
    FileSharePrepareItem item;
    item.newFileNameFile = QStringLiteral("secret.txt");
    item.convo = bob->vGroupId();
    if (kind == QLatin1String("memo without bytes")) {
        m_front->main->slotVoiceMemoUploadAccepted(item, QByteArray());
    } else {
        // No test writes this name, so the path does not exist when the encryption tries to read
        // it.
        QString path = m_plain.filePath(QStringLiteral("gone.txt"));
        if (kind == QLatin1String("unreadable file")) {
            // A folder under a file's name: nothing can be read from it.
            path = m_plain.filePath(QStringLiteral("folder.txt"));
            QVERIFY(QDir().mkpath(path));
        }
        item.url = QUrl::fromLocalFile(path);
        m_front->main->slotUploadAccepted(item);
    }
    // The failure is reported from the pool thread's result, so the box appears only after some
    // events. Comparing the whole list also rules out a second box for the same failure.
    QTRY_COMPARE(boxes(mainWindow()), QStringList { box });
    // Nothing scheduled, nothing left in the attachments folder: no plain copy ever goes out.
    QVERIFY(s_files->uploads.isEmpty());
    QCOMPARE(entriesOf(runtimeAttachmentFilesDir()), QStringList());
}

// ---- Saving and opening

void tst_QuickMainFiles::saveThroughChooser_data()
{
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QString>("defaultName");
    QTest::addColumn<QString>("answer"); // the chooser's answer; empty: cancelled
    // The three outcomes differ: a name follows the download folder, an empty text offers the
    // folder alone, and "-" means the request was dropped before the chooser was shown.
    QTest::addColumn<QString>("startName"); // after the download folder; "-": not asked

    QTest::newRow("chosen place") << kGuid << "report.pdf"
                                  << "/tmp/elsewhere/r.pdf"
                                  << "report.pdf";
    // The proposed name comes from the sender, so only its last part is used: "../../etc/passwd"
    // is offered as "passwd" inside the download folder.
    QTest::newRow("folders of the name are not offered") << kGuid << "../../etc/passwd"
                                                         << "/tmp/p"
                                                         << "passwd";
    QTest::newRow("a name '..' offers the folder itself") << kGuid << ".."
                                                          << "/tmp/dots"
                                                          << "";
    QTest::newRow("cancelled") << kGuid << "report.pdf" << QString() << "report.pdf";
    QTest::newRow("no transfer id") << QString() << "report.pdf"
                                    << "/tmp/x"
                                    << "-";
    QTest::newRow("no name") << kGuid << QString() << "/tmp/x"
                             << "-";
    // The id becomes part of file names elsewhere, so one that contains separators is refused
    // outright even though the name and the answer are fine.
    QTest::newRow("transfer id that is a path") << "../../attachments/x"
                                                << "report.pdf"
                                                << "/tmp/x"
                                                << "-";
}

void tst_QuickMainFiles::saveThroughChooser()
{
    QFETCH(QString, guid);
    QFETCH(QString, defaultName);
    QFETCH(QString, answer);
    QFETCH(QString, startName);
    // The folder ends in a slash and the name is appended to it, so the expected start path is
    // simply the two texts joined.
    m_front->app.coreSettings()->setDownloadDirectory(QStringLiteral("/home/user/Downloads/"));
    m_chooserAnswer = answer;

    m_front->main->slotDownloadFile(guid, kKeyHex, defaultName);

    if (startName == QLatin1String("-")) {
        QCOMPARE(m_chooserCalls, QStringList());
        QVERIFY(s_files->downloads.isEmpty());
        return;
    }
    QCOMPARE(m_chooserCalls,
        QStringList { QStringLiteral("Save File|/home/user/Downloads/") + startName });
    if (answer.isEmpty()) {
        QVERIFY(s_files->downloads.isEmpty());
        return;
    }
    QCOMPARE(s_files->downloads.size(), 1);
    const RecordingFileTransfer::Download download = s_files->downloads.first();
    QCOMPARE(download.guid, guid);
    QCOMPARE(download.key, QByteArray::fromHex(kKeyHex.toLatin1()));
    QCOMPARE(download.key.size(), 32);
    // The chosen path is used as it stands, even outside the download folder, because the user
    // picked it.
    QCOMPARE(download.path, answer);
    QVERIFY(download.showStatus);
    QVERIFY(!download.openAfter);
}

void tst_QuickMainFiles::previewNames_data()
{
    QTest::addColumn<QString>("defaultName");
    QTest::addColumn<QString>("suffix"); // after "Preview_" + guid

    QTest::newRow("longer stem keeps its suffix") << "ab.txt"
                                                  << ".txt";
    // The dot has to be at index 2 or later to count: "ab.txt" keeps ".txt", while "a.txt" has its
    // dot at index 1 and loses the suffix.
    QTest::newRow("one-letter stem: dot at position 1") << "a.txt"
                                                        << "";
    QTest::newRow("hidden-file name") << ".bashrc"
                                      << "";
    QTest::newRow("no dot") << "README"
                            << "";
    QTest::newRow("last suffix only") << "backup.tar.gz"
                                      << ".gz";
    QTest::newRow("case kept") << "photo.JPG"
                               << ".JPG";
    // Ten characters after the dot are the most that is kept. One more and the suffix is dropped
    // whole, not shortened.
    QTest::newRow("ten characters") << "data.abcdefghij"
                                    << ".abcdefghij";
    QTest::newRow("eleven characters") << "data.abcdefghijk"
                                       << "";
    // The last dot is followed by "/etc". Keeping that would put a separator into the file name
    // and lead out of the preview folder, so the suffix is dropped.
    QTest::newRow("separator after the dot") << "a.b/../../etc"
                                             << "";
    QTest::newRow("backslashes after the dot") << "name.x\\..\\y"
                                               << "";
    QTest::newRow("space in the suffix") << "notes.t xt"
                                         << "";
    QTest::newRow("trailing dot") << "notes."
                                  << "";
    QTest::newRow("letters beyond ASCII") << "cafe.caf\u00e9"
                                          << "";
}

void tst_QuickMainFiles::previewNames()
{
    QFETCH(QString, defaultName);
    QFETCH(QString, suffix);
    // Calls the static function directly, as no controller exists for this table. The guid keeps
    // two messages with the same file name from sharing one preview file.
    QCOMPARE(tovraQuickMain::previewFileName(kGuid, defaultName),
        QStringLiteral("Preview_") + kGuid + suffix);
}

void tst_QuickMainFiles::openAfterFetch_data()
{
    // Steps: "write" (the fetched plain file appears), "complete", "error", "canceled" (the
    // transfer's status for the id), "other complete" (another id completes), "cancel" (the
    // screens cancel the download).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("opened");

    QTest::newRow("fetched, then opened") << QStringList { "write", "complete" } << 1;
    // The first "complete" finds no file at the preview path, so it must not use up the pending
    // opening, which waits for the completion that follows the written file.
    QTest::newRow("an upload of the same id ends first")
        << QStringList { "complete", "write", "complete" } << 1;
    QTest::newRow("opened once") << QStringList { "write", "complete", "complete" } << 1;
    // An error ends the pending opening, so a file and a completion that turn up afterwards open
    // nothing.
    QTest::newRow("failed fetch") << QStringList { "error", "write", "complete" } << 0;
    QTest::newRow("canceled by the service")
        << QStringList { "canceled", "write", "complete" } << 0;
    QTest::newRow("cancelled from the screens")
        << QStringList { "cancel", "write", "complete" } << 0;
    QTest::newRow("another transfer completes") << QStringList { "write", "other complete" } << 0;
}

void tst_QuickMainFiles::openAfterFetch()
{
    QFETCH(QStringList, steps);
    QFETCH(int, opened);
    // "report.pdf" gives a preview name ending in ".pdf". The path is worked out before the
    // command runs so that an old copy can be planted there.
    const QString preview
        = runtimePreviewDir().absoluteFilePath(QStringLiteral("Preview_") + kGuid + ".pdf");
    {
        QFile stale(preview);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("an earlier copy");
    }

    m_front->main->slotOpenFile(kGuid, kKeyHex, QStringLiteral("report.pdf"));

    // Any earlier copy is gone before the fetch, which is not told to open anything itself.
    QVERIFY(!QFile::exists(preview));
    // The download is scheduled during the call itself, so no waiting is needed before looking at
    // it.
    QCOMPARE(s_files->downloads.size(), 1);
    const RecordingFileTransfer::Download download = s_files->downloads.first();
    QCOMPARE(download.guid, kGuid);
    QCOMPARE(download.key, QByteArray::fromHex(kKeyHex.toLatin1()));
    QCOMPARE(download.path, preview);
    QVERIFY(download.showStatus);
    QVERIFY(!download.openAfter);

    // connectServices() is not called here, so slotOpenFile() alone must be enough for the
    // completion to be noticed.
    TovraFileTransferService &service = s_files->service;
    for (const QString &step : steps) {
        if (step == QLatin1String("write")) {
            // The file is closed when this branch ends, before the next step reports completion,
            // so the controller finds the full contents on disk.
            QFile plain(preview);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("%PDF-1.4 a document");
        } else if (step == QLatin1String("cancel")) {
            m_front->main->slotCancelDownload(kGuid);
        } else if (step == QLatin1String("other complete")) {
            emit service.statusChanged(QStringLiteral("1111"), QStringLiteral("complete"), 1.0f,
                QStringLiteral("other.pdf"));
        } else {
            emit service.statusChanged(kGuid, step, 1.0f, QStringLiteral("report.pdf"));
        }
    }
    // Emitting the signal runs the controller's handler at once, so the count is final here
    // without waiting.
    QCOMPARE(m_opened.size(), opened);
    if (opened)
        QCOMPARE(m_opened.first(), QUrl::fromLocalFile(preview));
    QCOMPARE(boxes(mainWindow()), QStringList());
}

void tst_QuickMainFiles::downloadRowsNameTheFile_data()
{
    // The transfer reports the name of the file it writes; the row shows the message's own.
    QTest::addColumn<QString>("how"); // "open" or "save"
    // Each report is "status|name" with the name as the transfer gives it, which for an opened
    // file is that of the preview copy.
    QTest::addColumn<QStringList>("reports"); // "status|reported name"
    QTest::addColumn<QStringList>("shown"); // the names the transfer rows get

    const QString preview = QStringLiteral("Preview_") + kGuid + ".pdf";
    QTest::newRow("opened: the preview copy is not named")
        << "open" << QStringList { "downloading|" + preview, "complete|" + preview }
        << QStringList { "report.pdf", "report.pdf" };
    QTest::newRow("saved under another name")
        << "save" << QStringList { "downloading|r.pdf", "complete|r.pdf" }
        << QStringList { "report.pdf", "report.pdf" };
    // An error keeps the record of the download, since the user may retry it, so the second report
    // still finds the message's name.
    QTest::newRow("failed, reported twice")
        << "open" << QStringList { "error|" + preview, "error|" + preview }
        << QStringList { "report.pdf", "report.pdf" };
    // Uploads and downloads of one message share an id. The upload's own reports must pass through
    // unchanged, and its completion must not end the record of the download.
    QTest::newRow("an upload of the same id keeps its name")
        << "open"
        << QStringList { "uploading|mine.pdf", "complete|mine.pdf", "complete|" + preview }
        << QStringList { "mine.pdf", "mine.pdf", "report.pdf" };
}

void tst_QuickMainFiles::downloadRowsNameTheFile()
{
    QFETCH(QString, how);
    QFETCH(QStringList, reports);
    QFETCH(QStringList, shown);
    // Without a message service the fixture leaves the transfer reports unconnected.
    m_front->main->fileController()->connectServices();
    // The chooser's file name differs from the message's, which makes visible which of the two the
    // row shows.
    m_chooserAnswer = QStringLiteral("/tmp/elsewhere/r.pdf");
    if (how == QLatin1String("open"))
        m_front->main->slotOpenFile(kGuid, kKeyHex, QStringLiteral("report.pdf"));
    else
        m_front->main->slotDownloadFile(kGuid, kKeyHex, QStringLiteral("report.pdf"));
    QCOMPARE(s_files->downloads.size(), 1);

    for (const QString &report : reports) {
        const QStringList parts = report.split(QLatin1Char('|'));
        emit s_files->service.statusChanged(kGuid, parts.at(0), 0.5f, parts.at(1));
    }
    QStringList names;
    for (const QVariantList &args :
        calledArgs(mainWindow(), QStringLiteral("updateFileProgressBar"))) {
        // Argument 0 of the progress call is the transfer id and argument 3 the name written in
        // the row.
        QCOMPARE(args.value(0).toString(), kGuid);
        names.append(args.value(3).toString());
    }
    QCOMPARE(names, shown);
}

void tst_QuickMainFiles::refusedTypes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");

    // Covers upper and mixed case, a library with version numbers after its suffix
    // ("libfoo.so.1.2") and a name with folders in front of it.
    const char *const programs[] = { "setup.exe", "INSTALL.EXE", "tool.com", "screen.scr",
        "libfoo.so", "libfoo.so.1.2", "helper.dll", "lib.dylib", "run.sh", "build.py", "x.pl",
        "x.rb", "old.csh", "start.desktop", "app.jar", "Tool-x86_64.AppImage", "RUN.BAT", "go.cmd",
        "script.ps1", "code.js", "macro.vbs", "setup.msi", "link.lnk", "folder/../setup.exe" };
    for (const char *name : programs)
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    // The last suffix decides, so "script.sh.txt" is a text. A bare "exe" or "so" has no dot and
    // is an ordinary name.
    const char *const documents[]
        = { "report.pdf", "photo.jpg", "notes.txt", "archive.zip", "song.mp3", "README",
              "script.sh.txt", "desktop.png", "exe", "so", "data.json", "page.html", "sheet.csv" };
    for (const char *name : documents)
        QTest::newRow(name) << QString::fromLatin1(name) << false;
}

void tst_QuickMainFiles::refusedTypes()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    QCOMPARE(tovraQuickMain::isRefusedForOpening(name), refused);
}

void tst_QuickMainFiles::refusedFileAsksToSave_data()
{
    // Index into the box's button list, where 0 is "Save" and 1 is "Cancel".
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("saved");
    QTest::newRow("save") << 0 << true;
    QTest::newRow("cancel") << 1 << false;
}

void tst_QuickMainFiles::refusedFileAsksToSave()
{
    QFETCH(int, button);
    QFETCH(bool, saved);
    m_front->app.coreSettings()->setDownloadDirectory(QStringLiteral("/home/user/Downloads/"));
    m_chooserAnswer = QStringLiteral("/tmp/setup.exe");

    m_front->main->slotOpenFile(kGuid, kKeyHex, QStringLiteral("setup.exe"));

    // Nothing fetched into the preview folder; the user is asked to save instead.
    QVERIFY(s_files->downloads.isEmpty());
    QCOMPARE(calledNames(mainWindow()), QStringList { "showMessageBox" });
    const QVariantList args = calledArgs(mainWindow(), QStringLiteral("showMessageBox")).first();
    QCOMPARE(args.value(1).toString(), QStringLiteral("Open File"));
    QCOMPARE(args.value(2).toList(), (QVariantList { "Save", "Cancel" }));
    // The answer runs the save command before returning, so the chooser and the download can be
    // checked on the next lines.
    QVERIFY(answerLastBox(mainWindow(), button));
    QCOMPARE(m_chooserCalls.size(), saved ? 1 : 0);
    QCOMPARE(s_files->downloads.size(), saved ? 1 : 0);
    if (saved) {
        QCOMPARE(
            m_chooserCalls.first(), QStringLiteral("Save File|/home/user/Downloads/setup.exe"));
        QCOMPARE(s_files->downloads.first().path, QStringLiteral("/tmp/setup.exe"));
        // Saving a program must not turn into opening it once the transfer ends.
        QVERIFY(!s_files->downloads.first().openAfter);
    }
    QVERIFY(m_opened.isEmpty());
}

void tst_QuickMainFiles::fetchedProgramWithoutSuffix_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("opened");

    // The literal is split after \x7f because the E that follows is itself a hexadecimal digit and
    // would be read into the escape. The lengths are given explicitly since the later pieces
    // contain zero bytes, at which a plain C string would end.
    QByteArray elf("\x7f"
                   "ELF\x02\x01\x01",
        7);
    elf.append(QByteArray(9, '\0'));
    elf.append(QByteArray("\x02\x00\x3e\x00", 4)); // an x86-64 program
    elf.append(QByteArray(48, '\0'));
    QTest::newRow("program") << elf << false;
    QTest::newRow("shell script") << QByteArray("#!/bin/sh\nrm -rf ~\n") << false;
    QTest::newRow("plain text") << QByteArray("just some words\n") << true;
}

void tst_QuickMainFiles::fetchedProgramWithoutSuffix()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, opened);
    // A name without a suffix gives no reason to refuse it beforehand, so the file is fetched and
    // can be judged only by its contents.
    m_front->main->slotOpenFile(kGuid, kKeyHex, QStringLiteral("tool"));
    QCOMPARE(s_files->downloads.size(), 1);
    const QString preview = s_files->downloads.first().path;
    QCOMPARE(QFileInfo(preview).fileName(), QStringLiteral("Preview_") + kGuid);
    {
        // Written and closed before the completion is emitted, because the controller inspects the
        // file while handling that signal.
        QFile plain(preview);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write(contents);
    }
    emit s_files->service.statusChanged(kGuid, QStringLiteral("complete"), 1.0f, "tool");

    QCOMPARE(m_opened.size(), opened ? 1 : 0);
    // A refused program is also deleted from the preview folder, while an opened document stays
    // there for the application that shows it.
    QCOMPARE(QFile::exists(preview), opened);
    QCOMPARE(calledNames(mainWindow()),
        opened ? QStringList() : QStringList { QStringLiteral("showMessageBox") });
}

void tst_QuickMainFiles::cancelAndRetry_data()
{
    QTest::addColumn<QString>("command"); // the slot
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QStringList>("sent"); // "command:guid"

    const QStringList none;
    QTest::newRow("cancel download") << "cancelDownload" << kGuid << QStringList { "1:" + kGuid };
    QTest::newRow("cancel upload") << "cancelUpload" << kGuid << QStringList { "2:" + kGuid };
    QTest::newRow("retry upload") << "retryUpload" << kGuid << QStringList { "3:" + kGuid };
    // Retrying a download is not a numbered command. It schedules the download again from the
    // record kept for its row, and without a record there is no key or path to use.
    QTest::newRow("retry download of no row does nothing") << "retryDownload" << kGuid << none;
    // Each command must check the id before passing it on: an empty id and one that contains path
    // separators both send nothing.
    for (const char *command : { "cancelDownload", "cancelUpload", "retryUpload" }) {
        QTest::addRow("%s without id", command) << command << QString() << none;
        QTest::addRow("%s with a path as id", command) << command << "../preview/x" << none;
    }
}

void tst_QuickMainFiles::cancelAndRetry()
{
    QFETCH(QString, command);
    QFETCH(QString, guid);
    QFETCH(QStringList, sent);
    tovraQuickMain &main = *m_front->main;
    if (command == QLatin1String("cancelDownload"))
        main.slotCancelDownload(guid);
    else if (command == QLatin1String("cancelUpload"))
        main.slotCancelUpload(guid);
    else if (command == QLatin1String("retryUpload"))
        main.slotRetryUpload(guid);
    else
        main.slotRetryDownload(guid);
    // The complete list is compared, so a command sent twice or followed by another one would
    // fail.
    QCOMPARE(s_files->commands, sent);
    QVERIFY(s_files->downloads.isEmpty() && s_files->uploads.isEmpty());
}

void tst_QuickMainFiles::retryDownloadRestartsItsRow_data()
{
    QTest::addColumn<QString>("how"); // "open" or "save"
    // A status the service reports, or "user cancel" for a cancellation from the screens whose
    // report has not arrived yet.
    QTest::addColumn<QString>("end"); // how the first transfer ended
    QTest::addColumn<bool>("retried");
    QTest::newRow("saved, failed") << "save"
                                   << "error" << true;
    QTest::newRow("opened, failed") << "open"
                                    << "error" << true;
    QTest::newRow("saved, completed: nothing to retry") << "save"
                                                        << "complete" << false;
    QTest::newRow("opened, cancelled: nothing to retry") << "open"
                                                         << "canceled" << false;
    QTest::newRow("saved, cancelled by the user, not yet reported") << "save"
                                                                    << "user cancel" << false;
}

void tst_QuickMainFiles::retryDownloadRestartsItsRow()
{
    QFETCH(QString, how);
    QFETCH(QString, end);
    QFETCH(bool, retried);
    // Connects the transfer reports to the rows, which the progress checks in this test rely on.
    m_front->main->fileController()->connectServices();
    m_chooserAnswer = QStringLiteral("/tmp/elsewhere/r.pdf");
    const bool open = how == QLatin1String("open");
    if (open)
        m_front->main->slotOpenFile(kGuid, kKeyHex, QStringLiteral("report.pdf"));
    else
        m_front->main->slotDownloadFile(kGuid, kKeyHex, QStringLiteral("report.pdf"));
    QCOMPARE(s_files->downloads.size(), 1);
    const RecordingFileTransfer::Download first = s_files->downloads.first();
    // The transfer names the file it writes: "r.pdf" for a saved one, the preview name for an
    // opened one. Both differ from "report.pdf", so the source of a row's name can be told.
    const QString reported = QFileInfo(first.path).fileName();
    TovraFileTransferService &service = s_files->service;
    if (end == QLatin1String("user cancel")) {
        m_front->main->slotCancelDownload(kGuid);
        // Removes the cancel command just sent, so the later check that no command was recorded
        // concerns the retry alone.
        s_files->commands.clear();
        end = QStringLiteral("canceled"); // reported after the retry was asked for
    } else {
        emit service.statusChanged(kGuid, end, 0.5f, reported);
    }

    m_front->main->slotRetryDownload(kGuid);
    // After a user's cancellation this is the first report to arrive, and it must not bring the
    // download back. For the other rows it repeats the ending already reported.
    if (!retried)
        emit service.statusChanged(kGuid, end, 0.5f, reported);
    QCOMPARE(s_files->downloads.size(), retried ? 2 : 1);
    QVERIFY(s_files->commands.isEmpty());
    if (retried) {
        const RecordingFileTransfer::Download again = s_files->downloads.last();
        QCOMPARE(again.guid, kGuid);
        QCOMPARE(again.key, QByteArray::fromHex(kKeyHex.toLatin1()));
        // The retry goes to the place chosen the first time, so the user is not sent through the
        // chooser again.
        QCOMPARE(again.path, first.path);
        QVERIFY(again.showStatus);
        // Its row still names the file as the message does, and an opened one opens.
        if (open) {
            // The recorder moves no bytes, so the fetched file has to be put in place before
            // completion is reported. Otherwise nothing would be there to open.
            QFile plain(first.path);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("%PDF-1.4 a document");
        }
        emit service.statusChanged(kGuid, QStringLiteral("complete"), 1.0f, reported);
        QCOMPARE(m_opened.size(), open ? 1 : 0);
        const QList<QVariantList> rows
            = calledArgs(mainWindow(), QStringLiteral("updateFileProgressBar"));
        QCOMPARE(rows.last().value(3).toString(), QStringLiteral("report.pdf"));
    }
    // Once the transfer completed or was cancelled its record is gone: a later report of the id
    // is named as reported, and a retry finds nothing.
    emit service.statusChanged(kGuid, QStringLiteral("downloading"), 0.1f, reported);
    QCOMPARE(calledArgs(mainWindow(), QStringLiteral("updateFileProgressBar"))
                 .last()
                 .value(3)
                 .toString(),
        reported);
    // The count is taken now because it is 1 or 2 depending on the row. What matters is that a
    // further retry adds nothing.
    const int downloads = s_files->downloads.size();
    m_front->main->slotRetryDownload(kGuid);
    QCOMPARE(s_files->downloads.size(), downloads);
    m_opened.clear();
}

// ---- Wiring

void tst_QuickMainFiles::rootSignalsReachTheCommands()
{
    m_chooserAnswer = QStringLiteral("/tmp/saved.pdf");
    const QString file = QUrl::fromLocalFile(write(QStringLiteral("dropped.txt"), "x")).toString();
    // Each call emits a root signal of the main window, so this test covers the connections and
    // their argument order, while the other tests mostly call the slots directly.
    runInScene(QStringLiteral("fileDropped([\"%1\"])").arg(file));
    runInScene(QStringLiteral("downloadFile(\"%1\", \"%2\", \"report.pdf\")").arg(kGuid, kKeyHex));
    runInScene(QStringLiteral("openFile(\"%1\", \"%2\", \"report.pdf\")").arg(kGuid, kKeyHex));
    runInScene(QStringLiteral("cancelDownload(\"%1\")").arg(kGuid));
    runInScene(QStringLiteral("cancelUpload(\"%1\")").arg(kGuid));
    runInScene(QStringLiteral("retryUpload(\"%1\")").arg(kGuid));
    // Both downloads above used the same id and the cancellation ended their record, so this retry
    // finds nothing. That is why two downloads are expected below and not three.
    runInScene(QStringLiteral("retryDownload(\"%1\")").arg(kGuid));

    QCOMPARE(m_front->main->filePrepareModel()->count(), 1);
    QCOMPARE(calledNames(mainWindow()), QStringList { "showFileShareDialog" });
    QCOMPARE(m_chooserCalls.size(), 1);
    QCOMPARE(s_files->downloads.size(), 2);
    QCOMPARE(s_files->downloads.at(0).path, QStringLiteral("/tmp/saved.pdf"));
    QCOMPARE(QFileInfo(s_files->downloads.at(1).path).fileName(),
        QStringLiteral("Preview_") + kGuid + ".pdf");
    // The order shows that each signal reaches its own command: 1 cancels a download, 2 cancels an
    // upload and 3 retries an upload.
    QCOMPARE(s_files->commands, (QStringList { "1:" + kGuid, "2:" + kGuid, "3:" + kGuid }));
}

void tst_QuickMainFiles::uploadSourcesConnectedOnce()
{
    TovraConvo *bob = oneToOne(contact(QStringLiteral("bob")));
    QTRY_VERIFY(m_front->main->oneToOneModel()->findItem(bob->vGroupId()));
    // The scenes wired a second time (a test hands new windows) connect nothing twice.
    QQuickWindow *main2 = bareMainWindow(m_front->main->engine());
    QVERIFY(main2);
    // Wires the controller to a second main window. The upload sources belong to the controller
    // and not to the window, so connecting them again would send each file twice.
    m_front->main->attachScenes(main2, nullptr);

    FileSharePrepareModel *model = m_front->main->filePrepareModel();
    const QString path = write(QStringLiteral("once.txt"), "once");
    QVERIFY(model->addFile({ QUrl::fromLocalFile(path) }));
    // Target and name are set before "accepted", because accepting the row is what sends it with
    // the values it has at that moment.
    model->updateData(0, QStringLiteral("convo"), bob->vGroupId());
    model->updateData(0, QStringLiteral("newFileNameFile"), QStringLiteral("once.txt"));
    model->updateData(0, QStringLiteral("accepted"), true);
    QTRY_COMPARE(s_files->uploads.size(), 1);
    // The wait above ends at the first upload. Draining the pool and the event queue gives a
    // duplicate the chance to appear before the count is checked again.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(s_files->uploads.size(), 1);
    QCOMPARE(s_files->uploads.first().info.name, QStringLiteral("once.txt"));
    QCOMPARE(s_files->uploads.first().convo, bob);

    // The recorder's memos likewise, once.
    VoiceMemoRecorder *recorder = m_front->main->voiceMemoRecorder();
    QVERIFY(recorder);
    // Two more windows are attached, so a connection made once per wiring would by now deliver the
    // memo several times.
    for (int i = 0; i < 2; ++i) {
        QQuickWindow *again = bareMainWindow(m_front->main->engine());
        QVERIFY(again);
        m_front->main->attachScenes(again, nullptr);
    }
    FileSharePrepareItem memo;
    memo.newFileNameFile = QStringLiteral("memo");
    memo.convo = bob->vGroupId();
    // Emits the recorder's signal directly, with 80 bytes in place of a recording, so no
    // microphone is involved.
    emit recorder->uploadAccepted(memo, QByteArray("RIFF").repeated(20));
    QTRY_COMPARE(s_files->uploads.size(), 2);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(s_files->uploads.size(), 2);
    QVERIFY(s_files->uploads.at(1).info.metadata.hasAudioMeta);

    // The second main window's rows reach the commands too.
    QVERIFY(QMetaObject::invokeMethod(main2, "cancelUpload", Q_ARG(QString, kGuid)));
    // Exactly one command: the windows attached later neither cut off this one nor repeat its
    // signal.
    QCOMPARE(s_files->commands, QStringList { "2:" + kGuid });
}

// Supplies main() with an application object and runs the class's private slots. The generated
// .moc file has to be included after it because the Q_OBJECT class is declared in this source file
// and not in a header.
QTEST_MAIN(tst_QuickMainFiles)
#include "tst_QuickMainFiles.moc"
