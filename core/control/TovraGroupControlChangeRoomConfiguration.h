#pragma once

#include "core/control/TovraGroupControlCreateSecureRoom.h"

namespace TovraCore {

// "edit room settings" (command 4): the room's state with the settings that changed; the
// changed items are set with the setters after construction.
class TovraGroupControlChangeRoomConfiguration : public TovraGroupControlCreateSecureRoom
{
public:
    TovraGroupControlChangeRoomConfiguration(const QStringList &masters, int ttl,
        const QString &title, const QString &desc, int bor, const QString &vGroupID);
    TovraGroupControlChangeRoomConfiguration(
        const MessageBody_Control_State &state, const QString &vGroupID);

    // A changed setting, masters not empty and ttl not negative.
    bool isValid() const override;
    QString displayText(const QString &senderName) const override;

protected:
    void addSettingChanges(MessageBody_Control_State &state) const override;
};

} // namespace TovraCore
