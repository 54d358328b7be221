#pragma once

#include "core/control/TovraGroupControlCreateSecureRoom.h"

namespace TovraCore {

// "edit room members" (command 2): the room's state with the members added and removed.
class TovraGroupControlChangeMembers : public TovraGroupControlCreateSecureRoom
{
public:
    // The two lists are kept as passed, duplicates included.
    TovraGroupControlChangeMembers(const QStringList &addedMembers,
        const QStringList &deletedMembers, const QStringList &masters, int ttl,
        const QString &title, const QString &desc, int bor, const QString &vGroupID);
    // Received lists lose their duplicates (first occurrences kept).
    TovraGroupControlChangeMembers(const MessageBody_Control_State &state, const QString &vGroupID);

    // An added or removed member, masters not empty and ttl not negative.
    bool isValid() const override;
    QString displayText(const QString &senderName) const override;

    QStringList addedMembers() const { return m_addedMembers; }
    QStringList deletedMembers() const { return m_deletedMembers; }

protected:
    void addMemberChanges(MessageBody_Control_State &state) const override;
    void addSettingChanges(MessageBody_Control_State &state) const override;
    bool isDeletedMember(const QString &idhash) const override;

private:
    QStringList m_addedMembers;
    QStringList m_deletedMembers;
};

} // namespace TovraCore
