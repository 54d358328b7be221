#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>

#include <initializer_list>

class ConvoItem;
class MessageModel;
class TovraDBObject;
class TovraNotifyList;
class TovraViewModelHost;

namespace TovraCore {
class TovraConvo;
class TovraInbox;
class TovraMessage;
}

// The conversations the screens list: one instance for rooms, one for one-to-one and group
// conversations. Follows the global conversation list, whose signals arrive queued from the
// service threads; each row owns its conversation's message model, and the model of the open
// conversation is published as "convoMessages". Lives on the GUI thread.
class ConvoModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ConvoNameRole = 257,
        ConvoCreatorRole,
        ConvoPurposeRole,
        ConvoUsersRole,
        UnreadRole,
        IsRoomRole,
        VGroupIdRole,
        TimestampRole,
        IconRole,
        IsMasterRole,
        ConvoMastersRole,
        MembersValidRole,
        ConvoTTLRole,
        IsStateSyncedRole,
        KeyVerStateRole,
        ConvoBORRole,
        SortKeyRole // served but not named: only the sorting proxy reads it
    };

    enum State { NeverAttached = 0, Attached = 1, ShuttingDown = 2 };

    // host: the front end (not owned); it outlives the model.
    ConvoModel(QObject *parent, bool roomsOnly, TovraViewModelHost *host);
    ~ConvoModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return m_items.size(); }
    int state() const { return m_state; }
    bool roomsOnly() const { return m_roomsOnly; }
    TovraViewModelHost *viewModelHost() const { return m_host; }

    // Attaches to a conversation list and fills the rows, newest first; null only empties.
    void setConvoList(TovraNotifyList *list);
    // Sign-out: ignores the list from now on, empties the rows and detaches.
    void detachConvoList();
    ConvoItem *findItem(const QString &vgroupId) const;
    // The conversation record of that id in the first of the models (null ones skipped) that
    // lists it, or null.
    static TovraCore::TovraConvo *findConvo(
        std::initializer_list<const ConvoModel *> models, const QString &vgroupId);
    QList<MessageModel *> messageModels() const;
    ConvoItem *mostRecentItem() const;
    // Publishes the item's message model as "convoMessages".
    void setCurrentItem(ConvoItem *item);
    int totalUnread() const;
    ConvoItem *itemAt(int row) const { return m_items.value(row); }

    // The message model last published as "convoMessages" by either conversation model; null
    // once it is removed.
    static MessageModel *currentMessageModel();

    Q_INVOKABLE bool showMessages(const QString &vgroupid);
    Q_INVOKABLE QVariant get(int index);

signals:
    void countChanged();
    void inboxActivity(TovraCore::TovraInbox *inbox);
    void messageActivity(TovraCore::TovraMessage *message);
    void currentConvoDataChanged(ConvoItem *item);
    void itemAdded(ConvoItem *item);
    void signalConvoDeleted(TovraCore::TovraConvo *convo, bool isActiveConvo);

public slots:
    void slotConvoAdded(TovraDBObject *item);
    void slotConvoDeleted(TovraDBObject *item);
    void slotConvoChanged(TovraDBObject *item);

private:
    bool admits(TovraCore::TovraConvo *convo) const;
    // Appends the rows in one insertion, each message model attached before it ends.
    void insertItems(const QList<ConvoItem *> &items);
    void announceAdded(const QList<ConvoItem *> &items);
    void moveToTop(ConvoItem *item, const QVector<int> &changedRoles);
    void onMessageActivity(TovraCore::TovraMessage *message);
    void clear();
    void indexItem(ConvoItem *item);
    void unindexItem(ConvoItem *item);
    void disposeOf(ConvoItem *item);
    void publish(MessageModel *messageModel);

    int m_state = NeverAttached;
    QList<ConvoItem *> m_items;
    // Beside the rows, so look-ups need no scan; kept in step with m_items.
    QHash<QString, ConvoItem *> m_byVGroupId;
    QHash<const TovraDBObject *, ConvoItem *> m_byConvo;
    TovraNotifyList *m_list = nullptr;
    QList<QMetaObject::Connection> m_listConnections;
    // Raised on every attach and detach: a list signal queued before either is dropped.
    quint64 m_generation = 0;
    bool m_roomsOnly = false;
    TovraViewModelHost *m_host = nullptr;

    static QPointer<MessageModel> s_currentMessageModel;
};
