/*
 * Implements what all control messages share: the mapping of commands to message types, the
 * building of a body and the reading of its member list. For sending, serializeBody asks the
 * subclass's isValid, lets the passed function fill a fresh body and turns it into bytes;
 * startControlBody and addPeerTarget are building blocks for such a function. For receiving,
 * activeMemberUsers turns listed members into users through resolveMember. The kind of a
 * conversation is read from the first letter of its id.
 */
#include "core/control/TovraControlMessage.h"

#include "core/control/TovraControlMessageLog.h"
#include "core/model/TovraControlCommands.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraDBAdapter.h"
#include "platform/tovracore/TovraCoreStatus.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"

#include <QCoreApplication>

#include <iterator>

namespace TovraCore {

namespace {

// Message type of each command, index = command; 0 where the command is never sent.
constexpr int kMessageTypes[]
    = { 0, 4001, 4002, 4003, 4004, 0, 4005, 4011, 4006, 4007, 4008, 4009, 4012, 4013 };

// Resolves one listed member to a known user, as described by its id, else by its name.
TovraUser *resolveMember(const MessageBody_Control_RoomMember &member)
{
    const QString idhash = QString::fromStdString(member.idhash());
    if (TovraUser *user = TovraUser::findByUserID(idhash))
        return user;
    const QString name = QString::fromStdString(member.name());
    if (name.isEmpty())
        return nullptr;
    if (auto *user = static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(name)))
        return user;
    // Reading a member list can therefore create users. The status decides and not the pointer, so
    // a failed creation gives null whatever came back with it.
    int status = TOVRA_STATUS_OK;
    TovraUser *created = TovraUser::createUserWithUsername(name, &status);
    return status == TOVRA_STATUS_OK ? created : nullptr;
}

} // namespace

TovraControlMessage::TovraControlMessage(TovraCtlMsgType ctlMsgType, const QString &vGroupID)
    : m_ctlMsgType(ctlMsgType)
    , m_vGroupID(vGroupID)
{ }

TovraControlMessage::~TovraControlMessage() = default;

bool TovraControlMessage::isGroup() const
{
    return m_vGroupID.startsWith(QLatin1Char('G'));
}

bool TovraControlMessage::isSecureRoom() const
{
    return m_vGroupID.startsWith(QLatin1Char('S'));
}

QString TovraControlMessage::convoKindWord(bool capitalised) const
{
    if (isSecureRoom())
        return capitalised ? tr("Room") : tr("room");
    return capitalised ? tr("Conversation") : tr("conversation");
}

// The class is no QObject and so brings its own tr; subclasses that call it look their texts up in
// this same context.
QString TovraControlMessage::tr(const char *sourceText, const char *disambiguation, int n)
{
    return QCoreApplication::translate("TovraControlMessage", sourceText, disambiguation, n);
}

TovraCtlMsgType TovraControlMessage::ctlMsgTypeFromName(const QString &name)
{
    return controlCommandFromName(name);
}

QString TovraControlMessage::ctlMsgTypeName(TovraCtlMsgType ctlMsgType)
{
    return controlCommandName(ctlMsgType);
}

QString TovraControlMessage::messageTypeName(int messageType)
{
    return controlMessageTypeName(messageType);
}

int TovraControlMessage::messageTypeOf(TovraCtlMsgType ctlMsgType)
{
    // Both bounds are needed because the command is a plain int used as an index. Types do not
    // follow command order: 6 gives 4005, 7 gives 4011 and 8 gives 4006, while 5 gives 0 from the
    // table and 14 gives 0 from this check.
    if (ctlMsgType < 0 || ctlMsgType >= int(std::size(kMessageTypes)))
        return 0;
    return kMessageTypes[ctlMsgType];
}

QByteArray TovraControlMessage::serializeBody(const std::function<void(MessageBody &)> &fill) const
{
    // The check is virtual, so the subclass's own rules are applied before fill runs.
    if (!isValid())
        return {};
    MessageBody body;
    fill(body);
    QByteArray bytes;
    if (!TovraWire::toByteArray(body, &bytes) || bytes.isEmpty()) {
        // The body itself is not logged: it holds member keys and names.
        qCWarning(lcControlMsg, "%s MESSAGE: Error - Failed to Serialize Message.",
            qUtf8Printable(ctlMsgTypeName(m_ctlMsgType).toUpper()));
        return {};
    }
    return bytes;
}

void TovraControlMessage::startControlBody(MessageBody &body)
{
    if (TovraUser *self = TovraUser::getSelfUser())
        body.set_senderusername(self->getUserName().toStdString());
    // Selects control as the body's content even if nothing is filled in later, so has_control
    // holds from here on.
    body.mutable_control();
}

void TovraControlMessage::addPeerTarget(MessageBody &body, const TovraConvo *convo)
{
    if (!convo)
        return;
    const QString id = convo->vGroupId();
    // Only ids with neither prefix go on to name a peer, and only the first user of the
    // conversation is named.
    if (id.startsWith(QLatin1Char('S')) || id.startsWith(QLatin1Char('G')))
        return;
    const QList<TovraUser *> users = convo->users();
    if (users.isEmpty() || !users.first())
        return;
    body.add_targetusers(users.first()->getUserName().toStdString());
}

QList<TovraUser *> TovraControlMessage::activeMemberUsers(const MessageBody &body)
{
    QList<TovraUser *> users;
    if (!body.has_control() || !body.control().has_update())
        return users;
    TovraUser *self = TovraUser::getSelfUser();
    // Without a self user the id stays empty, which switches off the corrupt-entry test below, and
    // no resolved user equals the null self, so nobody is left out as self.
    const QString selfId = self ? self->userId() : QString();
    for (const MessageBody_Control_RoomMember &member : body.control().update().activemembers()) {
        TovraUser *user = resolveMember(member);
        // A member named like our own id is a corrupt entry, not us.
        if (!user || (!selfId.isEmpty() && user->getUserName() == selfId)) {
            qCWarning(lcControlMsg,
                "CORRUPT USER IN RECV CONTROL MSG (or Unknown user found): Member Name = %s",
                qUtf8Printable(QString::fromStdString(member.name())));
            continue;
        }
        if (user != self)
            users.append(user);
    }
    return users;
}

} // namespace TovraCore
