/*
 * Turns a file's metadata into the strings, ids and sizes a file message displays. The short fill
 * looks up the download limit and hands over to the long one, which first settles the basic type,
 * then the readable texts, and then picks the preview from that type, the MIME type and the limit.
 * The order matters, because the preview step reads the type decided before it and may turn it
 * back into a plain file.
 */
#include "ui/models/FileDetails.h"

#include "core/api/EnvironmentMgr.h"
#include "core/model/FileInfo.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraUtil.h"
#include "transfer/TovraFileTypes.h"

#include <QStringList>

namespace {

const QString kGenericFileIcon = QStringLiteral("qrc:/images/mimeicons/generic_file_icon.png");

bool isPictureType(const QString &mime)
{
    return mime == QLatin1String("image/png") || mime == QLatin1String("image/jpeg")
        || mime == QLatin1String("image/bmp") || mime == QLatin1String("image/gif");
}

bool isAudioType(const QString &mime)
{
    return mime == QLatin1String("audio/x-wav") || mime == QLatin1String("audio/wav");
}

} // namespace

void FileDetails::fill(const TovraCore::FileInfo &info, float boundHeight, float boundWidth)
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    // Without an environment a null QVariant is passed, which the other overload reads as no
    // limit.
    fill(info, boundHeight, boundWidth,
        environment ? environment->maxAutoDownloadSize() : QVariant());
}

void FileDetails::fill(const TovraCore::FileInfo &info, float boundHeight, float boundWidth,
    const QVariant &autoDownloadLimit)
{
    const TovraCore::FileMetadata &meta = info.metadata;
    const QString &mime = meta.mimeType;
    const qint64 size = meta.size;
    const int boundH = int(boundHeight);
    const int boundW = int(boundWidth);
    // Null alone means unlimited. A limit of 0 is a real one: no size is below it, so nothing
    // counts as an automatic download.
    const bool hasLimit = !autoDownloadLimit.isNull();
    const qint64 limit = hasLimit ? autoDownloadLimit.toLongLong() : 0;

    fileName = info.name;

    // Empty parts are skipped, so "photo.final.jpg" gives "JPG", while "README" and ".profile"
    // each have a single part and give "NONE".
    const QStringList parts = info.name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    basicExtension = parts.size() > 1 ? parts.last().toUpper() : QStringLiteral("NONE");

    if (isPictureType(mime)) {
        // A picture without positive dimensions is shown as a plain file, since no picture area
        // can be laid out for it.
        if (meta.hasImageMeta && meta.height > 0 && meta.width > 0) {
            basicType = QStringLiteral("image");
            isScreenshot = meta.isScreenshot;
        } else {
            basicType = QStringLiteral("file");
        }
    } else if (isAudioType(mime)) {
        basicType = meta.hasAudioMeta && meta.duration > 0 ? QStringLiteral("audio")
                                                           : QStringLiteral("file");
    } else {
        basicType = QStringLiteral("file");
    }
    // Applied after the type is chosen, so a picture or recording above the limit is demoted to a
    // file. With a limit of 1000, a size of 1001 is demoted and 1000 is not.
    if ((isPictureType(mime) || isAudioType(mime)) && hasLimit && size > limit)
        basicType = QStringLiteral("file");

    const TovraFileType &row = fileTypeForMimeType(mime);
    // This comes from the type table by MIME type, whereas basicExtension comes from the file
    // name, so the two can differ.
    hrMime = row.extension;
    hrFileType = row.description;
    hrFileSize = TovraUtil::formatFileSize(size);

    const bool autoDownload = !hasLimit || size < limit;
    const bool hasEntry = !meta.cloudEntries.isEmpty();
    auto setPreviewFromFile = [&] {
        const TovraCore::CloudFileEntry &first = meta.cloudEntries.first();
        previewImg = first.guid;
        filepreviewkey = QString::fromLatin1(first.key.toHex());
        if (meta.hasImageMeta) {
            previewImgHeight = meta.height;
            previewImgWidth = meta.width;
        } else {
            previewImgHeight = boundH;
            previewImgWidth = boundW;
        }
    };
    // Playable audio gets its duration and no preview. Other types but GIF take the preview from
    // the first cloud entry even above the limit. A GIF needs to be an image below the limit,
    // otherwise it becomes a plain file with the generic icon.
    if (basicType == QLatin1String("audio") && hasEntry && autoDownload) {
        audioDuration = meta.duration;
    } else if (mime != QLatin1String("image/gif")) {
        if (hasEntry)
            setPreviewFromFile();
    } else if (basicType == QLatin1String("image") && hasEntry && autoDownload) {
        setPreviewFromFile();
    } else {
        basicType = QStringLiteral("file");
        hrFileType = QStringLiteral("File");
        previewImg = kGenericFileIcon;
    }

    // A preview set's picture sources are the cloud ids of its entries.
    thumbImg = kGenericFileIcon;
    // An index outside the variants, such as -1, or a variant without cloud entries leaves the
    // generic icon in place.
    if (info.selectedVariant >= 0 && info.selectedVariant < info.variants.size()) {
        const TovraCore::FileMetadata &set = info.variants.at(info.selectedVariant);
        if (!set.cloudEntries.isEmpty())
            thumbImg = set.cloudEntries.first().guid;
    }

    if (hasEntry) {
        cloudFileName = meta.cloudEntries.first().guid;
        filekey = QString::fromLatin1(meta.cloudEntries.first().key.toHex());
    }

    // Catches the paths that set no usable size, such as audio, whose height is still 0. Both
    // sides are replaced together so that one bound is not mixed with one picture dimension.
    if (previewImgHeight <= 0 || previewImgWidth <= 0) {
        previewImgHeight = boundH;
        previewImgWidth = boundW;
    }
}
