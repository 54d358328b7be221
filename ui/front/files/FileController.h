#pragma once

#include "core/model/FileInfo.h"
#include "ui/front/FeatureController.h"
#include "ui/models/FileSharePrepareItem.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class ConvoModel;
class DashboardData;
class FileSharePrepareModel;
class FrontObjects;
class TovraAppControl;
class VoiceMemoRecorder;
namespace TovraCore {
class TovraConvo;
}

// Files and voice memos: files dropped on the window, accepted uploads and voice memos encrypted
// off the GUI thread and handed to the file-transfer service, attachments saved where the user
// chooses or opened from the preview folder, transfers cancelled or retried, and their progress in
// the main scene. Lives on the GUI thread.
class FileController : public FeatureController
{
    Q_OBJECT

public:
    // Asks where a file is saved: the dialog's caption and start path in, the chosen path out
    // (empty when the user cancelled). By default the system's save dialog.
    using SaveFileChooser
        = std::function<QString(const QString &caption, const QString &startPath)>;
    // Hands a local file to the desktop's program for its type. By default the desktop services.
    using FileOpener = std::function<void(const QUrl &url)>;

    FileController(FrontScene *scene, const FrontServiceSource *services,
        const FrontObjects &objects, TovraAppControl *app, QObject *parent);

    void connectMainRoot(QObject *root) override;
    // The file-transfer service's rows, once the message services are wired.
    void connectServices();
    void setSaveFileChooser(SaveFileChooser chooser);
    void setFileOpener(FileOpener opener);
    // The name of the plain copy that an opened attachment gets in the preview folder.
    static QString previewFileName(const QString &guid, const QString &defaultName);
    // Files that could run as a program (by name): never opened from a message, only saved.
    static bool isRefusedForOpening(const QString &fileName);

public slots:
    void fileDropped(QVariant url);
    void slotUploadAccepted(FileSharePrepareItem item);
    void slotVoiceMemoUploadAccepted(FileSharePrepareItem item, QByteArray audioWave);
    void slotDownloadFile(QString guid, QString key, QString defaultName);
    void slotOpenFile(QString guid, QString key, QString defaultName);
    void slotCancelDownload(QString guid);
    void slotCancelUpload(QString guid);
    void slotRetryUpload(QString guid);
    void slotRetryDownload(QString guid);

private:
    // Encrypts off the GUI thread (encrypt fills in the hash), then schedules the upload.
    void encryptAndUpload(const QString &convoId, const QString &destination,
        const TovraCore::FileInfo &info,
        std::function<TovraCore::FileInfo(TovraCore::FileInfo)> encrypt, bool voiceMemo);
    TovraCore::TovraConvo *uploadTarget(const QString &convoId) const;
    void onFileProgress(
        const QString &uuid, const QString &status, float progress, const QString &finalFileName);
    void onFileTransferStatus(const QString &uuid, const QString &status);
    void askToSaveInstead(const QString &guid, const QString &key, const QString &defaultName);
    void rememberDownloadName(const QString &guid, const QString &path, const QString &ownName,
        const QString &key, bool opening);

    TovraAppControl *m_app; // not owned
    DashboardData *m_dashboardData;
    ConvoModel *m_secureRoomModel;
    ConvoModel *m_oneToOneModel;
    FileSharePrepareModel *m_filePrepareModel;
    VoiceMemoRecorder *m_voiceMemoRecorder;
    SaveFileChooser m_saveFileChooser;
    FileOpener m_fileOpener;
    // Attachments being fetched for opening: transfer id -> the preview file, with what the save
    // box needs when the fetched file turns out to be a program.
    struct PendingOpen
    {
        QString path;
        QString key;
        QString defaultName;
    };
    QMap<QString, PendingOpen> m_pendingOpens;
    // Downloads shown in the transfer list, until they complete or are cancelled: transfer id ->
    // the target's file name, which the transfer reports, the file's own name, which its row
    // shows instead, and what a retry of the row needs.
    struct DownloadName
    {
        QString target;
        QString own;
        QString path;
        QString key;
        QString defaultName;
        bool opening = false; // fetched for opening: a retry opens it too
        bool cancelled = false; // by the user: nothing to retry
    };
    QMap<QString, DownloadName> m_downloadNames;
};
