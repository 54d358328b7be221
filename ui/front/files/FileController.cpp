/*
 * Moves files between conversations and the local disk: dropped files go to the share dialog,
 * accepted ones are encrypted on a pool thread and then scheduled for upload, and attachments are
 * fetched to be saved or opened. The transfer id ties the steps together. m_downloadNames holds
 * what a progress row and a retry need, m_pendingOpens the fetches to be opened on completion.
 * Both are filled before a download is scheduled, so that an early report finds its entry, and are
 * taken back when scheduling fails. Later status reports update the row and clear the entries.
 */
#include "ui/front/files/FileController.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionPassword.h"
#include "core/model/TovraConvo.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraSettings.h"
#include "core/runtime/TovraUtil.h"
#include "transfer/TovraAttachmentCrypto.h"
#include "transfer/TovraCloudTransferMgr.h"
#include "transfer/TovraFileTransferService.h"
#include "ui/TovraUiLog.h"
#include "ui/front/FrontObjects.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/RootSignalConnect.h"
#include "ui/front/TovraAppControl.h"
#include "ui/front/VoiceMemoRecorder.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/DashboardData.h"
#include "ui/models/FileSharePrepareModel.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QImage>
#include <QImageReader>
#include <QJSValue>
#include <QMetaMethod>
#include <QMimeDatabase>
#include <QPointer>
#include <QQmlContext>
#include <QRegularExpression>
#include <QRunnable>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>

using TovraCore::FileInfo;
using TovraCore::TovraConvo;

