#pragma once

#include <QObject>
#include <QString>

class QImage;
class TovraImageProvider;

namespace TovraCore {
class DirSearchEntry;
class TovraUser;
} // namespace TovraCore

// One person as QML sees it: a known user of the user list, or a directory search hit that is not
// (yet) a known user, or a fixed label row. GUI thread. The user belongs to the user list; the
// search entry belongs to the item.
class UserItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString userName READ userName NOTIFY itemChanged)
    Q_PROPERTY(QString lastName READ lastName NOTIFY itemChanged)
    Q_PROPERTY(QString firstName READ firstName NOTIFY itemChanged)
    Q_PROPERTY(QString middleName READ middleName NOTIFY itemChanged)
    Q_PROPERTY(QString fullName READ fullName NOTIFY itemChanged)
    Q_PROPERTY(QString customName READ customName NOTIFY itemChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY itemChanged)
    Q_PROPERTY(QString hashKey READ hashKey NOTIFY itemChanged)
    Q_PROPERTY(QString verificationStatus READ verificationStatus NOTIFY itemChanged)
    Q_PROPERTY(QString profilePic READ profilePic NOTIFY itemChanged)
    Q_PROPERTY(bool isValid READ isValid NOTIFY itemChanged)
    Q_PROPERTY(bool participantOfCurrentRoom READ participantOfCurrentRoom NOTIFY itemChanged)
    Q_PROPERTY(bool masterOfCurrentRoom READ masterOfCurrentRoom NOTIFY itemChanged)
    Q_PROPERTY(bool inNetwork READ inNetwork NOTIFY itemChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite WRITE setIsFavorite NOTIFY itemChanged)
    Q_PROPERTY(bool isBlocked READ isBlocked WRITE setIsBlocked NOTIFY itemChanged)
    Q_PROPERTY(bool isNew READ isNew NOTIFY itemChanged)
    Q_PROPERTY(bool isRecent READ isRecent NOTIFY itemChanged)
    Q_PROPERTY(bool isSearchResult READ isSearchResult NOTIFY itemChanged)
    Q_PROPERTY(bool isServerContact READ isServerContact NOTIFY itemChanged)

public:
    // How a row came into the search results.
    static constexpr int kNotSearched = 0;
    static constexpr int kFoundLocally = 1;
    static constexpr int kFoundOnServer = 2;

    explicit UserItem(TovraCore::TovraUser *user);
    // Takes the entry over.
    explicit UserItem(TovraCore::DirSearchEntry *entry);
    UserItem(const QString &userName, const QString &customName);
    ~UserItem() override;

    QString userName() const { return m_userName; }
    QString lastName() const;
    QString firstName() const;
    QString middleName() const;
    QString fullName() const;
    QString customName() const;
    QString displayName() const;
    QString hashKey() const;
    QString verificationStatus() const;
    QString profilePic() const;
    bool isValid() const { return !hashKey().isNull(); }
    bool participantOfCurrentRoom() const { return m_participantOfCurrentRoom; }
    bool masterOfCurrentRoom() const { return m_masterOfCurrentRoom; }
    bool inNetwork() const;
    bool isFavorite() const;
    bool isBlocked() const;
    bool isNew() const;
    bool isRecent() const;
    bool isSearchResult() const { return m_isSearchResult; }
    bool isServerContact() const { return !m_user && m_entry; }

    // The text the directory is ordered by, and the letter the screens group it under.
    QString sortKey() const;
    QString section() const;
    qint64 timeLastActive() const;
    // "<clear-text user id>_profile" when the user has a picture; empty otherwise.
    QString profileImageId() const;
    // The id, and the user's picture when it has one that is not null.
    bool profileImage(QString *id, QImage *image) const;
    // The picture store profilePic addresses; handed on by the list model. Null: no picture URL.
    void setImageProvider(TovraImageProvider *pictures) { m_pictures = pictures; }
    TovraImageProvider *imageProvider() const { return m_pictures; }

    TovraCore::TovraUser *localUser() const { return m_user; }
    TovraCore::DirSearchEntry *searchEntry() const { return m_entry; }
    int searchIndex() const { return m_searchIndex; }
    int searchSource() const { return m_searchSource; }

    // The marks a search result set puts on a row; they emit itemChanged when they change.
    void setSearchMarks(bool isSearchResult, int index, int source);
    void setParticipantOfCurrentRoom(bool flag);
    void setMasterOfCurrentRoom(bool flag);
    // Turns a search row into a row of the now known user: the entry goes at once, the search
    // index and source stay.
    void attachUser(TovraCore::TovraUser *user);

public slots:
    void setIsFavorite(bool flag);
    void setIsBlocked(bool flag);
    void setCustomName(const QString &name);

signals:
    void itemChanged();

private:
    QString m_userName;
    QString m_customName;
    TovraCore::TovraUser *m_user = nullptr; // not owned
    TovraCore::DirSearchEntry *m_entry = nullptr; // owned
    TovraImageProvider *m_pictures = nullptr; // not owned
    bool m_participantOfCurrentRoom = false;
    bool m_masterOfCurrentRoom = false;
    bool m_isSearchResult = false;
    int m_searchIndex = -1;
    int m_searchSource = kNotSearched;
};
