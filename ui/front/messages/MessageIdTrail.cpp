/*
 * Watches the unsent rows of one message model and records when their id changes. Inserted rows go
 * into m_unsent with their first id; when a data change shows another id, the pair moves to
 * m_current, where resolve() looks it up. Switching models drops the rows but keeps the pairs.
 */
#include "ui/front/messages/MessageIdTrail.h"

#include "ui/models/MessageModel.h"

#include <QAbstractItemModel>

MessageIdTrail::MessageIdTrail(QObject *parent)
    : QObject(parent)
{ }

void MessageIdTrail::follow(QAbstractItemModel *model)
{
    // Following the same model again must not clear the rows still waiting for a new id.
    if (model == m_model)
        return;
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_unsent.clear();
    m_model = model;
    if (!model)
        return;
    m_connections << connect(model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &parent, int first, int last) {
            if (!parent.isValid())
                onRowsInserted(first, last);
        });
    m_connections << connect(model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &topLeft, const QModelIndex &bottomRight,
            const QVector<int> &roles) { onDataChanged(topLeft.row(), bottomRight.row(), roles); });
    m_connections << connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { prune(); });
    m_connections << connect(
        model, &QAbstractItemModel::modelReset, this, [this] { m_unsent.clear(); });
}

QString MessageIdTrail::resolve(const QString &msgId) const
{
    // With t1 -> t2 and t2 -> s3 recorded, t1 gives s3 in two steps; an unknown id comes back
    // unchanged.
    QString id = msgId;
    // A resent message may have been replaced more than once; the chain is short and acyclic.
    for (int step = 0; step < 4 && m_current.contains(id); ++step)
        id = m_current.value(id);
    return id;
}

void MessageIdTrail::onRowsInserted(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(row, 0);
        if (index.data(MessageModel::MsgInboxRole).toBool()
            || index.data(MessageModel::SentMsgRole).toBool())
            continue;
        const QString id = index.data(MessageModel::MsgIdRole).toString();
        if (!id.isEmpty())
            m_unsent.append({ QPersistentModelIndex(index), id });
    }
}

void MessageIdTrail::onDataChanged(int first, int last, const QVector<int> &roles)
{
    // In Qt an empty role list means that any role may have changed, so only a list without the id
    // role is skipped.
    if (!roles.isEmpty() && !roles.contains(MessageModel::MsgIdRole))
        return;
    for (auto it = m_unsent.begin(); it != m_unsent.end();) {
        // The persistent index moves with its row, so rows inserted above do not upset the range
        // test.
        const int row = it->first.row();
        if (!it->first.isValid() || row < first || row > last) {
            ++it;
            continue;
        }
        const QString now = it->first.data(MessageModel::MsgIdRole).toString();
        if (now.isEmpty() || now == it->second) {
            ++it;
            continue;
        }
        m_current.insert(it->second, now);
        // At 201 entries the oldest is dropped from both containers.
        m_formerOrder.append(it->second);
        if (m_formerOrder.size() > kMaxFormerIds)
            m_current.remove(m_formerOrder.takeFirst());
        it = m_unsent.erase(it);
    }
}

void MessageIdTrail::prune()
{
    // Qt has already invalidated the indexes of removed rows by now.
    for (auto it = m_unsent.begin(); it != m_unsent.end();) {
        if (it->first.isValid())
            ++it;
        else
            it = m_unsent.erase(it);
    }
}