namespace {

const QString kComplete = QStringLiteral("complete");

// A QML "var" arrives as a list, a single value or a wrapped script value.
QList<QUrl> urlsOf(const QVariant &value)
{
    // A script value is unwrapped first, because the type tests below look at the plain value
    // inside it.
    QVariant plain = value;
    if (plain.userType() == qMetaTypeId<QJSValue>())
        plain = plain.value<QJSValue>().toVariant();
    if (plain.userType() == qMetaTypeId<QList<QUrl>>())
        return plain.value<QList<QUrl>>();
    QList<QUrl> urls;
    // A lone string or URL is kept out of the list branch and becomes a single entry further down.
    // An invalid value gives an empty list.
    if (plain.userType() != QMetaType::QString && plain.userType() != QMetaType::QUrl
        && plain.canConvert<QVariantList>()) {
        for (const QVariant &entry : plain.toList())
            urls.append(entry.toUrl());
    } else if (plain.isValid()) {
        urls.append(plain.toUrl());
    }
    return urls;
}

bool isExaminedPicture(const QString &mimeType)
{
    // The picture types whose width and height slotUploadAccepted() reads; an image of another
    // type is sent without dimensions.
    return mimeType == QLatin1String("image/png") || mimeType == QLatin1String("image/jpeg")
        || mimeType == QLatin1String("image/bmp") || mimeType == QLatin1String("image/gif");
}

// Programs, libraries, scripts, launchers, Java archives and AppImages: the MIME types the
// desktop would run, and the names of those the MIME database does not know as such.
bool isRunnableType(const QMimeType &type)
{
    static const char *const runnable[] = { "application/x-executable", "application/x-sharedlib",
        "application/x-shellscript", "application/x-desktop", "application/x-java-archive",
        "application/x-ms-dos-executable", "application/x-msdownload", "application/x-msi",
        "application/x-iso9660-appimage", "application/vnd.appimage", "application/x-perl",
        "application/x-ruby", "text/x-python", "text/x-python3", "application/x-powershell",
        "application/x-bat" };
    // JSON is data, although the MIME database files it under the scripts.
    if (type.inherits(QStringLiteral("application/json")))
        return false;
    // inherits() also accepts types derived from a listed one, so a script type that has the shell
    // script type as its parent is caught without an entry of its own. This is also why JSON has
    // to be let out before the loop.
    for (const char *name : runnable) {
        if (type.inherits(QLatin1String(name)))
            return true;
    }
    return false;
}

bool hasRunnableSuffix(const QString &fileName)
{
    static const QStringList suffixes { QStringLiteral("exe"), QStringLiteral("com"),
        QStringLiteral("scr"), QStringLiteral("pif"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("ps1"), QStringLiteral("psm1"), QStringLiteral("vbs"), QStringLiteral("vbe"),
        QStringLiteral("js"), QStringLiteral("jse"), QStringLiteral("wsf"), QStringLiteral("wsh"),
        QStringLiteral("hta"), QStringLiteral("msi"), QStringLiteral("msp"), QStringLiteral("lnk"),
        QStringLiteral("dll"), QStringLiteral("so"), QStringLiteral("dylib"), QStringLiteral("sh"),
        QStringLiteral("bash"), QStringLiteral("py"), QStringLiteral("pl"), QStringLiteral("rb"),
        QStringLiteral("jar"), QStringLiteral("desktop"), QStringLiteral("appimage"),
        QStringLiteral("run"), QStringLiteral("command"), QStringLiteral("elf") };
    // For "libfoo.so.1.2" QFileInfo gives the suffix "2", which the list above cannot match; this
    // pattern looks at the whole end of the name instead.
    static const QRegularExpression versionedLibrary(
        QStringLiteral("\\.so(\\.[0-9]+)+\\z"), QRegularExpression::CaseInsensitiveOption);
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffixes.contains(suffix) || versionedLibrary.match(fileName).hasMatch();
}

} // namespace

FileController::FileController(FrontScene *scene, const FrontServiceSource *services,
    const FrontObjects &objects, TovraAppControl *app, QObject *parent)
    : FeatureController(scene, services, parent)
    , m_app(app)
    , m_dashboardData(objects.dashboard)
    , m_secureRoomModel(objects.roomModel)
    , m_oneToOneModel(objects.oneToOneModel)
    , m_filePrepareModel(objects.filePrepareModel)
    , m_voiceMemoRecorder(objects.voiceMemoRecorder)
{ }

void FileController::connectMainRoot(QObject *mainRoot)
{
    // The slots are named by their text signatures, so renaming one or changing its parameters
    // needs the same change in the string here; the compiler does not point it out.
    connectRootSignal(mainRoot, MainWindowScene::sig::fileDropped, this, "fileDropped(QVariant)");
    connectRootSignal(mainRoot, MainWindowScene::sig::downloadFile, this,
        "slotDownloadFile(QString,QString,QString)");
    connectRootSignal(
        mainRoot, MainWindowScene::sig::openFile, this, "slotOpenFile(QString,QString,QString)");
    connectRootSignal(
        mainRoot, MainWindowScene::sig::cancelDownload, this, "slotCancelDownload(QString)");
    connectRootSignal(
        mainRoot, MainWindowScene::sig::cancelUpload, this, "slotCancelUpload(QString)");
    connectRootSignal(
        mainRoot, MainWindowScene::sig::retryDownload, this, "slotRetryDownload(QString)");
    connectRootSignal(
        mainRoot, MainWindowScene::sig::retryUpload, this, "slotRetryUpload(QString)");
    // The upload sources, once however often the scenes are wired.
    if (m_filePrepareModel)
        connect(m_filePrepareModel, &FileSharePrepareModel::uploadAccepted, this,
            &FileController::slotUploadAccepted, Qt::UniqueConnection);
    if (m_voiceMemoRecorder)
        connect(m_voiceMemoRecorder, &VoiceMemoRecorder::uploadAccepted, this,
            &FileController::slotVoiceMemoUploadAccepted, Qt::UniqueConnection);
    // An attachment fetched for opening is opened once the transfer reports it complete.
    if (TovraFileTransferService *files = services().files)
        m_wired << connect(files, &TovraFileTransferService::statusChanged, this,
            [this](const QString &uuid, const QString &status) {
                onFileTransferStatus(uuid, status);
            });
}

void FileController::connectServices()
{
    TovraFileTransferService *files = services().files;
    if (!files)
        return;
    // Without an app object only the progress reports below are wired. With one, the service's
    // state goes to the app and the app's wake-up signal is passed on to the service.
    if (m_app) {
        m_wired << connect(files, &TovraFileTransferService::signalState, m_app,
            &TovraAppControl::slotFileTransferServiceState);
        m_wired << connect(m_app, &TovraAppControl::signalWakingUp, files,
            &TovraFileTransferService::signalWakeup);
    }
    // Runs inside the emit, in the emitting thread. The context object is the service and not this
    // controller, so destroying the controller does not by itself end the connection; the handle
    // kept in m_wired is what can.
    m_wired << connect(
        files, &TovraFileTransferService::statusChanged, files,
        [this](QString uuid, QString status, float progress, QString finalFileName) {
            onFileProgress(uuid, status, progress, finalFileName);
        },
        Qt::DirectConnection);
}

void FileController::onFileProgress(
    const QString &uuid, const QString &status, float progress, const QString &finalFileName)
{
    // A download reports the file it writes ("Preview_<id>.pdf" when opening); its row names the
    // file as the message does. A failed fetch keeps its record (a retry starts it again); one
    // that completed or was cancelled lets it go.
    QString shownName = finalFileName;
    // The record counts only if the reported name is the one this download writes. An upload can
    // run under the same id, and its reports must neither take the download's name nor drop its
    // record.
    const auto named = m_downloadNames.find(uuid);
    const bool ownReport = named != m_downloadNames.end() && named->target == finalFileName;
    if (ownReport)
        shownName = named->own;
    invokeMainRoot(MainWindowScene::fn::updateFileProgressBar,
        { uuid, status, QVariant::fromValue(progress), shownName });
    // Erased only after the row has been updated, since the last report still needs the shown
    // name. An "error" status leaves the record for slotRetryDownload().
    if (ownReport && (status == kComplete || status == QLatin1String("canceled")))
        m_downloadNames.erase(named);
}

void FileController::rememberDownloadName(const QString &guid, const QString &path,
    const QString &ownName, const QString &key, bool opening)
{
    // Only the last part of the sender's name is shown: "a/b.pdf" gives "b.pdf". When nothing
    // usable is left, as for "a/" or "..", no record is made; the download still runs, but its row
    // shows the reported name and a retry finds nothing.
    const QString own = QFileInfo(ownName).fileName();
    if (own.isEmpty() || own == QLatin1String(".."))
        return;
    // Replaces an older record of the same id together with its cancelled mark, so a download
    // started anew after a cancel can be retried again.
    m_downloadNames.insert(guid, { QFileInfo(path).fileName(), own, path, key, ownName, opening });
}

void FileController::setSaveFileChooser(SaveFileChooser chooser)
{
    // When set, it is asked for the target path instead of the file dialog; an empty function
    // brings the dialog back. An empty path from either means the user gave up.
    m_saveFileChooser = std::move(chooser);
}

void FileController::setFileOpener(FileOpener opener)
{
    // When set, it receives the URL of a fetched file instead of the desktop; an empty function
    // brings the desktop back.
    m_fileOpener = std::move(opener);
}

// ---- Dropped files

void FileController::fileDropped(QVariant url)
{
    QList<QUrl> urls = urlsOf(url);
    for (const QUrl &dropped : qAsConst(urls))
        qCDebug(lcUi) << "Files dropped: " << dropped;
    QMimeDatabase mimeDatabase;
    // Keeps local files only: web links and folders are dropped without a message, while the other
    // files of the same drop go on.
    urls.erase(std::remove_if(urls.begin(), urls.end(),
                   [&mimeDatabase](const QUrl &dropped) {
                       return !dropped.toString().startsWith(QLatin1String("file://"))
                           || mimeDatabase.mimeTypeForUrl(dropped).name()
                           == QLatin1String("inode/directory");
                   }),
        urls.end());
    if (!m_filePrepareModel) {
        qCWarning(lcUi) << "filePrepareModel is null";
        return;
    }
    // Cleared before the test for an empty list, so a drop without usable files also discards the
    // earlier selection, and no dialog appears.
    m_filePrepareModel->clearFiles();
    if (urls.isEmpty())
        return;
    // The dialog is shown only when the model takes the files. A false answer is reported to the
    // user as a file over the size limit.
    if (m_filePrepareModel->addFile(urls)) {
        invokeMainRoot(MainWindowScene::fn::showFileShareDialog);
        return;
    }
    // The limit only fills in the message text; it stays 0 when there is no environment manager.
    qint64 limit = 0;
    if (EnvironmentMgr *environment = runtimeEnvironmentMgr())
        limit = environment->maxUploadSize().toLongLong();
    messageBox(QStringLiteral("The file you are attempting to upload exceeds the maximum file size "
                              "of ")
            + TovraUtil::formatFileSize(limit) + QStringLiteral(" set by your administrator."),
        QStringLiteral("Error"));
}

// ---- Uploads

TovraConvo *FileController::uploadTarget(const QString &convoId) const
{
    // Searches the room list and the one-to-one list. An upload asks twice, before encryption
    // starts and again when it has ended, because no conversation pointer is held in between.
    TovraConvo *convo = ConvoModel::findConvo({ m_secureRoomModel, m_oneToOneModel }, convoId);
    if (!convo)
        qCDebug(lcUi) << "could not locate convo";
    return convo;
}

namespace {

// A fresh transfer id: a random UUID in upper case, without braces.
QString newTransferId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

FileInfo uploadDescription(const QString &name, const QString &mimeType, qint64 size,
    const QString &guid, const QByteArray &key)
{
    // The description carries the id and key of the encrypted copy in its one cloud entry. The
    // file hash is left empty here; the encrypt step fills it, and encryptAndUpload() reads a hash
    // that is still empty as a failure.
    FileInfo info;
    info.name = name;
    info.metadata.mimeType = mimeType;
    info.metadata.size = size;
    TovraCore::CloudFileEntry entry;
    entry.guid = guid;
    entry.key = key;
    entry.fromWire = 1;
    info.metadata.cloudEntries.append(entry);
    info.metadata.isScreenshot = false;
    info.selectedVariant = -1;
    return info;
}

} // namespace

void FileController::slotUploadAccepted(FileSharePrepareItem item)
{
    const QString localPath = item.url.toLocalFile();
    if (!uploadTarget(item.convo))
        return;
    // Each upload gets its own key and id, and the encrypted copy is named after the id. Sending
    // the same file twice therefore gives two independent copies that do not overwrite each other.
    const QByteArray key = tovraRandomKey();
    const QString guid = newTransferId();
    const QString mimeType = QMimeDatabase().mimeTypeForUrl(item.url).name();
    const QFileInfo local(localPath);
    const QString destination = runtimeAttachmentFilesDir().absoluteFilePath(guid);
    // The size is that of the plain file, taken before encryption, and 0 when the file is not
    // there.
    FileInfo info = uploadDescription(
        item.newFileNameFile, mimeType, local.exists() ? local.size() : 0, guid, key);
    info.metadata.comment = item.comments;
    encryptAndUpload(
        item.convo, destination, info,
        [key, localPath, destination](FileInfo described) {
            // This function runs on a pool thread, so it captures copies and touches no member of
            // the controller. Encryption comes first: with an empty hash nothing will be sent, and
            // decoding the picture would be wasted work.
            described.metadata.fileHash = encryptFileGCM(key, localPath, destination);
            if (!described.metadata.fileHash.isEmpty()
                && isExaminedPicture(described.metadata.mimeType)) {
                // A picture that does not decode still travels, as a plain file. Its size is
                // the one shown, turned as its EXIF data says, as receivers decode it.
                QImageReader reader(localPath);
                reader.setAutoTransform(true);
                const QImage picture = reader.read();
                if (!picture.isNull()) {
                    described.metadata.hasImageMeta = true;
                    // Taken from the decoded picture and not from the file header: a 4000 × 3000
                    // photo marked for a quarter turn is described as 3000 × 4000.
                    described.metadata.width = picture.width();
                    described.metadata.height = picture.height();
                } else {
                    qCDebug(lcUi) << "can't seem to read image";
                }
            }
            return described;
        },
        false);
}

void FileController::slotVoiceMemoUploadAccepted(FileSharePrepareItem item, QByteArray audioWave)
{
    if (!uploadTarget(item.convo))
        return;
    // The memo arrives as bytes in memory and is encrypted from there, so unlike
    // slotUploadAccepted() no local source file is read. Type and size are therefore set from what
    // is known here, not looked up.
    const QByteArray key = tovraRandomKey();
    const QString guid = newTransferId();
    const QString destination = runtimeAttachmentFilesDir().absoluteFilePath(guid);
    FileInfo info = uploadDescription(
        item.newFileNameFile, QStringLiteral("audio/x-wav"), audioWave.size(), guid, key);
    info.metadata.hasAudioMeta = true;
    info.metadata.duration = item.duration;
    encryptAndUpload(
        item.convo, destination, info,
        [key, audioWave, destination](FileInfo described) {
            described.metadata.fileHash = encryptBytesToFileGCM(key, audioWave, destination);
            return described;
        },
        true);
}

void FileController::encryptAndUpload(const QString &convoId, const QString &destination,
    const FileInfo &info, std::function<FileInfo(FileInfo)> encrypt, bool voiceMemo)
{
    // Runs encrypt on the global thread pool and comes back to the controller's thread through the
    // watcher to schedule the upload. The finished signal is connected before setFuture() below,
    // so that even a very quick job is not missed.
    auto *watcher = new QFutureWatcher<FileInfo>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
        [this, watcher, convoId, destination, voiceMemo] {
            // The result is copied out before the watcher is given up; deleteLater() is used
            // because the watcher is still emitting its signal at this point.
            const FileInfo done = watcher->result();
            watcher->deleteLater();
            qCDebug(lcUi) << (voiceMemo ? "voice memo file upload encryption finished"
                                        : "file upload encryption finished");
            if (done.metadata.fileHash.isEmpty()) {
                // Nothing goes out unencrypted: whatever was written is dropped.
                QFile::remove(destination);
                qCWarning(lcUi) << "tovraQuickMain: upload encryption failed, nothing sent";
                messageBox(voiceMemo ? tr("The voice memo could not be encrypted and was not sent.")
                                     : tr("The file could not be encrypted and was not sent."),
                    tr("Error"));
                return;
            }
            // The conversation may have gone while the file was encrypted.
            TovraConvo *convo = uploadTarget(convoId);
            // The encrypted copy has no further use without a conversation, so it is removed and
            // no message is shown.
            if (!convo) {
                QFile::remove(destination);
                return;
            }
            if (!runtimeScheduleUpload(convo, destination, done))
                qCWarning(lcUi) << "tovraQuickMain: the file-transfer service took no upload";
        });
    // Copies of the promise share one state: the watcher follows this one while the job below
    // reports through its own. It is marked as started before the watcher gets the future.
    QFutureInterface<FileInfo> promise;
    promise.reportStarted();
    watcher->setFuture(promise.future());
    // The job holds no pointer to the controller and may outlive it. The watcher is a child of the
    // controller and goes with it, so a result that comes later schedules nothing.
    QThreadPool::globalInstance()->start(QRunnable::create([promise, info, encrypt]() mutable {
        promise.reportResult(encrypt(info));
        promise.reportFinished();
    }));
}

