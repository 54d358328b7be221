/*
 * Converts an attached file between its message-body form and FileInfo. Reading copies the fields
 * that are present and leaves the others at their defaults; writing fills a message that the
 * caller owns. Both directions filter the name, and both handle at most one cloud entry, so
 * further entries and the variants stay local.
 */
#include "core/model/FileInfo.h"

#include "core/runtime/TovraUtil.h"
#include "proto/MessageBody.pb.h"

using TovraCore::CloudFileEntry;
using TovraCore::FileInfo;

FileInfo FileInfoConverter::fromProto(const MessageBody_File &file)
{
    FileInfo info;
    const MessageBody_File_Metadata &meta = file.filemetadata();
    // A message without a name leaves it empty, and isValid() then reports false.
    if (meta.has_name())
        info.name = TovraUtil::filterIllegalCharacters(QString::fromStdString(meta.name()));
    if (meta.has_comment())
        info.metadata.comment = QString::fromStdString(meta.comment());
    if (meta.has_filehash())
        info.metadata.fileHash = QString::fromStdString(meta.filehash());
    if (meta.has_mimetype())
        info.metadata.mimeType = QString::fromStdString(meta.mimetype());
    if (meta.has_size())
        info.metadata.size = qint64(meta.size());
    // A guid without its key, or a key without its guid, adds no entry, so cloudEntries stays
    // empty.
    if (meta.has_guid() && meta.has_key()) {
        CloudFileEntry entry;
        entry.guid = QString::fromStdString(meta.guid());
        entry.key = QByteArray::fromStdString(meta.key());
        entry.fromWire = 1;
        info.metadata.cloudEntries.append(entry);
    }
    info.metadata.hasImageMeta = file.has_imagemetadata();
    if (info.metadata.hasImageMeta) {
        const MessageBody_File_ImageMeta &image = file.imagemetadata();
        info.metadata.isScreenshot = image.has_screenshotmeta();
        // Only the low 32 bits are kept, which undoes the widening in toProto: a width of -1 is
        // written as 2^64 - 1, read back as 0xFFFFFFFF and becomes -1 again.
        info.metadata.width = int(quint32(image.width()));
        info.metadata.height = int(quint32(image.height()));
    }
    info.metadata.hasAudioMeta = file.has_audiometadata();
    if (info.metadata.hasAudioMeta)
        info.metadata.duration = qint64(file.audiometadata().duration());
    info.selectedVariant = -1;
    return info;
}

void FileInfoConverter::toProto(const FileInfo &info, MessageBody_File *file)
{
    MessageBody_File_Metadata *meta = file->mutable_filemetadata();
    meta->set_name(TovraUtil::filterIllegalCharacters(info.name).toStdString());
    if (!info.metadata.comment.isEmpty())
        meta->set_comment(info.metadata.comment.toStdString());
    meta->set_filehash(info.metadata.fileHash.toStdString());
    meta->set_mimetype(info.metadata.mimeType.toStdString());
    meta->set_size(quint64(info.metadata.size));
    // first() must not be called on an empty list.
    if (!info.metadata.cloudEntries.isEmpty()) {
        meta->set_guid(info.metadata.cloudEntries.first().guid.toStdString());
        meta->set_key(info.metadata.cloudEntries.first().key.toStdString());
    }
    if (info.metadata.hasImageMeta) {
        // mutable_imagemetadata() also marks the part as present, which is what fromProto tests.
        // Image data wins when both flags are set, as audio is written only in the else branch.
        MessageBody_File_ImageMeta *image = file->mutable_imagemetadata();
        image->set_width(quint64(qint64(info.metadata.width)));
        image->set_height(quint64(qint64(info.metadata.height)));
    } else if (info.metadata.hasAudioMeta) {
        file->mutable_audiometadata()->set_duration(quint64(info.metadata.duration));
    }
}
