#pragma once

#include "core/store/TovraNotifyList.h"

#include <QHash>
#include <QModelIndex>
#include <QVariant>

// The global conversation list, keyed by vGroupID.
class TovraConvoList : public TovraNotifyList
{
    Q_OBJECT
public:
    virtual QHash<int, QByteArray> roleNames() const { return { { 257, "convoid" } }; }
    virtual QVariant data(const QModelIndex &, int) { return {}; }
};
