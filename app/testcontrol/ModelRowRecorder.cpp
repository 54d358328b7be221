/*
 * Turns values into JSON and keeps, under a name, a growing log of what one role of an item model
 * held. start() notes the present rows and ties the model's insert, change and reset signals to
 * the same lambda, which appends to the array in m_recorded; recorded() returns that array, empty
 * for an unknown name. Removed rows keep their earlier notes, so the log is a history and not a
 * picture of the model.
 */
#include "ModelRowRecorder.h"

#include <QAbstractItemModel>
#include <QJsonObject>
#include <QMetaType>
#include <QPointF>
#include <QPointer>
#include <QRectF>

QJsonValue jsonOf(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QRectF:
    case QMetaType::QRect: {
        const QRectF r = value.toRectF();
        return QJsonObject { { QStringLiteral("x"), r.x() }, { QStringLiteral("y"), r.y() },
            { QStringLiteral("width"), r.width() }, { QStringLiteral("height"), r.height() } };
    }
    case QMetaType::QPointF:
    case QMetaType::QPoint: {
        const QPointF p = value.toPointF();
        return QJsonObject { { QStringLiteral("x"), p.x() }, { QStringLiteral("y"), p.y() } };
    }
    default:
        break;
    }
    // fromVariant() gives null for a type it can't convert; a value that isn't null itself then
    // falls back to its text, so a real null stays null.
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isNull() && value.isValid() && !value.isNull())
        return value.toString();
    return json;
}

// ["record", path, role, keyRole]: the rows there now, then every row inserted or changed, each
// noted as its keyRole's and role's values; asked again, it starts over (one key role per pair).
// The roles are looked up at each change: a list model of QML knows its roles only once it has
// rows.
bool ModelRowRecorder::start(QAbstractItemModel *model, const QString &name, const QByteArray &role,
    const QByteArray &keyRole, QString *error)
{
    const auto known
        = [model](const QByteArray &roleName) { return model->roleNames().key(roleName, -1) >= 0; };
    // An empty model passes unchecked, because its roles may not exist yet.
    if (model->rowCount() > 0 && (!known(role) || !known(keyRole))) {
        *error = QStringLiteral("no role \"%1\" or \"%2\"")
                     .arg(QString::fromUtf8(role), QString::fromUtf8(keyRole));
        return false;
    }
    // Asked before the next line creates the entry; afterwards a first start would look like a
    // repeat and connect nothing.
    const bool already = m_recorded.contains(name);
    m_recorded[name] = QJsonArray();
    const QPointer<QAbstractItemModel> watched(model);
    const auto note = [this, watched, name, role, keyRole](int first, int last) {
        if (!watched)
            return;
        const int roleId = watched->roleNames().key(role, -1);
        const int keyId = watched->roleNames().key(keyRole, -1);
        if (roleId < 0 || keyId < 0)
            return;
        QJsonArray &out = m_recorded[name];
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = watched->index(row, 0);
            out.append(QJsonObject { { QStringLiteral("key"), jsonOf(watched->data(index, keyId)) },
                { QStringLiteral("value"), jsonOf(watched->data(index, roleId)) } });
        }
    };
    // An empty model makes this note(0, -1), whose loop doesn't run.
    note(0, model->rowCount() - 1);
    if (already)
        return true; // its connections note on
    connect(model, &QAbstractItemModel::rowsInserted, this,
        [note](const QModelIndex &, int first, int last) { note(first, last); });
    connect(model, &QAbstractItemModel::dataChanged, this,
        [note, watched, role](
            const QModelIndex &from, const QModelIndex &to, const QVector<int> &roles) {
            // An empty role list means that any role may have changed.
            if (watched && (roles.isEmpty() || roles.contains(watched->roleNames().key(role, -1))))
                note(from.row(), to.row());
        });
    // A reset notes the whole new content after the earlier notes.
    connect(model, &QAbstractItemModel::modelReset, this,
        [note, watched] { note(0, watched ? watched->rowCount() - 1 : -1); });
    return true;
}

QJsonArray ModelRowRecorder::recorded(const QString &name) const
{
    return m_recorded.value(name);
}
