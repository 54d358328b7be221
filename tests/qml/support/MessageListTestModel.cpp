// `MessageListTestModel` (module TovraTest 1.0): a list model with the real message model's role
// table, whose rows the QML tests of the message list write by role name. Like the real model it
// emits countChanged() and then itemAdded() after each inserted row, accepts writes only to the
// roles a delegate may write, and gives an undefined value outside its rows. An item-model tester
// watches every instance, so a row signal out of order aborts the test.
// The real model's QML type is registered too, so that components read its role constants.
#include "ui/models/MessageModel.h"

#include <QAbstractItemModelTester>
#include <QAbstractListModel>
#include <QCoreApplication>
#include <QVariantMap>
#include <QVector>
#include <QtQml>

namespace {

const QHash<int, QByteArray> &messageRoles()
{
    static const QHash<int, QByteArray> roles = MessageModel(nullptr, nullptr).roleNames();
    return roles;
}

} // namespace

class MessageListTestModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit MessageListTestModel(QObject *parent = nullptr)
        : QAbstractListModel(parent)
    {
        for (auto it = messageRoles().cbegin(); it != messageRoles().cend(); ++it)
            m_roleOf.insert(QString::fromLatin1(it.value()), it.key());
        new QAbstractItemModelTester(
            this, QAbstractItemModelTester::FailureReportingMode::Fatal, this);
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows.size();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
            return {};
        const QByteArray name = messageRoles().value(role);
        return name.isEmpty() ? QVariant()
                              : m_rows.at(index.row()).value(QString::fromLatin1(name));
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return false;
        if (role != MessageModel::ProcessingRole && role != MessageModel::ProcessedMsgRole
            && role != MessageModel::StrippedProcessedMsgRole)
            return false;
        m_rows[index.row()].insert(QString::fromLatin1(messageRoles().value(role)), value);
        ++m_writes;
        emit dataChanged(index, index, { role });
        return true;
    }

    QHash<int, QByteArray> roleNames() const override { return messageRoles(); }

    int count() const { return m_rows.size(); }

    // Rows by role name; unknown names are refused, so a typo in a test shows.
    Q_INVOKABLE bool insertRow(int row, const QVariantMap &values)
    {
        if (row < 0 || row > m_rows.size() || !known(values))
            return false;
        beginInsertRows(QModelIndex(), row, row);
        m_rows.insert(row, values);
        endInsertRows();
        emit countChanged();
        emit itemAdded();
        return true;
    }

    Q_INVOKABLE bool appendRow(const QVariantMap &values)
    {
        return insertRow(m_rows.size(), values);
    }

    // Rows [first, first + n) go at once, in one removal signal.
    Q_INVOKABLE bool removeRowsAt(int first, int n)
    {
        if (first < 0 || n <= 0 || first + n > m_rows.size())
            return false;
        beginRemoveRows(QModelIndex(), first, first + n - 1);
        m_rows.remove(first, n);
        endRemoveRows();
        emit countChanged();
        return true;
    }

    Q_INVOKABLE void clearRows()
    {
        if (m_rows.isEmpty())
            return;
        removeRowsAt(0, m_rows.size());
    }

    // A change the model makes itself (a read mark, a new label), announced for that row.
    Q_INVOKABLE bool setValue(int row, const QString &roleName, const QVariant &value)
    {
        const int role = m_roleOf.value(roleName, -1);
        if (row < 0 || row >= m_rows.size() || role < 0)
            return false;
        m_rows[row].insert(roleName, value);
        emit dataChanged(index(row), index(row), { role });
        return true;
    }

    Q_INVOKABLE QVariant value(int row, const QString &roleName) const
    {
        if (row < 0 || row >= m_rows.size())
            return {};
        return m_rows.at(row).value(roleName);
    }

    Q_INVOKABLE int roleNumber(const QString &roleName) const
    {
        return m_roleOf.value(roleName, -1);
    }

    // Accepted writes through setData, for the tests of the roles a delegate writes back.
    Q_INVOKABLE int writes() const { return m_writes; }

signals:
    void countChanged();
    void itemAdded();

private:
    bool known(const QVariantMap &values) const
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (!m_roleOf.contains(it.key())) {
                qWarning("MessageListTestModel: no role named %s", qPrintable(it.key()));
                return false;
            }
        }
        return true;
    }

    QHash<QString, int> m_roleOf;
    QVector<QVariantMap> m_rows;
    int m_writes = 0;
};

static void registerMessageListTestTypes()
{
    qmlRegisterType<MessageListTestModel>("TovraTest", 1, 0, "MessageListTestModel");
    qmlRegisterUncreatableType<MessageModel>("com.tovra.interfaces", 1, 0, "MessageModel",
        QStringLiteral("This type is not instantiable"));
}
Q_COREAPP_STARTUP_FUNCTION(registerMessageListTestTypes)

#include "MessageListTestModel.moc"
