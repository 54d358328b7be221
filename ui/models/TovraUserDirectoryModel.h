#pragma once

#include "core/model/TovraUser.h"
#include "ui/models/UserListModel.h"

#include <QMap>
#include <QMetaType>
#include <QString>

class TovraDBObject;
class TovraNotifyList;
class TovraSearchResult;

// The account's one user directory: the known users of the attached user list, with the hits of
// the directory search merged into the same rows (a hit for a known user marks that user's row;
// other hits are rows of their own until the next search). GUI thread; the list's changes arrive
// queued.
class TovraUserDirectoryModel : public UserListModel
{
    Q_OBJECT
public:
    explicit TovraUserDirectoryModel(QObject *parent = nullptr);
    ~TovraUserDirectoryModel() override;

    // Marks the signed-in user shown and verified, then loads the list's users and follows it.
    void setUserList(TovraNotifyList *list);
    void detachUserList();
    void clearPreviousSearch();

public slots:
    void slotUserAdded(TovraDBObject *item);
    void slotUserChanged(TovraDBObject *item);
    void slotUserDeleted(TovraDBObject *item);
    // Takes the entries over.
    void slotSearchItems(QMap<QString, TovraSearchResult *> sortedResults);

signals:
    void signalUserChanged(TovraCore::TovraUser *user);

private:
    void addOrUpdateUser(TovraDBObject *object, bool known);

    TovraNotifyList *m_list = nullptr; // not owned
    // Raised on every attach and detach: a signal queued for an earlier attachment is dropped.
    quint64 m_attachment = 0;
};

// Carried by signalUserChanged.
Q_DECLARE_METATYPE(TovraCore::TovraUser *)
