#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

class ConvoModel;
class MessageModel;

namespace TovraCore {
class TovraConvo;
}

// The display values of one conversation, one row of a ConvoModel, and the owner of that
// conversation's message model. Values are copied from the conversation on the GUI thread by
// update(); the conversation itself is not owned. Lives on the GUI thread.
class ConvoItem : public QObject
{
    Q_OBJECT
public:
    // Creates the message model (running, not attached) and runs update() once.
    ConvoItem(bool isRoom, TovraCore::TovraConvo *convo, ConvoModel *model);
    ~ConvoItem() override;

    // Copies every value from the conversation; false without a conversation or when it has no
    // title (it then shows "<no members>"). changedRoles, when given, receives the roles of
    // ConvoModel whose values changed (273 with 257).
    bool update(QVector<int> *changedRoles = nullptr);

    TovraCore::TovraConvo *convo() const { return m_convo; }
    MessageModel *messageModel() const;
    ConvoModel *model() const { return m_model; }

    bool isRoom() const { return m_isRoom; }
    bool isGroup() const { return m_isGroup; }
    QString vgroupID() const { return m_vgroupID; }
    qint64 timestamp() const { return m_timestamp; }
    QString convoName() const { return m_convoName; }
    QString convoCreator() const { return m_convoCreator; }
    QString convoPurpose() const { return m_convoPurpose; }
    bool isMaster() const { return m_isMaster; }
    QVariant convoUsers() const { return m_convoUsers; }
    QVariant convoMasters() const { return m_convoMasters; }
    QVariant membersValid() const { return m_membersValid; }
    int convoTTL() const { return m_convoTTL; }
    int convoBOR() const { return m_convoBOR; }
    bool isStateSynced() const { return m_isStateSynced; }
    int keyVerState() const { return m_keyVerState; }
    bool isMuted() const { return m_isMuted; }
    // The conversation's unread count now; 0 without a conversation.
    uint unread() const;
    // The proxies' sort key: letter class, comma class, then the title without spaces, lower case.
    QString sortKey() const { return m_sortKey; }
    // The latest joinable call of the conversation's messages; empty without one.
    QVariantMap latestCallInfo() const;

    // The title rules. Empty when the conversation has none (or for a null conversation).
    static QString oneToOneConvoTitle(TovraCore::TovraConvo *convo);
    static QString groupConvoTitle(TovraCore::TovraConvo *convo);
    static QString sortKeyFor(const QString &title);
    // A room or group counts as synchronized once its control-event log holds an event.
    static bool isSynchronized(TovraCore::TovraConvo *convo);

    // Marks the conversation read on this device when automatic unlock is on, and tells the
    // account's other devices.
    void markReadLocally();
    // Marks the received messages up to readTimestamp read, and tells the other devices.
    void messageUnlock(qint64 readTimestamp);

private:
    void reportReadChange();

    bool m_isRoom = false;
    bool m_isGroup = false;
    TovraCore::TovraConvo *m_convo = nullptr;
    QPointer<MessageModel> m_messageModel;
    ConvoModel *m_model = nullptr;
    QString m_vgroupID;
    qint64 m_timestamp = 0;
    QString m_convoName;
    QString m_convoCreator;
    QString m_convoPurpose;
    bool m_isMaster = false;
    QVariant m_convoUsers;
    QVariant m_convoMasters;
    QVariant m_membersValid;
    int m_convoTTL = 0;
    int m_convoBOR = 0;
    bool m_isStateSynced = false;
    int m_keyVerState = 0;
    bool m_isMuted = false;
    uint m_unreadSeen = 0; // the count last copied, so a refresh can tell it changed
    QString m_sortKey;
};

Q_DECLARE_METATYPE(ConvoItem *)
