/*
 * Adds the lists of added and removed members to the room state that the base class keeps. The
 * lists come from the caller or from a received state, and from there they feed the validity
 * check, the text shown in the conversation and the fields written to an outgoing state. The
 * overridden hooks supply only the member part; the rest of the state stays with the base class.
 */
#include "core/control/TovraGroupControlChangeMembers.h"

#include "proto/MessageBody.pb.h"

namespace TovraCore {

namespace {

QStringList withoutDuplicates(const google::protobuf::RepeatedPtrField<std::string> &ids)
{
    QStringList list;
    for (const std::string &id : ids) {
        const QString text = QString::fromStdString(id);
        // Keeps the order of first appearance: a, b, a becomes a, b. The comparison is exact, so
        // ids that differ only in letter case both stay.
        if (!list.contains(text))
            list.append(text);
    }
    return list;
}

} // namespace

TovraGroupControlChangeMembers::TovraGroupControlChangeMembers(const QStringList &addedMembers,
    const QStringList &deletedMembers, const QStringList &masters, int ttl, const QString &title,
    const QString &desc, int bor, const QString &vGroupID)
    : TovraGroupControlCreateSecureRoom(
        TovraCtlMsg::kEditRoomMembers, masters, ttl, title, desc, bor, vGroupID)
    , m_addedMembers(addedMembers)
    , m_deletedMembers(deletedMembers)
{ }

TovraGroupControlChangeMembers::TovraGroupControlChangeMembers(
    const MessageBody_Control_State &state, const QString &vGroupID)
    : TovraGroupControlCreateSecureRoom(TovraCtlMsg::kEditRoomMembers, state, vGroupID)
    , m_addedMembers(withoutDuplicates(state.addedmembers()))
    , m_deletedMembers(withoutDuplicates(state.deletedmembers()))
{ }

bool TovraGroupControlChangeMembers::isValid() const
{
    // One non-empty list is enough, but the base class's conditions must hold too.
    return (!m_addedMembers.isEmpty() || !m_deletedMembers.isEmpty())
        && TovraGroupControlCreateSecureRoom::isValid();
}

QString TovraGroupControlChangeMembers::displayText(const QString &senderName) const
{
    // Each line is filled on its own before it is appended, so a name holding a marker is never
    // filled again.
    QString text = tr("%1 has changed membership :").arg(senderName);
    // The line depends on the names and not on the ids: if no name comes back the line is dropped,
    // and one name selects the singular word.
    const QStringList added = displayNames(m_addedMembers);
    if (!added.isEmpty()) {
        // The three values go into one arg call, which replaces all markers in a single pass;
        // chained calls would fill a marker that occurs inside a member's name.
        text += tr("\n\tAdded %1 %2 to %3.")
                    .arg(added.size() == 1 ? tr("member") : tr("members"),
                        added.join(QLatin1String(", ")), convoKindWord(false));
    }
    const QStringList removed = displayNames(m_deletedMembers);
    if (!removed.isEmpty()) {
        text += tr("\n\tRemoved %1 %2 from %3.")
                    .arg(removed.size() == 1 ? tr("member") : tr("members"),
                        removed.join(QLatin1String(", ")), convoKindWord(false));
    }
    return text;
}

void TovraGroupControlChangeMembers::addMemberChanges(MessageBody_Control_State &state) const
{
    for (const QString &id : m_addedMembers)
        state.add_addedmembers(id.toStdString());
    for (const QString &id : m_deletedMembers)
        state.add_deletedmembers(id.toStdString());
}

// Deliberately empty: a membership message lists no changed settings.
void TovraGroupControlChangeMembers::addSettingChanges(MessageBody_Control_State &) const
{ }

bool TovraGroupControlChangeMembers::isDeletedMember(const QString &idhash) const
{
    return m_deletedMembers.contains(idhash, Qt::CaseSensitive);
}

} // namespace TovraCore