// ---- Downloads, opening, cancel and retry

QString FileController::previewFileName(const QString &guid, const QString &defaultName)
{
    static const QRegularExpression plainSuffix(QStringLiteral("\\A\\.[A-Za-z0-9]{1,10}\\z"));
    // The suffix starts at the last dot, which needs at least two characters before it.
    // "report.pdf" gives "Preview_<guid>.pdf" and "notes.tar.gz" keeps only ".gz", while
    // ".profile" has its dot at 0 and gives no suffix.
    const int dot = defaultName.lastIndexOf(QLatin1Char('.'));
    QString suffix = dot >= 2 ? defaultName.mid(dot) : QString();
    // Only a plain suffix reaches a file name: no separators, no further dots.
    if (!plainSuffix.match(suffix).hasMatch())
        suffix.clear();
    return QStringLiteral("Preview_") + guid + suffix;
}

bool FileController::isRefusedForOpening(const QString &fileName)
{
    // Judges by the name alone, before anything is fetched; MatchExtension keeps the MIME lookup
    // from reading a file. What the contents turn out to be is checked in onFileTransferStatus().
    const QString name = QFileInfo(fileName).fileName();
    return hasRunnableSuffix(name)
        || isRunnableType(QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension));
}

void FileController::slotDownloadFile(QString guid, QString key, QString defaultName)
{
    // Directories in the sender's name are cut off, so "../../x.txt" is offered as "x.txt".
    // QFileInfo leaves a bare ".." as it is, hence the extra test.
    QString name = QFileInfo(defaultName).fileName();
    if (name == QLatin1String(".."))
        name.clear();
    if (guid.isEmpty() || defaultName.isEmpty())
        return;
    if (!TovraCore::TovraCloudTransferMgr::isValidGuid(guid)) {
        qCWarning(lcUi) << "slotDownloadFile: malformed transfer id, ignored";
        return;
    }
    TovraSettings *settings = m_app ? m_app->coreSettings() : nullptr;
    // The two parts are joined as they stand, so the directory setting has to bring its own
    // trailing separator. Without settings the dialog starts from the bare name.
    const QString startPath = (settings ? settings->downloadDirectory() : QString()) + name;
    const QString caption = tr("Save File");
    const QString chosen = m_saveFileChooser
        ? m_saveFileChooser(caption, startPath)
        : QFileDialog::getSaveFileName(nullptr, caption, startPath, QString());
    if (chosen.isEmpty())
        return;
    // Recorded before the download is scheduled, as reports may come at once, and removed again if
    // scheduling fails. The chosen path and the key are kept so that a retry needs no second
    // dialog.
    rememberDownloadName(guid, chosen, defaultName, key, false);
    if (!runtimeScheduleDownload(guid, QByteArray::fromHex(key.toLatin1()), chosen, true, false))
        m_downloadNames.remove(guid);
}

