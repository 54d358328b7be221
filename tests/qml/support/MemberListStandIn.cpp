// Test stand-in for the open conversation's mention candidates (`atMentionsMembersModel`, made by
// fakes/FakeAtMentionsMembersModel.qml), and the filter proxy the mention popup puts over it,
// registered as the front-end controller registers it. The rows carry the people models' role
// numbers, so the real proxy reads them as it reads the program's rows.
#include "ui/models/SortedFilteredUserDirectoryModel.h"
#include "ui/models/UserListModel.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>
#include <QtQml>

class MemberListStandIn : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit MemberListStandIn(QObject *parent = nullptr)
        : QAbstractListModel(parent)
    { }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows.size();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return QVariant();
        const QVariantMap &row = m_rows.at(index.row());
        switch (role) {
        case UserListModel::UserNameRole:
            return row.value(QStringLiteral("userName")).toString();
        case UserListModel::DisplayNameRole:
            return row.value(QStringLiteral("displayName")).toString();
        case UserListModel::FirstNameRole:
            return row.value(QStringLiteral("firstName")).toString();
        case UserListModel::LastNameRole:
            return row.value(QStringLiteral("lastName")).toString();
        case UserListModel::SortKeyRole:
            // The proxy sorts by this key: the rows keep the order they were given in.
            return QStringLiteral("%1").arg(index.row(), 6, 10, QLatin1Char('0'));
        default:
            return QVariant();
        }
    }

    QHash<int, QByteArray> roleNames() const override
    {
        return { { UserListModel::UserNameRole, "userName" },
            { UserListModel::DisplayNameRole, "displayName" },
            { UserListModel::FirstNameRole, "firstName" },
            { UserListModel::LastNameRole, "lastName" },
            { UserListModel::SortKeyRole, "sortKey" } };
    }

    int count() const { return m_rows.size(); }

    // Replaces every row; each entry a map of userName, displayName, firstName and lastName.
    Q_INVOKABLE void setMembers(const QVariantList &rows)
    {
        beginResetModel();
        m_rows.clear();
        for (const QVariant &row : rows)
            m_rows << row.toMap();
        endResetModel();
        emit countChanged();
    }

signals:
    void countChanged();

private:
    QVector<QVariantMap> m_rows;
};

static void registerMemberListStandIn()
{
    qmlRegisterType<MemberListStandIn>("com.tovra.testing", 1, 0, "MemberListStandIn");
    qmlRegisterType<SortedFilteredUserDirectoryModel>(
        "com.tovra.models", 1, 0, "SortedDirectoryModel");
}
Q_COREAPP_STARTUP_FUNCTION(registerMemberListStandIn)

#include "MemberListStandIn.moc"
