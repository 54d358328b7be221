// `ConvoListTestModel` (module TovraTest 1.0): a list model with the real conversation model's role
// table, whose rows the QML tests write by role name, and `SortedConvoView`, the real sorted and
// filtered conversation view set up as the front-end controller sets it up (sort key, dynamic
// sorting, by name ascending). Lists (members, moderators) stay lists, as the real model gives them.
// An item-model tester watches every instance, so a row signal out of order aborts the test.
#include "ui/models/ConvoModel.h"
#include "ui/models/SortedFilteredConvoModel.h"

#include <QAbstractItemModelTester>
#include <QAbstractListModel>
#include <QCoreApplication>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>
#include <QtQml>

namespace {

// Rows are maps from role name to value, and this table ties those names to the role numbers that
// views ask for. data() goes from number to name on each read, while the constructor builds the
// reverse lookup that checks names on each write. Every change validates its arguments first, then
// alters m_rows between the begin and end calls, and only then announces the new count.
// SortedConvoView sits on top as a proxy, orders rows by the derived sort key and keeps a log of
// the filter calls it receives.
const QHash<int, QByteArray> &convoRoles()
{
    static const QHash<int, QByteArray> roles {
        { ConvoModel::ConvoNameRole, "convoName" },
        { ConvoModel::ConvoCreatorRole, "convoCreator" },
        { ConvoModel::ConvoPurposeRole, "convoPurpose" },
        { ConvoModel::ConvoUsersRole, "convoUsers" },
        { ConvoModel::UnreadRole, "unread" },
        { ConvoModel::IsRoomRole, "isRoom" },
        { ConvoModel::VGroupIdRole, "vgroupID" },
        { ConvoModel::TimestampRole, "timestamp" },
        { ConvoModel::IconRole, "icon" },
        { ConvoModel::IsMasterRole, "isMaster" },
        { ConvoModel::ConvoMastersRole, "convoMasters" },
        { ConvoModel::MembersValidRole, "membersValid" },
        { ConvoModel::ConvoTTLRole, "convoTTL" },
        { ConvoModel::IsStateSyncedRole, "isStateSynced" },
        { ConvoModel::KeyVerStateRole, "keyVerState" },
        { ConvoModel::ConvoBORRole, "convoBOR" },
    };
    return roles;
}

} // namespace

class ConvoListTestModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool isRoomList MEMBER m_rooms)

public:
    explicit ConvoListTestModel(QObject *parent = nullptr)
        : QAbstractListModel(parent)
    {
        // Both iterators must belong to the same hash, which holds because convoRoles() returns a
        // reference to one static object.
        for (auto it = convoRoles().cbegin(); it != convoRoles().cend(); ++it)
            m_roleOf.insert(QString::fromLatin1(it.value()), it.key());
        // The tester is a child of the model and goes away with it. It starts querying the model
        // at once, so it is created after the members are ready.
        new QAbstractItemModelTester(
            this, QAbstractItemModelTester::FailureReportingMode::Fatal, this);
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A valid parent is a row, and rows in a flat list have no children.
        return parent.isValid() ? 0 : m_rows.size();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
            return {};
        const QVariantMap &row = m_rows.at(index.row());
        // The sort key has no entry in the role table, so it cannot be written by name; it is
        // derived from the name on each read. Lower case puts "amy" before "Zoe" even in a
        // case-sensitive comparison, where "Z" comes before "a".
        if (role == ConvoModel::SortKeyRole)
            return row.value(QStringLiteral("convoName")).toString().toLower();
        // A role missing from the table gives an empty name and so an invalid QVariant.
        const QByteArray name = convoRoles().value(role);
        return name.isEmpty() ? QVariant() : row.value(QString::fromLatin1(name));
    }

    QHash<int, QByteArray> roleNames() const override { return convoRoles(); }

    int count() const { return m_rows.size(); }

    // A row with the defaults of a synchronised conversation nobody verified; `values` by role
    // name override them. Unknown names are refused, so a typo in a test shows.
    Q_INVOKABLE bool addConvo(const QString &id, const QString &name, const QVariantMap &values = {})
    {
        return insertConvo(m_rows.size(), id, name, values);
    }

    Q_INVOKABLE bool insertConvo(
        int row, const QString &id, const QString &name, const QVariantMap &values = {})
    {
        // Refusal comes before any signal, so a failed call leaves rows and views untouched. A row
        // equal to the size appends: with 3 rows, 0 to 3 are accepted and 4 is refused.
        if (row < 0 || row > m_rows.size() || !known(values))
            return false;
        // Every name in the role table gets a value here, so a new row has no undefined role. A
        // role added to convoRoles() needs a default here too. isRoom and icon follow isRoomList
        // at this moment; changing that property later does not touch existing rows.
        QVariantMap full {
            { QStringLiteral("vgroupID"), id },
            { QStringLiteral("convoName"), name },
            { QStringLiteral("convoCreator"), QString() },
            { QStringLiteral("convoPurpose"), QString() },
            { QStringLiteral("convoUsers"), QVariantList() },
            { QStringLiteral("convoMasters"), QVariantList() },
            { QStringLiteral("unread"), 0u },
            { QStringLiteral("isRoom"), m_rooms },
            { QStringLiteral("timestamp"), qint64(0) },
            { QStringLiteral("icon"),
                m_rooms ? QStringLiteral("qrc:///images/generic_room_positive.svg")
                        : QStringLiteral("qrc:///images/generic_avatar_positive.svg") },
            { QStringLiteral("isMaster"), false },
            { QStringLiteral("membersValid"), true },
            { QStringLiteral("convoTTL"), 0 },
            { QStringLiteral("isStateSynced"), true },
            { QStringLiteral("keyVerState"), 4 },
            { QStringLiteral("convoBOR"), 0 },
        };
        // Overrides come last and win, even over the id and name arguments if `values` holds
        // "vgroupID" or "convoName".
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            full.insert(it.key(), it.value());
        // First and last are inclusive, so (row, row) announces one row. countChanged waits until
        // after endInsertRows(), so a handler reads the new size from a consistent model.
        beginInsertRows(QModelIndex(), row, row);
        m_rows.insert(row, full);
        endInsertRows();
        emit countChanged();
        return true;
    }

    Q_INVOKABLE bool removeConvo(const QString &id)
    {
        const int row = rowOf(id);
        if (row < 0)
            return false;
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.remove(row);
        endRemoveRows();
        emit countChanged();
        return true;
    }

    Q_INVOKABLE void clearConvos()
    {
        // An empty list would give the range 0 to -1, which beginRemoveRows() does not accept.
        // With 3 rows the range is 0 to 2.
        if (m_rows.isEmpty())
            return;
        beginRemoveRows(QModelIndex(), 0, m_rows.size() - 1);
        m_rows.clear();
        endRemoveRows();
        emit countChanged();
    }

    // A change the model makes itself (a new unread count, the state synchronised).
    Q_INVOKABLE bool setValue(const QString &id, const QString &roleName, const QVariant &value)
    {
        const int row = rowOf(id);
        // -1 marks an unknown name, so both lookups fail the same way below, without a signal.
        const int role = m_roleOf.value(roleName, -1);
        if (row < 0 || role < 0)
            return false;
        // The value is stored before dataChanged, because listeners read it back through data().
        // The signal names just the one role and is sent even when the value is unchanged. Writing
        // "vgroupID" changes the id that later calls must use.
        m_rows[row].insert(roleName, value);
        emit dataChanged(index(row), index(row), { role });
        return true;
    }

    // As the real model: the name and the id of a row.
    Q_INVOKABLE QVariantList get(int row) const
    {
        if (row < 0 || row >= m_rows.size())
            return {};
        // Callers rely on the order: name at 0, id at 1.
        return { m_rows.at(row).value(QStringLiteral("convoName")),
            m_rows.at(row).value(QStringLiteral("vgroupID")) };
    }

    // Ids are not checked for uniqueness on insertion; with duplicates the first row wins, so
    // removeConvo() and setValue() act on that one.
    Q_INVOKABLE int rowOf(const QString &id) const
    {
        for (int row = 0; row < m_rows.size(); ++row) {
            if (m_rows.at(row).value(QStringLiteral("vgroupID")).toString() == id)
                return row;
        }
        return -1;
    }

