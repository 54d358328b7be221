#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

class TovraImageProvider;
class UserItem;

namespace TovraCore {
class TovraUser;
} // namespace TovraCore

// Rows of people (UserItem) under the user roles. Rows are appended, never ordered here: the
// proxies order them. The model owns its items, also those QML holds through findItem. GUI thread.
class UserListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY signalCountChanged)

public:
    enum ItemRoles {
        FirstNameRole = Qt::UserRole + 1, // 257
        MiddleNameRole,
        LastNameRole,
        FullNameRole,
        UserNameRole,
        DisplayNameRole,
        HashKeyRole,
        SortKeyRole,
        SectionRole,
        IsRoomParticipantRole,
        IsRoomMasterRole,
        ProfilePicRole,
        VerificationStatusRole,
        InNetworkRole,
        IsFavoriteRole,
        IsBlockedRole,
        IsRecentRole,
        IsNewRole,
        IsSearchResultRole,
        IsServerContactRole,
        TimeLastActiveRole, // 277
    };
    Q_ENUM(ItemRoles)

    explicit UserListModel(QObject *parent = nullptr);
    ~UserListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return m_items.size(); }
    // The picture store ("imageserver") that rows put their users' pictures in and address; not
    // owned: the front end hands it over when it registers it and takes it back (null) before the
    // engine that owns it goes. Rows already held get the new store and their pictures stored.
    void setImageProvider(TovraImageProvider *pictures);
    TovraImageProvider *imageProvider() const { return m_pictures; }
    UserItem *itemAt(int row) const { return m_items.value(row); }
    // The row of the item, -1 when the model does not hold it.
    int rowOf(const UserItem *item) const;

    // The first item in row order whose user name equals the name exactly; the model stays its
    // owner.
    Q_INVOKABLE QObject *findItem(const QString &username) const;
    // The local user of that first row, or null.
    TovraCore::TovraUser *findUser(const QString &username) const;
    Q_INVOKABLE QString getDisplayNameFromUserId(const QString &userId) const;
    Q_INVOKABLE QString getFirstNameFromUserId(const QString &userId) const;

public slots:
    void removeAll();

signals:
    void signalCountChanged();

protected:
    // Appends the item as the last row, or discards it when it stands for a user without a name.
    // True when it was added.
    bool addItem(UserItem *item);
    void removeItemAt(int row);
    // The first row whose item has the user name, or whose local user is the user; -1 when none.
    int firstRowOfName(const QString &username) const;
    int firstRowOfUser(const TovraCore::TovraUser *user) const;
    // Announces a row; an empty role list means every role.
    void announceRow(int row, const QVector<int> &roles);
    // Keeps the look-ups in step when an item's user name or local user changes in place.
    void reindexItem(UserItem *item, const QString &oldName, TovraCore::TovraUser *oldUser);

private:
    // Puts the item's user picture in the picture store, when there are both.
    void storePicture(const UserItem *item);
    UserItem *firstItemOf(const QList<UserItem *> &items) const;
    void indexItem(UserItem *item);
    void dropFromIndex(UserItem *item, const QString &name, const TovraCore::TovraUser *user);
    void renumberFrom(int row);

    QList<UserItem *> m_items;
    // Beside the rows so that look-ups by name, user or item need no scan.
    QHash<QString, QList<UserItem *>> m_byName;
    QHash<const TovraCore::TovraUser *, QList<UserItem *>> m_byUser;
    QHash<const UserItem *, int> m_rowOf;
    TovraImageProvider *m_pictures = nullptr;
};
