#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// A view of a user list model for one list on screen: the rows of one directory type that match
// the typed text, optionally without the signed-in user, ordered by sort key (recent contacts by
// last activity). Reads the source only through the user roles. GUI thread.
class SortedFilteredUserDirectoryModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(int dirType READ dirType WRITE setDirType NOTIFY dirTypeChanged)
    Q_PROPERTY(bool filterSelf READ filterSelf WRITE setFilterSelf NOTIFY filterSelfChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

public:
    enum DirectoryType { NOT_SET = 0, ALL = 1, FAVORITES = 2, RECENTS = 3, BLOCKED = 4 };
    Q_ENUM(DirectoryType)

    explicit SortedFilteredUserDirectoryModel(QObject *parent = nullptr);

    QString query() const { return m_query; }
    int dirType() const { return m_dirType; }
    bool filterSelf() const { return m_filterSelf; }
    QString username() const { return m_username; }

    void setQuery(const QString &query);
    void setDirType(int dirType);
    void setFilterSelf(bool filterSelf);
    void setUsername(const QString &username);

signals:
    void queryChanged();
    void dirTypeChanged();
    void filterSelfChanged();
    void usernameChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QString m_query; // always lower case
    int m_dirType = ALL;
    bool m_filterSelf = false;
    QString m_username; // as given, not lower-cased
};
