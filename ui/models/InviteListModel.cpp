/*
 * Keeps a flat, in-memory list of people and serves it to views one role at a time. Rows stay in
 * the order they were appended. The sort key and section are computed from the entry whenever they
 * are asked for, both from the same joined key, so they cannot disagree about which group a person
 * belongs to.
 */
#include "ui/models/InviteListModel.h"

namespace {

// The parts are joined without a separator: "ann " and "Lee" with no address give ANNLEE.
QString keyOf(const InviteEntry &entry)
{
    return (entry.firstName.trimmed() + entry.lastName.trimmed() + entry.email.trimmed()).toUpper();
}

// On the code point only: accented capitals, digits and other scripts are not A-Z.
bool beginsWithLatinCapital(const QString &key)
{
    // An empty key yields the null QChar, which lies below A, so an entry without names or address
    // falls in the non-Latin group.
    const QChar first = key.isEmpty() ? QChar() : key.at(0);
    return first >= QLatin1Char('A') && first <= QLatin1Char('Z');
}

} // namespace

InviteListModel::InviteListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

InviteListModel::~InviteListModel()
{
    removeAll();
}

int InviteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_entries.size();
}

QVariant InviteListModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || index.model() != this || row < 0 || row >= m_entries.size())
        return QVariant();
    const InviteEntry &entry = m_entries.at(row);
    switch (role) {
    case FirstNameRole:
        return entry.firstName;
    case LastNameRole:
        return entry.lastName;
    case DisplayNameRole:
        return entry.displayName;
    case EmailRole:
        return entry.email;
    case CellphoneRole:
        return entry.cellphone;
    case SortKeyRole:
        return sortKeyOf(entry);
    case SectionRole:
        return sectionOf(entry);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> InviteListModel::roleNames() const
{
    return {
        { FirstNameRole, "firstName" },
        { LastNameRole, "lastName" },
        { DisplayNameRole, "displayName" },
        { EmailRole, "email" },
        { CellphoneRole, "cellphone" },
        { SortKeyRole, "sortKey" },
        { SectionRole, "section" },
    };
}

void InviteListModel::setLoadStatus(const QString &status)
{
    if (status == m_loadStatus)
        return;
    m_loadStatus = status;
    emit loadStatusChanged();
}

void InviteListModel::appendEntry(const InviteEntry &entry)
{
    const int row = m_entries.size();
    beginInsertRows(QModelIndex(), row, row);
    m_entries.append(entry);
    endInsertRows();
    emit signalCountChanged();
}

void InviteListModel::removeAll()
{
    // Besides sparing a needless signal, this keeps the range below valid: with no rows its last
    // index would be -1.
    if (m_entries.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_entries.size() - 1);
    m_entries.clear();
    endRemoveRows();
    emit signalCountChanged();
}

QString InviteListModel::sortKeyOf(const InviteEntry &entry)
{
    const QString key = keyOf(entry);
    // The digit puts A-Z first in a plain string comparison: 0ZOE sorts before 142, although 42
    // alone would precede ZOE.
    return (beginsWithLatinCapital(key) ? QStringLiteral("0") : QStringLiteral("1")) + key;
}

QString InviteListModel::sectionOf(const InviteEntry &entry)
{
    const QString key = keyOf(entry);
    return beginsWithLatinCapital(key) ? key.left(1) : tr("Other");
}
