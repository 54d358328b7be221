#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// A conversation list in alphabetical order (by the conversation model's sort key), filtered by
// a typed query matched against the titles without spaces and in lower case. Lives on the GUI
// thread.
class SortedFilteredConvoModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(bool isQuery READ isQuery NOTIFY isQueryChanged)

public:
    explicit SortedFilteredConvoModel(QObject *parent = nullptr);

    bool isQuery() const { return !m_query.isEmpty(); }
    QString query() const { return m_query; }
    // Without space characters, in lower case: the form both the query and the titles take.
    static QString normalized(const QString &text);

signals:
    void isQueryChanged();

public slots:
    void filterQuerySet(const QString &q);
    // Shows every row again. Leaves isQueryChanged unsent: a bound isQuery keeps its value until
    // the next query that changes it.
    void filtersClear();
    void invalidateFilterPublic();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_query;
};
