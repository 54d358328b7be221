#pragma once

#include "core/store/TovraNotifyList.h"

#include <QHash>
#include <QModelIndex>
#include <QVariant>

// The message list of one conversation, keyed by message id (the temporary id while unsent).
class TovraMessageList : public TovraNotifyList
{
    Q_OBJECT
public:
    virtual QHash<int, QByteArray> roleNames() const { return { { 257, "msgid" } }; }
    virtual QVariant data(const QModelIndex &, int) { return {}; }
};
