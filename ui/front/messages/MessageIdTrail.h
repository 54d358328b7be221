#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPair>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QVector>

class QAbstractItemModel;

// The ids a conversation's own new messages had before the server gave them theirs. A request the
// user made about a message just sent (delete or recall, answered in a box) can name the
// temporary id after the message has taken the server's; resolve() gives the id it has now.
// Follows the rows one message model inserts (the open conversation's), own rows not yet sent
// only, so reading their ids builds no row the list would not build anyway. Lives on the GUI
// thread.
class MessageIdTrail : public QObject
{
    Q_OBJECT
public:
    explicit MessageIdTrail(QObject *parent = nullptr);

    // Follows model from now on (null: none); the rows followed before are dropped, the former
    // ids learnt so far are kept.
    void follow(QAbstractItemModel *model);
    // The message's id now: the server's id for a temporary one that was replaced, else msgId.
    QString resolve(const QString &msgId) const;

private:
    void onRowsInserted(int first, int last);
    void onDataChanged(int first, int last, const QVector<int> &roles);
    void prune();

    // Bounds the memory of a long session; the oldest former ids go first.
    static constexpr int kMaxFormerIds = 200;

    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    QList<QPair<QPersistentModelIndex, QString>> m_unsent; // row, the id it was inserted with
    QHash<QString, QString> m_current; // former id -> the id that replaced it
    QList<QString> m_formerOrder;
};
