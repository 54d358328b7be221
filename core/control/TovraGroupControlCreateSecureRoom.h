#pragma once

#include "core/control/TovraControlMessage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class MessageBody_Control_State;

// Bits of the changed settings of a room update (0: nothing changed). Each answers one value of
// the wire's settings identifier.
namespace TovraSettingChange {
enum Bit : int { MASTERS = 1, TTL = 2, TITLE = 4, DESC = 8, MEETINGINFO = 16, BOR = 32 };
} // namespace TovraSettingChange

namespace TovraCore {

// One member of a room as a room update lists it: user id, user name and public key.
class TovraGroupControlMember
{
public:
    TovraGroupControlMember() = default;
    TovraGroupControlMember(const QString &idhash, const QString &name, const QByteArray &pubkey)
        : m_idhash(idhash)
        , m_name(name)
        , m_pubkey(pubkey)
    { }

    QString idhash() const { return m_idhash; }
    QString name() const { return m_name; }
    QByteArray pubkey() const { return m_pubkey; }

private:
    QString m_idhash;
    QString m_name;
    QByteArray m_pubkey;
};

// "create room" (command 1): the full state of a new room or group. Base of the settings and
// members messages, which travel as the same update action.
class TovraGroupControlCreateSecureRoom : public TovraControlMessage
{
public:
    // To send. A negative bor is stored as 0; members start empty (appendMember), changes 0.
    TovraGroupControlCreateSecureRoom(TovraCtlMsgType ctlMsgType, const QStringList &masters,
        int ttl, const QString &title, const QString &desc, int bor, const QString &vGroupID);
    // From a received update; ctlMsgType is 1, or 4 and 2 for the subclasses.
    TovraGroupControlCreateSecureRoom(TovraCtlMsgType ctlMsgType,
        const MessageBody_Control_State &state, const QString &vGroupID);
    ~TovraGroupControlCreateSecureRoom() override;

    // masters not empty and ttl not negative.
    bool isValid() const override;
    QByteArray serialize() const override;
    QString displayText(const QString &senderName) const override;
    // Fills the update action: members (with their moderator flags), settings and changes.
    virtual void toMessageBody(MessageBody &body) const;

    void appendMember(const TovraGroupControlMember &member) { m_members.append(member); }

    // Values 0-59 (read unsigned) are ignored; others are stored and set TTL.
    void setTTL(int ttl);
    // Stored as given (no clamping); sets BOR.
    void setBOR(int bor);
    void setMasters(const QStringList &masters);
    void setTitle(const QString &title);
    void setDescription(const QString &desc);

    const QList<TovraGroupControlMember> &members() const { return m_members; }
    QStringList masters() const { return m_masters; }
    int ttl() const { return m_ttl; }
    int bor() const { return m_bor; }
    QString title() const { return m_title; }
    QString desc() const { return m_desc; }
    int changes() const { return m_changes; }

protected:
    virtual void addMemberChanges(MessageBody_Control_State &state) const;
    virtual void addSettingChanges(MessageBody_Control_State &state) const;
    virtual bool isDeletedMember(const QString &idhash) const;

    // The shown duration of a lifetime in seconds ("Off", "5 Minutes", ...).
    static QString durationText(int seconds);
    // Display names of the known users among the ids, in order; unknown ids are left out.
    static QStringList displayNames(const QStringList &userIds);

    QList<TovraGroupControlMember> m_members;
    QStringList m_masters;
    int m_ttl = 0;
    int m_bor = 0;
    QString m_title;
    QString m_desc;
    int m_changes = 0;
};

} // namespace TovraCore
