#pragma once

#include "core/store/TovraNotifyList.h"

#include <QHash>
#include <QModelIndex>
#include <QVariant>

// The global user list, keyed by userIDHash.
class TovraUserList : public TovraNotifyList
{
    Q_OBJECT
public:
    static constexpr int kUserIdRole = 257;
    static constexpr int kUserNameRole = 258;

    virtual QHash<int, QByteArray> roleNames() const;
    // Role 257: the record id of the item at the row of the key-ordered list. Role 258 (the user
    // name) needs the user record and gives an invalid value until that record type exists.
    virtual QVariant data(const QModelIndex &index, int role);
};
