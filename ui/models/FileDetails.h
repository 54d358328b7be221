#pragma once

#include <QString>
#include <QVariant>

namespace TovraCore {
class FileInfo;
}

// What a file message (or a search hit on one) shows of its attachment: kind, badge, readable size
// and type, the preview picture and the ids and keys the image items fetch and decrypt it with.
// A plain value.
class FileDetails
{
public:
    // Reads the administrator's automatic-download limit from the environment (none without one).
    void fill(const TovraCore::FileInfo &info, float boundHeight, float boundWidth);
    // autoDownloadLimit: bytes, or a null value for no limit.
    void fill(const TovraCore::FileInfo &info, float boundHeight, float boundWidth,
        const QVariant &autoDownloadLimit);

    QString basicType;
    QString basicExtension;
    QString previewImg;
    QString thumbImg;
    QString fileName;
    QString cloudFileName;
    QString hrFileSize;
    QString hrFileType;
    QString hrMime;
    QString filekey;
    QString filepreviewkey;
    int previewImgHeight = 0;
    int previewImgWidth = 360;
    qint64 audioDuration = 0;
    bool isScreenshot = false;
};
