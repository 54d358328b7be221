/*
 * Wraps file records as the file content of a message body and turns that body into bytes for
 * sending. Both constructors end in the same list, whether the files come from the caller or from
 * a received body. serialize() checks the list, lets configure() fill in the sender, target and
 * file, and then encodes the result; a failure at any of these steps gives an empty array.
 */
#include "core/model/TovraSecureFileTransferMessage.h"

#include "core/model/TovraConvo.h"
#include "core/model/TovraMessageText.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"

#include <QDebug>

namespace TovraCore {

TovraSecureFileTransferMessage::TovraSecureFileTransferMessage(const QList<FileInfo> &files)
    : m_files(files)
{ }

TovraSecureFileTransferMessage::TovraSecureFileTransferMessage(const MessageBody_File &file)
    : m_files({ FileInfoConverter::fromProto(file) })
{ }

TovraSecureFileTransferMessage::~TovraSecureFileTransferMessage() = default;

bool TovraSecureFileTransferMessage::isValid() const
{
    if (m_files.isEmpty())
        return false;
    for (const FileInfo &file : m_files)
        if (file.name.isEmpty())
            return false;
    return true;
}

QByteArray TovraSecureFileTransferMessage::serialize(TovraConvo *convo)
{
    if (!isValid())
        return QByteArray();
    MessageBody body;
    if (!configure(&body, convo))
        return QByteArray();
    QByteArray bytes;
    // An empty encoding counts as a failure too, since callers recognise failure by the empty
    // result.
    if (!TovraWire::toByteArray(body, &bytes) || bytes.isEmpty()) {
        qCDebug(lcModel).noquote() << TovraMessageText::serializeFailureText("FILE MESSAGE", body);
        return QByteArray();
    }
    return bytes;
}

QString TovraSecureFileTransferMessage::comment() const
{
    return m_files.isEmpty() ? QString() : m_files.first().metadata.comment;
}

bool TovraSecureFileTransferMessage::configure(MessageBody *body, TovraConvo *convo)
{
    // A missing conversation is handled as one-to-one with no members, so it fails at the check
    // below.
    const bool oneToOne = !convo || convo->convoType == TovraConvo::OneToOne;
    const QList<TovraUser *> members = convo ? convo->users() : QList<TovraUser *>();
    if (oneToOne && members.isEmpty()) {
        qCDebug(lcModel)
            << "FILE MESSAGE: Error - Could not configure File Message with ZERO target users.";
        return false;
    }
    // Without a signed-in user the sender name stays unset and the build still goes on.
    if (TovraUser *self = TovraUser::getSelfUser())
        body->set_senderusername(self->getUserName().toStdString());
    // Only a one-to-one body names a target; the check above guarantees that first() has a member
    // to return.
    if (oneToOne)
        body->add_targetusers(members.first()->getUserName().toStdString());
    MessageBody_File *file = body->mutable_file();
    if (!file) {
        qCDebug(lcModel) << "FILE MESSAGE: Error - Protocol Buffer construction error, could not "
                            "allocate via mutable_file().";
        return false;
    }
    // The body has room for one file record, filled from the first entry.
    if (!m_files.isEmpty())
        FileInfoConverter::toProto(m_files.first(), file);
    return true;
}

} // namespace TovraCore
