/*
 * Collects dropped files as rows, lets a dialog edit each row by role name, and emits
 * uploadAccepted when a row becomes accepted. addFile checks every file against the size limit,
 * then builds each entry with its MIME type and a preview id, and inserts them together. The
 * preview pictures live in an image provider that the model owns until publishImageProvider hands
 * it to the QML engine; afterwards the model keeps a plain pointer, cleared when the engine goes.
 * Rows hold just the picture's id, never the picture.
 */
#include "ui/models/FileSharePrepareModel.h"

#include "core/api/EnvironmentMgr.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraUtil.h"
#include "ui/TovraUiLog.h"
#include "ui/models/TovraImageProvider.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QQmlEngine>
#include <QRandomGenerator>

namespace {

const QString kDefaultId = QStringLiteral("_default");
const QString kPdfId = QStringLiteral("application_pdf");

bool isPreviewedPicture(const QString &mimeName)
{
    return mimeName == QLatin1String("image/png") || mimeName == QLatin1String("image/jpeg")
        || mimeName == QLatin1String("image/bmp") || mimeName == QLatin1String("image/gif");
}

QImage previewOf(const QImage &picture)
{
    // A rough step to the large height first keeps the smooth step cheap for big pictures.
    QImage preview
        = picture.scaledToHeight(FileSharePrepareModel::kLargePreviewHeight)
              .scaledToHeight(FileSharePrepareModel::kSmallPreviewHeight, Qt::SmoothTransformation);
    // A wide picture scaled by height alone can still be too wide, so it is scaled again from the
    // original to a fixed width.
    if (preview.width() > FileSharePrepareModel::kLargePreviewHeight) {
        // The height truncated (6000 x 1000 gives 500 x 83); scaledToWidth would round it up.
        const int width = FileSharePrepareModel::kLargePreviewHeight;
        // Widened to 64 bits so the product cannot overflow int. The minimum of 1 matters for
        // extreme strips: 6000 x 10 would give 10 * 500 / 6000 = 0, and a height of 0 yields no
        // image.
        const int height = qMax(1, int(qint64(picture.height()) * width / picture.width()));
        preview = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return preview;
}

} // namespace

const QString FileSharePrepareModel::kProviderName = QStringLiteral("filePrepareImgServer");
const QString FileSharePrepareModel::kDefaultImagePath
    = QStringLiteral(":/images/mimeicons/FILE_icon_100x100.png");
const QString FileSharePrepareModel::kPdfImagePath
    = QStringLiteral(":/images/mimeicons/PDF_icon_100x100.png");

// m_provider is initialised from m_ownedProvider, so the owner must be declared first in the
// class: members are initialised in declaration order, whatever this list says.
FileSharePrepareModel::FileSharePrepareModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_ownedProvider(std::make_unique<TovraImageProvider>())
    , m_provider(m_ownedProvider.get())
{
    // Registered so that uploadAccepted can carry the item by value through a queued connection.
    qRegisterMetaType<FileSharePrepareItem>();
    m_provider->setDefaultImage(kDefaultImagePath);
}

// Defined here, where TovraImageProvider is a complete type, as unique_ptr needs that to delete
// it. After publishing, the pointer is empty and the engine's store is left alone.
FileSharePrepareModel::~FileSharePrepareModel() = default;

int FileSharePrepareModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_entries.size();
}

QVariant FileSharePrepareModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // An index made by another model, such as a proxy on top of this one, is refused, because its
    // row may mean a different entry here.
    if (!index.isValid() || index.model() != this || row < 0 || row >= m_entries.size())
        return QVariant();
    const FileSharePrepareItem &entry = m_entries.at(row);
    switch (role) {
    case FileNameRole:
        // The dropped file's own name, which stays the same when the user enters a new one.
        return entry.url.fileName(QUrl::FullyDecoded);
    case NewFileNameFileRole:
        return entry.newFileNameFile;
    case CommentsRole:
        return entry.comments;
    case ImageRole:
        return entry.image;
    case ConvoRole:
        return entry.convo;
    case AcceptedRole:
        return entry.accepted;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> FileSharePrepareModel::roleNames() const
{
    return {
        { FileNameRole, "fileName" },
        { NewFileNameFileRole, "newFileNameFile" },
        { CommentsRole, "comments" },
        { ImageRole, "image" },
        { ConvoRole, "convo" },
        { AcceptedRole, "accepted" },
    };
}

QVariant FileSharePrepareModel::get(int index, const QString &role) const
{
    // Looks the number up by name; an unknown name gives -1 and so an invalid QVariant.
    const int number = roleNames().key(role.toUtf8(), -1);
    if (number < 0 || index < 0 || index >= m_entries.size())
        return QVariant();
    return data(this->index(index), number);
}

void FileSharePrepareModel::updateData(int index, const QString &role, const QVariant &value)
{
    if (index < 0 || index >= m_entries.size())
        return;
    FileSharePrepareItem &entry = m_entries[index];
    // Values are the user's own words: the lines name the field, not what was typed.
    if (role == QLatin1String("newFileNameFile")) {
        // Filtered before the comparison, so input that filters to the name already stored is not
        // announced.
        const QString name = filterIllegalCharacters(value.toString());
        qCDebug(lcUi) << "new file name value for row" << index;
        if (name != entry.newFileNameFile) {
            entry.newFileNameFile = name;
            announce(index, NewFileNameFileRole);
        }
    } else if (role == QLatin1String("comments")) {
        qCDebug(lcUi) << "new comments value for row" << index;
        const QString comments = value.toString();
        if (comments != entry.comments) {
            entry.comments = comments;
            announce(index, CommentsRole);
        }
    } else if (role == QLatin1String("convo")) {
        const QString convo = value.toString();
        qCDebug(lcUi) << "new convovalue:" << convo;
        if (convo != entry.convo) {
            entry.convo = convo;
            announce(index, ConvoRole);
        }
    } else if (role == QLatin1String("accepted")) {
        const bool accepted = value.toBool();
        qCDebug(lcUi) << "new accepted value:" << accepted;
        if (accepted == entry.accepted)
            return; // accepting twice must not upload twice
        entry.accepted = accepted;
        // Copied before announcing, because a dataChanged handler may clear or grow the list and
        // leave the entry reference dangling. The signal below then still carries the row as it
        // was accepted.
        const FileSharePrepareItem copy = entry;
        announce(index, AcceptedRole);
        if (accepted)
            emit uploadAccepted(copy);
    } else {
        qCDebug(lcUi) << "FileSharePrepareModel::updateData this role" << role << "does not exist";
    }
}

void FileSharePrepareModel::announce(int row, int role)
{
    const QModelIndex at = index(row);
    emit dataChanged(at, at, { role });
}

// Returns the limit in bytes, with 0 meaning none. A missing environment, a null value, text that
// is not a number, and zero or negative numbers all end as 0.
qint64 FileSharePrepareModel::uploadLimit()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (!environment)
        return 0;
    const QVariant limit = environment->maxUploadSize();
    bool ok = false;
    const qint64 bytes = limit.isNull() ? 0 : limit.toLongLong(&ok);
    return ok && bytes >= 1 ? bytes : 0;
}

