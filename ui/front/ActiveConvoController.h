#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class ConvoItem;
class ConvoModel;
class MessageModel;

// The conversation open in the main window (or the landing page), its settings mirrored into
// properties the screens bind to, and the unsent draft of each conversation. Published to QML as
// "convoActivator". Lives on the GUI thread.
class ActiveConvoController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool displayLanding READ displayLanding NOTIFY landingChanged)
    Q_PROPERTY(QString vgroupID READ vgroupID WRITE activateConvo NOTIFY currentConvoChanged)
    Q_PROPERTY(int convoTTL READ convoTTL NOTIFY convoTTLChanged)
    Q_PROPERTY(int convoBOR READ convoBOR NOTIFY convoBORChanged)
    Q_PROPERTY(QString convoTitle READ convoTitle NOTIFY convoTitleChanged)
    Q_PROPERTY(QString convoPurpose READ convoPurpose NOTIFY convoPurposeChanged)
    Q_PROPERTY(QVariant convoMasters READ convoMasters NOTIFY convoMastersChanged)
    Q_PROPERTY(QVariant convoUsers READ convoUsers NOTIFY convoUsersChanged)
    Q_PROPERTY(bool convoIsMaster READ convoIsMaster NOTIFY convoIsMasterChanged)
    Q_PROPERTY(bool isSecureRoom READ isSecureRoom NOTIFY isSecureRoomChanged)
    Q_PROPERTY(bool isConvoRoom READ isConvoRoom NOTIFY isConvoRoomChanged)
    Q_PROPERTY(QString convoState READ convoState NOTIFY convoStateChanged)
    Q_PROPERTY(bool userActivity READ userActivity NOTIFY userActivityChanged)
    Q_PROPERTY(int unreadMessages READ unreadMessages NOTIFY unreadMessagesChanged)
    Q_PROPERTY(bool convoNotifyMe READ convoNotifyMe NOTIFY convoNotifyMeChanged)
    Q_PROPERTY(QStringList convoNotifyList READ convoNotifyList NOTIFY currentConvoChanged)

public:
    enum CONVO_TYPE { CONVERSATION = 0, SECURE_ROOM = 1 };
    Q_ENUM(CONVO_TYPE)

    explicit ActiveConvoController(QObject *parent = nullptr);
    ~ActiveConvoController() override;

    // Set once after construction, before QML loads; neither is owned.
    void setModels(ConvoModel *convoModel, ConvoModel *roomModel);
    ConvoModel *convoModel() const;
    ConvoModel *roomModel() const;

    // Set while the user is signed in; gates activateLastActiveConvo.
    void setListsReady(bool ready) { m_listsReady = ready; }
    bool listsReady() const { return m_listsReady; }

    ConvoItem *currentItem() const;
    CONVO_TYPE currentType() const { return m_currentType; }
    // Re-reads the open conversation's values after one of its settings changed.
    void refreshCurrentConvo();
    // The open conversation's row is going away: forget it as deactivateAllConvos does.
    void clearCurrentConvo() { deactivateAllConvos(); }
    // Removes the open conversation's draft once it was sent, and tells the screens.
    void clearCurrentDraft();

    bool displayLanding() const { return m_displayLanding; }
    QString vgroupID() const;
    int convoTTL() const { return m_convoTTL; }
    int convoBOR() const { return m_convoBOR; }
    QString convoTitle() const { return m_convoTitle; }
    QString convoPurpose() const { return m_convoPurpose; }
    QVariant convoMasters() const { return m_convoMasters; }
    QVariant convoUsers() const { return m_convoUsers; }
    bool convoIsMaster() const { return m_convoIsMaster; }
    bool isSecureRoom() const { return m_isSecureRoom; }
    bool isConvoRoom() const { return m_isConvoRoom; }
    QString convoState() const { return m_convoState; }
    bool userActivity() const { return m_userActivity; }
    int unreadMessages() const { return m_unreadMessages; }
    bool convoNotifyMe() const { return m_convoNotifyMe; }
    QStringList convoNotifyList() const;

    Q_INVOKABLE QString getCurrentConvoName() const;
    Q_INVOKABLE int getMessageFromId(const QString &msgId) const;
    Q_INVOKABLE int getFirstHit(const QString &keywords) const;
    Q_INVOKABLE QString getDraftMessage() const;
    Q_INVOKABLE void setDraftMessage(const QString &msg);
    Q_INVOKABLE QVariantMap activeCallInfo() const;

public slots:
    void activateConvo(const QString &vgroupid);
    void activateLastActiveConvo();
    void activateLandingPage();
    void deactivateAllConvos();
    void markCurrentConversationReadLocally();
    void messageUnlock(const QString &vgroupId, int timestamp, int usecs);

signals:
    void landingChanged();
    void currentConvoChanged();
    void draftCleared();
    void convoTTLChanged();
    void convoBORChanged();
    void convoTitleChanged();
    void convoPurposeChanged();
    void convoMastersChanged();
    void convoUsersChanged();
    void convoIsMasterChanged();
    void isSecureRoomChanged();
    void isConvoRoomChanged();
    void convoStateChanged();
    void userActivityChanged();
    void unreadMessagesChanged();
    void convoNotifyMeChanged();

private:
    void refreshValues();
    void clearValues();
    // The first row of the open conversation's messages whose role value contains the text.
    int firstRowContaining(int role, const QString &text) const;

    // A row is deleted later when its conversation goes or the lists detach: never dangle.
    QPointer<ConvoItem> m_current;
    QPointer<ConvoModel> m_convoModel;
    QPointer<ConvoModel> m_roomModel;
    QList<QMetaObject::Connection> m_modelConnections;
    // Asked for before its list showed it (a group or room just created is listed once its
    // creation went out): opened when it arrives, unless another was opened meanwhile.
    QString m_pendingVGroupId;
    CONVO_TYPE m_currentType = SECURE_ROOM;
    bool m_listsReady = false;
    bool m_displayLanding = false;
    QMap<QString, QString> m_drafts;
    int m_convoTTL = 0;
    int m_convoBOR = 0;
    QString m_convoTitle;
    QString m_convoPurpose;
    QVariant m_convoMasters;
    QVariant m_convoUsers;
    bool m_convoIsMaster = false;
    bool m_isSecureRoom = false;
    bool m_isConvoRoom = false;
    QString m_convoState;
    bool m_userActivity = true;
    int m_unreadMessages = 0;
    bool m_convoNotifyMe = false;
};