signals:
    void countChanged();

private:
    bool known(const QVariantMap &values) const
    {
        // Stops at the first unknown name, so one warning appears per refused call.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (!m_roleOf.contains(it.key())) {
                qWarning("ConvoListTestModel: no role named %s", qPrintable(it.key()));
                return false;
            }
        }
        return true;
    }

    QVector<QVariantMap> m_rows;
    // Inverse of convoRoles(), filled once in the constructor and only read afterwards.
    QHash<QString, int> m_roleOf;
    bool m_rooms = false;
};

class SortedConvoView : public SortedFilteredConvoModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Every slot call in order ("set|<query>", "clear"), for the tests.
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

public:
    explicit SortedConvoView(QObject *parent = nullptr)
        : SortedFilteredConvoModel(parent)
    {
        setSortRole(ConvoModel::SortKeyRole);
        setDynamicSortFilter(true);
        // Dynamic sorting needs a sort column to act on; without this call the proxy would keep
        // the source order.
        sort(0, Qt::AscendingOrder);
        // Filtering shows up as rows inserted or removed, and a new source model as a reset. A
        // layout change may leave the count as it was, so countChanged can fire without a new
        // value.
        connect(this, &QAbstractItemModel::rowsInserted, this, &SortedConvoView::countChanged);
        connect(this, &QAbstractItemModel::rowsRemoved, this, &SortedConvoView::countChanged);
        connect(this, &QAbstractItemModel::modelReset, this, &SortedConvoView::countChanged);
        connect(this, &QAbstractItemModel::layoutChanged, this, &SortedConvoView::countChanged);
        // Adds a third kind of entry to the log. The slots below write their own entry before
        // forwarding, so a change raised during the call is logged after its cause: "set|ann",
        // then "isQueryChanged".
        connect(this, &SortedFilteredConvoModel::isQueryChanged, this,
            [this] { m_calls << QStringLiteral("isQueryChanged"); });
    }

    // Counts the rows left after filtering, not those of the source model.
    int count() const { return rowCount(); }
    QStringList calls() const { return m_calls; }
    Q_INVOKABLE void clearCalls()
    {
        m_calls.clear();
        emit callsChanged();
    }

public slots:
    void filterQuerySet(const QString &q)
    {
        m_calls << QStringLiteral("set|") + q;
        SortedFilteredConvoModel::filterQuerySet(q);
        // Emitted last, so a handler sees the slot's entry together with whatever the base call
        // added.
        emit callsChanged();
    }
    void filtersClear()
    {
        m_calls << QStringLiteral("clear");
        SortedFilteredConvoModel::filtersClear();
        emit callsChanged();
    }

signals:
    void countChanged();
    void callsChanged();

private:
    QStringList m_calls;
};

static void registerConvoListTestTypes()
{
    qmlRegisterType<ConvoListTestModel>("TovraTest", 1, 0, "ConvoListTestModel");
    qmlRegisterType<SortedConvoView>("TovraTest", 1, 0, "SortedConvoView");
}
// Runs the registration while the application object is being constructed, so the types exist
// before an engine loads a test that imports them.
Q_COREAPP_STARTUP_FUNCTION(registerConvoListTestTypes)

#include "ConvoListTestModel.moc"