// All or nothing: one file above the limit refuses the whole drop before any row or preview is
// made. With a limit of 1000, sizes 400 and 1001 add nothing, while 400 and 1000 add two rows.
bool FileSharePrepareModel::addFile(const QList<QUrl> &urls)
{
    const qint64 limit = uploadLimit();
    if (limit > 0) {
        for (const QUrl &url : urls) {
            // QFileInfo reports 0 for a file that does not exist, so such an entry passes the
            // limit.
            const qint64 size = QFileInfo(url.toLocalFile()).size();
            qCDebug(lcUi) << "file size" << size;
            if (size > limit) {
                qCDebug(lcUi) << "Aborting upload, this file is larger than maximum" << limit
                              << "bytes allowed.";
                return false;
            }
        }
    }
    // An empty drop succeeds without an insertion, as beginInsertRows needs a last row that is not
    // before the first.
    if (urls.isEmpty())
        return true;

    QVector<FileSharePrepareItem> admitted;
    admitted.reserve(urls.size());
    QMimeDatabase mimeDatabase;
    for (const QUrl &url : urls) {
        FileSharePrepareItem entry;
        entry.url = url;
        entry.mimeType = mimeDatabase.mimeTypeForUrl(url);
        qCDebug(lcUi) << "Mime type:" << entry.mimeType.name();
        entry.image = createPreviewImage(url, entry.mimeType);
        qCDebug(lcUi) << "preview image id:" << entry.image;
        admitted.append(entry);
    }
    // Entries are prepared beforehand, so the list changes only between begin and end. Three files
    // added to two rows announce rows 2 to 4.
    const int first = m_entries.size();
    beginInsertRows(QModelIndex(), first, first + admitted.size() - 1);
    m_entries += admitted;
    endInsertRows();
    emit countChanged();
    return true;
}

void FileSharePrepareModel::clearFiles()
{
    // Clearing an empty list causes neither a reset nor a countChanged, so views keep their state.
    if (m_entries.isEmpty())
        return;
    beginResetModel();
    m_entries.clear();
    endResetModel();
    emit countChanged();
}

// Returns the id under which a picture is looked up, not the picture itself. The type comes from
// the MIME name, and a picture that cannot be decoded falls back to the default id.
QString FileSharePrepareModel::createPreviewImage(const QUrl &url, const QMimeType &mimeType)
{
    const QString name = mimeType.name();
    if (isPreviewedPicture(name)) {
        // Turned as its EXIF data says: a camera's portrait is stored sideways.
        QImageReader reader(url.toLocalFile());
        reader.setAutoTransform(true);
        const QImage picture = reader.read();
        if (picture.isNull())
            return kDefaultId;
        // A fresh id per admission, so a screen never shows the preview of an earlier drop.
        const QString id
            = QString::number(qHash(url, uint(QRandomGenerator::global()->generate())));
        // The provider is null once the engine is gone. An id is still returned then, but no
        // picture is stored for it.
        if (m_provider)
            m_provider->addImage(id, previewOf(picture));
        return id;
    }
    if (name == QLatin1String("application/pdf")) {
        // PDF files share one fixed id, so adding another reuses the same key instead of filling
        // the store.
        if (m_provider)
            m_provider->addImageFromFile(kPdfId, kPdfImagePath);
        return kPdfId;
    }
    return kDefaultId;
}

QString FileSharePrepareModel::filterIllegalCharacters(const QString &text)
{
    return TovraUtil::filterIllegalCharacters(text);
}

void FileSharePrepareModel::publishImageProvider(QQmlEngine *engine)
{
    // A second call finds the owner empty and returns, so the provider is handed over at most
    // once.
    if (!engine || !m_ownedProvider)
        return;
    // The engine takes ownership of the provider, so release() gives up the model's claim; keeping
    // both owners would delete it twice. m_provider still points at it, so later drops can go on
    // adding previews.
    engine->addImageProvider(kProviderName, m_ownedProvider.release());
    // The engine deletes the store with itself; forget it then.
    connect(engine, &QObject::destroyed, this, [this] { m_provider = nullptr; });
}