void FileController::slotOpenFile(QString guid, QString key, QString defaultName)
{
    if (guid.isEmpty() || defaultName.isEmpty())
        return;
    if (!TovraCore::TovraCloudTransferMgr::isValidGuid(guid)) {
        qCWarning(lcUi) << "slotOpenFile: malformed transfer id, ignored";
        return;
    }
    // Refused before any download starts; the user can still save the file, which goes through
    // slotDownloadFile() and is not opened from there.
    if (isRefusedForOpening(defaultName)) {
        askToSaveInstead(guid, key, defaultName);
        return;
    }
    const QString path = runtimePreviewDir().absoluteFilePath(previewFileName(guid, defaultName));
    // A preview left from an earlier opening has to go first: onFileTransferStatus() takes the
    // existence of this file as the sign that the fetch is done, and an old one would be opened
    // too early.
    QFile::remove(path);
    m_pendingOpens.insert(guid, { path, key, defaultName });
    rememberDownloadName(guid, path, defaultName, key, true);
    if (!runtimeScheduleDownload(guid, QByteArray::fromHex(key.toLatin1()), path, true, false)) {
        // No report will come for a download that was not scheduled, so both entries are taken
        // back here.
        m_pendingOpens.remove(guid);
        m_downloadNames.remove(guid);
    }
}

