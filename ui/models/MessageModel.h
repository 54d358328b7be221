#pragma once

#include "ui/models/MessageClock.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QVariantMap>
#include <QVector>

class ConvoItem;
class ConvoModel;
class MessageItem;
class TovraDBObject;
class TovraMessageList;
class TovraViewModelHost;

namespace TovraCore {
class TovraMessage;
}

// One conversation's messages, newest first (row 0 is the newest). Follows the conversation's
// message list, whose signals arrive queued from the message services. A row's display record is
// built on the first read of its data or when an operation needs it. Lives on the GUI thread.
class MessageModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum ItemRoles {
        MsgRole = 257,
        PlainMsgRole,
        CanShowBadgeRole,
        CanShowDayRole,
        SortedTimeStampRole,
        TimeStampRole,
        TsSecs,
        TsUsecs,
        RemainingTtlRole,
        IsSecureRoomRole,
        IsReadRole,
        ConvoIdRole,
        MsgIdRole,
        MsgInboxRole,
        CanCopyMsgRole,
        SentMsgRole,
        CanResendMsgRole,
        HeaderDateRole,
        StatusImageRole,
        ErrorMsgsRole,
        CanShowErrorMsgsRole,
        MsgTypeRole,
        SenderServerIdRole,
        SenderUserIdRole,
        SenderUserIdHashRole,
        IsStarredRole,
        ProcessingRole,
        CreateRoomNameRole,
        CreateRoomPurposeRole,
        CreateRoomCreatorRole,
        FileBasicTypeRole,
        FileBasicExtensionRole,
        FileThumbImgRole,
        FilePreviewImgRole,
        FilePreviewImgHeightRole,
        FilePreviewImgWidthRole,
        FileAudioDurationRole,
        FileFileNameRole,
        FileCloudFileNameRole,
        FileHrFileSizeRole,
        FileHrFileTypeRole,
        FileHrMimeRole,
        FileKeyRole,
        FilePreviewKeyRole,
        FileIsScreenshotRole,
        CallMsgTypeRole,
        CallIDRole,
        CallKeyRole,
        CallURIRole,
        CallIsJoinableRole,
        CallParticipantsRole,
        CallStartMsgIdRole,
        CallDurationRole,
        CallStatusMsgRole,
        CallSubStatusMsgRole,
        CallIsMeetingRole,
        ProcessedMsgRole,
        StrippedProcessedMsgRole
    };
    Q_ENUM(ItemRoles)

    enum State { Created = 0, Running = 1, ShuttingDown = 2 };

    // convoModel and convoItem own this model and outlive it; either may be null.
    MessageModel(ConvoModel *convoModel, ConvoItem *convoItem, QObject *parent = nullptr);
    ~MessageModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return m_rows.size(); }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }

    void setMessageList(TovraMessageList *list);
    void markShuttingDown() { m_state = ShuttingDown; }
    void shutDown();
    void refreshAll();
    void refreshReadStates();
    void refreshRemainingTtl();
    // Announces the call starts whose two-hour join time ran out since the last pass.
    void refreshJoinLinks();
    void refreshHeaderDates();
    MessageItem *findItem(const QString &msgId);
    QVariantMap latestCallInfo();

    // Tests replace the clocks the rows read.
    void setClock(const MessageClock &clock) { m_clock = clock; }
    // The front end that tells the open conversation and the branding; by default the owning
    // conversation model's. Null: no conversation is open and the branding cannot be reached.
    void setViewModelHost(TovraViewModelHost *host) { m_host = host; }

    Q_INVOKABLE void setProcessedMessageText(int i, const QString &t);
    Q_INVOKABLE void setStrippedProcessedMessageText(int i, const QString &t);
    Q_INVOKABLE void setProcessingMsg(int i, bool flag);

signals:
    void countChanged();
    void itemAdded();

public slots:
    void slotConvoMessageAdded(TovraDBObject *item);
    void slotConvoMessageDeleted(TovraDBObject *item);
    void slotConvoMessageChanged(TovraDBObject *item);

private:
    struct Row
    {
        TovraCore::TovraMessage *message = nullptr;
        MessageItem *item = nullptr; // built on first use
        qint64 time = 0; // ms since 1970, the sort time; kept for unbuilt rows too
    };

    MessageItem *itemAt(int row) const;
    int rowOf(const TovraDBObject *message) const;
    void reindexFrom(int row);
    int insertionRow(qint64 time, int scanLimit) const;
    void addRow(TovraCore::TovraMessage *message);
    void applyListChange(TovraDBObject *object);
    void clear();
    bool isOpenConversation() const;
    void announceNeighbours(int from, int to);
    QVariant neighbourValue(int row, int role) const;

    int m_state = Created;
    mutable QList<Row> m_rows;
    QHash<const TovraDBObject *, int> m_rowOf; // message record -> row, kept with m_rows
    TovraMessageList *m_list = nullptr;
    quint64 m_attachment = 0; // bumped at every attach and detach
    ConvoModel *m_convoModel = nullptr;
    ConvoItem *m_convoItem = nullptr;
    TovraViewModelHost *m_host = nullptr;
    bool m_closing = false;
    MessageClock m_clock;
};
