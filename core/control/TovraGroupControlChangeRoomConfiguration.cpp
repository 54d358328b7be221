/*
 * Describes a settings change as the full room state plus a set of bits in m_changes that says
 * which settings differ. The same bits decide whether the message is valid, which lines
 * displayText writes and which identifiers addSettingChanges puts into the outgoing state. They
 * must therefore be set before any of these is called on a message built for sending.
 */
#include "core/control/TovraGroupControlChangeRoomConfiguration.h"

#include "proto/MessageBody.pb.h"

namespace TovraCore {

TovraGroupControlChangeRoomConfiguration::TovraGroupControlChangeRoomConfiguration(
    const QStringList &masters, int ttl, const QString &title, const QString &desc, int bor,
    const QString &vGroupID)
    : TovraGroupControlCreateSecureRoom(
        TovraCtlMsg::kEditRoomSettings, masters, ttl, title, desc, bor, vGroupID)
{ }

TovraGroupControlChangeRoomConfiguration::TovraGroupControlChangeRoomConfiguration(
    const MessageBody_Control_State &state, const QString &vGroupID)
    : TovraGroupControlCreateSecureRoom(TovraCtlMsg::kEditRoomSettings, state, vGroupID)
{ }

bool TovraGroupControlChangeRoomConfiguration::isValid() const
{
    // With no bit set there is nothing to announce, so the message is refused even if its room
    // state is complete.
    return m_changes != 0 && TovraGroupControlCreateSecureRoom::isValid();
}

QString TovraGroupControlChangeRoomConfiguration::displayText(const QString &senderName) const
{
    // Each line is filled on its own before it is appended, so a name or title holding a marker
    // is never filled again.
    const auto has = [this](int bit) { return (m_changes & bit) != 0; };
    // An expiration under a minute gets no line: 59 is left out, 60 is shown. If it is the only
    // change, the heading stands alone.
    const bool ttlShown = quint32(m_ttl) >= 60;
    if (isSecureRoom()) {
        const QString kind = convoKindWord(true);
        QString text = tr("%1 has changed settings:").arg(senderName);
        if (has(TovraSettingChange::TITLE))
            text += tr("\n\t%1 Name to '%2'.").arg(kind, m_title);
        if (has(TovraSettingChange::DESC))
            text += tr("\n\t%1 Description to '%2'.").arg(kind, m_desc);
        if (has(TovraSettingChange::TTL) && ttlShown)
            text += tr("\n\t%1 Expiration to %2.").arg(kind, durationText(m_ttl));
        if (has(TovraSettingChange::BOR))
            text += tr("\n\t%1 Burn-On-Read to %2.").arg(kind, durationText(m_bor));
        if (has(TovraSettingChange::MASTERS)) {
            // The word follows the number of stored masters, while the list after it holds the
            // display names found for them.
            const QString word = m_masters.size() == 1 ? tr("Moderator") : tr("Moderators");
            text += tr("\n\t%1 %2 to %3.")
                        .arg(kind, word, displayNames(m_masters).join(QLatin1String(", ")));
        }
        return text;
    }
    // A group shows only this user's own changes of expiration or burn-on-read. The flag starts
    // out false, so a message never marked as from self gives no text here.
    if (isGroup() && isFromSelf()
        && (has(TovraSettingChange::TTL) || has(TovraSettingChange::BOR))) {
        QString text = tr("%1 has changed settings:").arg(senderName);
        if (has(TovraSettingChange::TTL) && ttlShown)
            text += tr("\n\tYou changed your expiration time to %1.").arg(durationText(m_ttl));
        if (has(TovraSettingChange::BOR))
            text += tr("\n\tYou changed your Burn-on-read time to %1.").arg(durationText(m_bor));
        return text;
    }
    // Reached by one-to-one conversations, by group changes from others and by group changes of
    // other settings, such as a title alone; none of them has a line.
    return {};
}

void TovraGroupControlChangeRoomConfiguration::addSettingChanges(
    MessageBody_Control_State &state) const
{
    // The order every peer writes them in.
    const struct
    {
        int bit;
        MessageBody_Control_Settings_Identifier identifier;
    } order[] = {
        { TovraSettingChange::TTL, MessageBody_Control_Settings_Identifier_TTL },
        { TovraSettingChange::BOR, MessageBody_Control_Settings_Identifier_BOR },
        { TovraSettingChange::TITLE, MessageBody_Control_Settings_Identifier_TITLE },
        { TovraSettingChange::DESC, MessageBody_Control_Settings_Identifier_DESC },
        { TovraSettingChange::MASTERS, MessageBody_Control_Settings_Identifier_MASTERS },
        { TovraSettingChange::MEETINGINFO, MessageBody_Control_Settings_Identifier_MEETINGINFO },
    };
    // The table sets the order, not the setters: with TITLE and TTL changed, TTL is written first.
    // MEETINGINFO is sent as well, although displayText has no line for it.
    for (const auto &entry : order) {
        if (m_changes & entry.bit)
            state.add_changes(entry.identifier);
    }
}

} // namespace TovraCore