void FileController::onFileTransferStatus(const QString &uuid, const QString &status)
{
    // Only fetches started for opening have an entry; uploads and plain saves end here.
    const auto pending = m_pendingOpens.find(uuid);
    if (pending == m_pendingOpens.end())
        return;
    if (status == kComplete) {
        // An upload under the same id may end first; the fetch is done once its file is there.
        if (!QFileInfo::exists(pending->path))
            return;
        // Copied and erased before anything is opened or asked. The entry is then used up, so a
        // second "complete" does not open the file again, and the code below does not depend on an
        // iterator into the map.
        const PendingOpen open = *pending;
        m_pendingOpens.erase(pending);
        // Without a suffix the desktop goes by the contents: a program stays closed.
        if (isRunnableType(QMimeDatabase().mimeTypeForFile(open.path))) {
            QFile::remove(open.path);
            askToSaveInstead(uuid, open.key, open.defaultName);
            return;
        }
        const QUrl url = QUrl::fromLocalFile(open.path);
        if (m_fileOpener)
            m_fileOpener(url);
        else
            QDesktopServices::openUrl(url);
    } else if (status == QLatin1String("error") || status == QLatin1String("canceled")) {
        // The file will not be opened for this attempt. After an error the record in
        // m_downloadNames remains, and slotRetryDownload() uses it to make a new pending entry.
        m_pendingOpens.erase(pending);
    }
}

