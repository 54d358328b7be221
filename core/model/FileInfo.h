#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

class MessageBody_File;

namespace TovraCore {

// Where one encrypted file lives in the cloud store and the key that opens it.
struct CloudFileEntry
{
    QString guid;
    QByteArray key;
    int fromWire = 0; // 1 when the entry was read from a message body
};

// What the user sees of a file and where its contents are.
struct FileMetadata
{
    QString mimeType;
    qint64 size = 0;
    QList<CloudFileEntry> cloudEntries; // only the first travels on the wire
    QString comment;
    bool hasImageMeta = false;
    bool hasAudioMeta = false;
    int width = 0;
    int height = 0;
    qint64 duration = 0;
    QString fileHash;
    bool isScreenshot = false;
};

// One attached file of a file message. A plain value; copied across threads.
class FileInfo
{
public:
    bool isValid() const { return !name.isEmpty(); }

    QString name;
    FileMetadata metadata;
    QList<FileMetadata> variants; // further forms of the file, copied along
    int selectedVariant = -1; // index into variants; -1 = none
};

using FileInfoList = QList<FileInfo>;

} // namespace TovraCore

Q_DECLARE_METATYPE(TovraCore::FileInfo)
Q_DECLARE_METATYPE(TovraCore::FileInfoList)

// The file part of a message body, both ways. Names lose every right-to-left override both ways.
class FileInfoConverter
{
public:
    FileInfoConverter() = delete;
    static TovraCore::FileInfo fromProto(const MessageBody_File &file);
    static void toProto(const TovraCore::FileInfo &info, MessageBody_File *file);
};
