#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVector>

// One person who could be invited.
struct InviteEntry
{
    QString email;
    QString firstName;
    QString lastName;
    QString cellphone;
    QString displayName;
};

// The people the invitation list offers, sorted and grouped by the screen through the two derived
// roles. Nothing fills it yet: the list stays empty beside the "invite by e-mail" action. GUI
// thread.
class InviteListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString loadStatus READ loadStatus WRITE setLoadStatus NOTIFY loadStatusChanged)
    Q_PROPERTY(int count READ count NOTIFY signalCountChanged)

public:
    enum InviteRoles {
        FirstNameRole = Qt::UserRole + 1, // 257
        LastNameRole,
        DisplayNameRole,
        EmailRole,
        CellphoneRole,
        SortKeyRole,
        SectionRole, // 263
    };
    Q_ENUM(InviteRoles)

    explicit InviteListModel(QObject *parent = nullptr);
    ~InviteListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return m_entries.size(); }
    QString loadStatus() const { return m_loadStatus; }
    void setLoadStatus(const QString &status);

    // Appends a row (native callers: whatever gathers people to invite).
    void appendEntry(const InviteEntry &entry);
    void removeAll();

    // "0" + key when the key begins with A-Z, else "1" + key; the key is first name, last name and
    // e-mail address, each trimmed, joined and upper-cased.
    static QString sortKeyOf(const InviteEntry &entry);
    // The key's first character when it is A-Z, else the translated "Other".
    static QString sectionOf(const InviteEntry &entry);

signals:
    void signalCountChanged();
    void loadStatusChanged();

private:
    QVector<InviteEntry> m_entries;
    QString m_loadStatus;
};