void FileController::askToSaveInstead(
    const QString &guid, const QString &key, const QString &defaultName)
{
    // The answer may come after the controller is gone, so the callback holds a guarded pointer
    // and tests it before use. Button 0 is the first label, Save; it starts a fresh download with
    // a file dialog, as no fetched copy is kept for it.
    QPointer<FileController> self(this);
    messageBox(tr("This file could run as a program on your computer, so it is not opened. Do "
                  "you want to save it instead?"),
        tr("Open File"), { tr("Save"), tr("Cancel") }, [self, guid, key, defaultName](int button) {
            if (button == 0 && self)
                self->slotDownloadFile(guid, key, defaultName);
        });
}

void FileController::slotCancelDownload(QString guid)
{
    if (guid.isEmpty() || !TovraCore::TovraCloudTransferMgr::isValidGuid(guid))
        return;
    // Removed before the command goes out, so that a "complete" which overtakes the cancel no
    // longer opens the file.
    m_pendingOpens.remove(guid);
    // Its name stays for the cancel's report; a cancelled download is not retried.
    const auto named = m_downloadNames.find(guid);
    if (named != m_downloadNames.end())
        named->cancelled = true;
    runtimeFileCommand(TovraFileTransferService::CancelDownload, guid);
}

void FileController::slotCancelUpload(QString guid)
{
    if (guid.isEmpty() || !TovraCore::TovraCloudTransferMgr::isValidGuid(guid))
        return;
    // Nothing is noted locally for an upload: cancel and retry both go to the transfer service by
    // id alone.
    runtimeFileCommand(TovraFileTransferService::CancelUpload, guid);
}

