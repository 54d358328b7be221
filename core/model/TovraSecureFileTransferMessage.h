#pragma once

#include "core/model/FileInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

class MessageBody;
class MessageBody_File;

namespace TovraCore {

class TovraConvo;

// Converts between the file records of a file message and the file content of a message body.
// Short-lived; any thread.
class TovraSecureFileTransferMessage
{
public:
    explicit TovraSecureFileTransferMessage(const QList<FileInfo> &files);
    explicit TovraSecureFileTransferMessage(const MessageBody_File &file);
    virtual ~TovraSecureFileTransferMessage();

    // Not empty, and every file named.
    virtual bool isValid() const;
    // The serialized body for the conversation; empty when the message cannot be built.
    virtual QByteArray serialize(TovraConvo *convo);
    virtual QString comment() const;
    virtual bool configure(MessageBody *body, TovraConvo *convo);

    QList<FileInfo> files() const { return m_files; }

private:
    QList<FileInfo> m_files;
};

} // namespace TovraCore
