/*
 * Builds, reads and alters the full state of a room or group as one update action. One constructor
 * takes the values to send, the other unpacks a received state, and the setters change a value and
 * mark its bit in m_changes. For sending, serialize runs toMessageBody, which writes members, then
 * settings, then change identifiers. Three virtual hooks, isDeletedMember, addMemberChanges and
 * addSettingChanges, let subclasses vary that body without rewriting it.
 */
#include "core/control/TovraGroupControlCreateSecureRoom.h"

#include "core/api/EnvironmentMgr.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "proto/MessageBody.pb.h"

namespace TovraCore {

namespace {

using Identifier = MessageBody_Control_Settings_Identifier;

// Wire identifier and bit of each changed setting.
struct SettingBit
{
    Identifier identifier;
    int bit;
};

constexpr SettingBit kSettingBits[] = {
    { MessageBody_Control_Settings_Identifier_TTL, TovraSettingChange::TTL },
    { MessageBody_Control_Settings_Identifier_BOR, TovraSettingChange::BOR },
    { MessageBody_Control_Settings_Identifier_TITLE, TovraSettingChange::TITLE },
    { MessageBody_Control_Settings_Identifier_DESC, TovraSettingChange::DESC },
    { MessageBody_Control_Settings_Identifier_MEETINGINFO, TovraSettingChange::MEETINGINFO },
    { MessageBody_Control_Settings_Identifier_MASTERS, TovraSettingChange::MASTERS },
};

// The wire carries 64-bit values; the room keeps their low 32 bits.
int low32(quint64 value)
{
    // The result can be negative: 0x100000005 gives 5, while 0xFFFFFFFFFFFFFFFF, the sign-extended
    // -1 that toMessageBody writes, gives -1 again.
    return int(quint32(value & 0xffffffffu));
}

} // namespace

// A negative ttl is kept as it is, unlike bor, and isValid then refuses it. Filling the fields
// here and not through the setters leaves m_changes at 0.
TovraGroupControlCreateSecureRoom::TovraGroupControlCreateSecureRoom(TovraCtlMsgType ctlMsgType,
    const QStringList &masters, int ttl, const QString &title, const QString &desc, int bor,
    const QString &vGroupID)
    : TovraControlMessage(ctlMsgType, vGroupID)
    , m_masters(masters)
    , m_ttl(ttl)
    , m_bor(bor < 0 ? 0 : bor)
    , m_title(title)
    , m_desc(desc)
{ }

TovraGroupControlCreateSecureRoom::TovraGroupControlCreateSecureRoom(
    TovraCtlMsgType ctlMsgType, const MessageBody_Control_State &state, const QString &vGroupID)
    : TovraControlMessage(ctlMsgType, vGroupID)
{
    // Moderators end up in both m_members and m_masters; a state that flags nobody leaves
    // m_masters empty and so fails isValid.
    for (const MessageBody_Control_RoomMember &member : state.activemembers()) {
        const QString idhash = QString::fromStdString(member.idhash());
        m_members.append(TovraGroupControlMember(idhash, QString::fromStdString(member.name()),
            QByteArray::fromStdString(member.pubkey())));
        if (member.master())
            m_masters.append(idhash);
    }
    const MessageBody_Control_Settings &settings = state.settings();
    m_ttl = settings.has_ttl() ? low32(settings.ttl()) : 0;
    m_bor = settings.has_bor() ? low32(settings.bor()) : 0;
    if (settings.has_title())
        m_title = QString::fromStdString(settings.title());
    if (settings.has_desc())
        m_desc = QString::fromStdString(settings.desc());
    // low32 can turn a large wire value negative: 0xFFFFFFFF becomes -1 and is stored as 0 here.
    // m_ttl has no such clamp, so there the same value makes the message invalid.
    if (m_bor < 0)
        m_bor = 0;
    // Identifiers without a table entry are ignored and repeated ones set the same bit again: TTL,
    // TITLE, TTL gives 2 | 4 = 6.
    for (int value : state.changes()) {
        for (const SettingBit &entry : kSettingBits) {
            if (entry.identifier == value)
                m_changes |= entry.bit;
        }
    }
}

TovraGroupControlCreateSecureRoom::~TovraGroupControlCreateSecureRoom() = default;

bool TovraGroupControlCreateSecureRoom::isValid() const
{
    return !m_masters.isEmpty() && m_ttl >= 0;
}

QByteArray TovraGroupControlCreateSecureRoom::serialize() const
{
    return serializeBody([this](MessageBody &body) { toMessageBody(body); });
}

QString TovraGroupControlCreateSecureRoom::displayText(const QString &senderName) const
{
    return tr("%1 created this %2.").arg(senderName, convoKindWord(false));
}

void TovraGroupControlCreateSecureRoom::toMessageBody(MessageBody &body) const
{
    startControlBody(body);
    MessageBody_Control_State *state = body.mutable_control()->mutable_update();
    // True for the create command only; the subclasses' commands share this action and send false.
    state->set_justcreated(ctlMsgType() == TovraCtlMsg::kCreateRoom);
    for (const TovraGroupControlMember &member : m_members) {
        if (isDeletedMember(member.idhash()))
            continue;
        MessageBody_Control_RoomMember *entry = state->add_activemembers();
        entry->set_idhash(member.idhash().toStdString());
        entry->set_name(member.name().toStdString());
        entry->set_pubkey(member.pubkey().toStdString());
        // This flag is the only form in which moderators travel here, so an id in m_masters
        // without a listed member is not sent.
        entry->set_master(m_masters.contains(member.idhash(), Qt::CaseSensitive));
    }
    addMemberChanges(*state);
    MessageBody_Control_Settings *settings = state->mutable_settings();
    // Sign-extended, as every peer reads these fields.
    settings->set_ttl(quint64(qint64(m_ttl)));
    settings->set_bor(quint64(qint64(m_bor)));
    // Other kinds of conversation leave both fields absent, and the receiving constructor then
    // keeps title and description empty.
    if (isSecureRoom()) {
        settings->set_title(m_title.toStdString());
        settings->set_desc(m_desc.toStdString());
    }
    addSettingChanges(*state);
}

// 59 is ignored and leaves the bit unset, 60 is stored, and -1 reads as 4294967295 and is stored
// too.
void TovraGroupControlCreateSecureRoom::setTTL(int ttl)
{
    // Read unsigned: a negative value is a huge lifetime here and is taken, then refused by
    // isValid.
    if (quint32(ttl) < 60)
        return;
    m_ttl = ttl;
    m_changes |= TovraSettingChange::TTL;
}

void TovraGroupControlCreateSecureRoom::setBOR(int bor)
{
    m_bor = bor;
    m_changes |= TovraSettingChange::BOR;
}

void TovraGroupControlCreateSecureRoom::setMasters(const QStringList &masters)
{
    m_masters = masters;
    m_changes |= TovraSettingChange::MASTERS;
}

void TovraGroupControlCreateSecureRoom::setTitle(const QString &title)
{
    m_title = title;
    m_changes |= TovraSettingChange::TITLE;
}

void TovraGroupControlCreateSecureRoom::setDescription(const QString &desc)
{
    m_desc = desc;
    m_changes |= TovraSettingChange::DESC;
}

void TovraGroupControlCreateSecureRoom::addMemberChanges(MessageBody_Control_State &) const
{ }

// Names the settings that toMessageBody writes, plus MASTERS, whatever m_changes holds. The
// receiving constructor turns this list into 2 + 32 + 1 = 35, or 47 with the 4 + 8 of a secure
// room.
void TovraGroupControlCreateSecureRoom::addSettingChanges(MessageBody_Control_State &state) const
{
    state.add_changes(MessageBody_Control_Settings_Identifier_TTL);
    state.add_changes(MessageBody_Control_Settings_Identifier_BOR);
    if (isSecureRoom()) {
        state.add_changes(MessageBody_Control_Settings_Identifier_TITLE);
        state.add_changes(MessageBody_Control_Settings_Identifier_DESC);
    }
    state.add_changes(MessageBody_Control_Settings_Identifier_MASTERS);
}

bool TovraGroupControlCreateSecureRoom::isDeletedMember(const QString &) const
{
    return false;
}

QString TovraGroupControlCreateSecureRoom::durationText(int seconds)
{
    // The environment exists once the runtime has started; before that no room text is shown
    // to anybody, and the bare number keeps the line readable in diagnostics.
    if (EnvironmentMgr *environment = runtimeEnvironmentMgr())
        return environment->getRemainingStringFromTTL(seconds);
    return QString::number(seconds);
}

QStringList TovraGroupControlCreateSecureRoom::displayNames(const QStringList &userIds)
{
    QStringList names;
    for (const QString &id : userIds) {
        // An unknown id adds nothing, so the result can be shorter than userIds and must not be
        // matched to it by index.
        if (TovraUser *user = TovraUser::findByUserID(id))
            names.append(user->getDisplayName(true));
    }
    return names;
}

} // namespace TovraCore