void FileController::slotRetryUpload(QString guid)
{
    if (guid.isEmpty() || !TovraCore::TovraCloudTransferMgr::isValidGuid(guid))
        return;
    runtimeFileCommand(TovraFileTransferService::RetryUpload, guid);
}

// The download its row stands for starts again, to the same file, while the row's transfer has
// not completed or been cancelled (a failed one, typically); otherwise there is nothing to retry.
void FileController::slotRetryDownload(QString guid)
{
    if (guid.isEmpty() || !TovraCore::TovraCloudTransferMgr::isValidGuid(guid))
        return;
    const auto named = m_downloadNames.constFind(guid);
    if (named == m_downloadNames.constEnd() || named->cancelled)
        return;
    // A copy, because reports that come in while the download is being scheduled may erase the
    // record, and its fields are still needed then.
    const DownloadName download = *named;
    // The pending entry was dropped when the fetch failed, so it is made again, and a partly
    // written preview is removed for the same reason as in slotOpenFile(). A plain save goes back
    // to the path chosen before.
    if (download.opening) {
        QFile::remove(download.path);
        m_pendingOpens.insert(guid, { download.path, download.key, download.defaultName });
    }
    if (!runtimeScheduleDownload(
            guid, QByteArray::fromHex(download.key.toLatin1()), download.path, true, false)) {
        // With both entries gone, a further retry for this id does nothing until the file is
        // downloaded or opened anew.
        m_pendingOpens.remove(guid);
        m_downloadNames.remove(guid);
    }
}
