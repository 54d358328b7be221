#pragma once

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>

// Base of the directory search's hits, so that they can travel through the user list's searchItems.
class TovraSearchResult : public QObject
{
    Q_OBJECT
public:
    explicit TovraSearchResult(QObject *parent = nullptr)
        : QObject(parent)
    { }
};

using TovraSearchResultMap = QMap<QString, TovraSearchResult *>;
Q_DECLARE_METATYPE(TovraSearchResultMap)
