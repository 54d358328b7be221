/*
 * Narrows a conversation list to the rows whose name contains the query. filterQuerySet and
 * filterAcceptsRow both pass text through normalized, so matching ignores letter case and spaces:
 * the query "Anna L" becomes "annal" and keeps a row named "Annalee".
 */
#include "ui/models/SortedFilteredConvoModel.h"

#include "ui/models/ConvoModel.h"

SortedFilteredConvoModel::SortedFilteredConvoModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{ }

QString SortedFilteredConvoModel::normalized(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out.toLower();
}

void SortedFilteredConvoModel::filterQuerySet(const QString &q)
{
    const QString query = normalized(q);
    if (query == m_query)
        return;
    m_query = query;
    emit isQueryChanged();
    invalidateFilter();
}

void SortedFilteredConvoModel::filtersClear()
{
    m_query.clear();
    invalidate();
    invalidateFilter();
    sort(0, Qt::AscendingOrder);
}

void SortedFilteredConvoModel::invalidateFilterPublic()
{
    invalidateFilter();
}

bool SortedFilteredConvoModel::filterAcceptsRow(
    int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return false;
    const QModelIndex index = source->index(sourceRow, 0, sourceParent);
    if (!index.isValid())
        return false;
    // An empty query is contained in every string, so without one each valid row passes.
    return normalized(index.data(ConvoModel::ConvoNameRole).toString()).contains(m_query);
}
