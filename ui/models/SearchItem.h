#pragma once

#include "ui/models/FileDetails.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

// One hit of the local message search: a plain value, copied from the search thread to the model.
struct SearchItem
{
    QString source;
    QString field;
    QStringList values; // one display text per result column, in column order
    QString vGroupID;
    QString vGroupTagSec;
    QString senderUserID;
    QString date; // "MMM dd"
    QString time; // "h:mm AP"
    QString msgID;
    bool isstarred = false;
    int fileType = 0; // 0 no file, 1 other file, 2 image, 3 audio
    FileDetails fileDetails;
};

Q_DECLARE_METATYPE(SearchItem)
