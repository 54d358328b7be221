#pragma once

#include <QMetaType>
#include <QMimeType>
#include <QString>
#include <QUrl>

// One file on its way to an upload: what was dropped and what the upload dialog chose for it.
// Carried by value (FileSharePrepareModel::uploadAccepted).
struct FileSharePrepareItem
{
    QUrl url;
    QString newFileNameFile; // empty at admission
    QString comments; // empty at admission
    QString image; // the preview's id in the model's picture store
    QString convo; // the target conversation's vgroup id
    QMimeType mimeType;
    bool accepted = false;
    qint64 duration = 0; // milliseconds; recordings only
};

Q_DECLARE_METATYPE(FileSharePrepareItem)
