#pragma once
// The values a role takes row by row as rows arrive and change, for states that come and go
// between two reads of an end-to-end test (a row listed unsynchronised for a moment).

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QVariant>

class QAbstractItemModel;

// A value as the test-control socket answers it: rectangles and points as objects, values JSON
// cannot hold as their text.
QJsonValue jsonOf(const QVariant &value);

class ModelRowRecorder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Notes the rows there now, then every row inserted or changed, each as its keyRole's and
    // role's values, under name; started again, it starts over.
    bool start(QAbstractItemModel *model, const QString &name, const QByteArray &role,
        const QByteArray &keyRole, QString *error);
    QJsonArray recorded(const QString &name) const;

private:
    QHash<QString, QJsonArray> m_recorded;
};
