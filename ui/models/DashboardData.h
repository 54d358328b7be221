#pragma once

#include <QObject>
#include <QString>

// The session-wide facts every screen binds to ("tovraDashboardData"): push-channel state, sign-in
// progress, the user's identity and network, whether a camera and a microphone exist, and the
// current call. The controllers write it; it only detects changes. Read-only properties have plain
// native setters (not slots), so the meta-object keeps its QML interface. Lives on the GUI thread.
class DashboardData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isServerConnected READ isServerConnected WRITE setIsServerConnected NOTIFY
            isServerConnectedChanged)
    Q_PROPERTY(QString myUserId READ myUserId NOTIFY myUserIdChanged)
    Q_PROPERTY(bool online READ online NOTIFY sigOnlineChanged)
    Q_PROPERTY(bool loginAnimation READ loginAnimation WRITE setLoginAnimation NOTIFY
            loginAnimationChanged)
    Q_PROPERTY(bool legacyUserMigrating READ legacyUserMigrating WRITE setLegacyUserMigrating NOTIFY
            loginLegacyMigrationChanged)
    Q_PROPERTY(bool loginCompleted READ loginCompleted WRITE setLoginCompleted NOTIFY
            loginCompletedChanged)
    Q_PROPERTY(QString brandedProdName READ brandedProdName WRITE setBrandedProdName NOTIFY
            brandedProdNameChanged)
    Q_PROPERTY(QString myFirstName READ myFirstName WRITE setMyFirstName NOTIFY myFirstNameChanged)
    Q_PROPERTY(QString myLastName READ myLastName WRITE setMyLastName NOTIFY myLastNameChanged)
    Q_PROPERTY(
        QString myDisplayName READ myDisplayName WRITE setMyDisplayName NOTIFY myDisplayNameChanged)
    Q_PROPERTY(QString version READ version WRITE setVersion NOTIFY versionChanged)
    Q_PROPERTY(QString profilePic READ profilePic WRITE setProfilePic NOTIFY profilePicChanged)
    Q_PROPERTY(QString joinedNetworkName READ joinedNetworkName WRITE setJoinedNetworkName NOTIFY
            joinedNetworkNameChanged)
    Q_PROPERTY(QString joinedNetworkAdmin READ joinedNetworkAdmin WRITE setJoinedNetworkAdmin NOTIFY
            joinedNetworkAdminChanged)
    Q_PROPERTY(QString joinedNetworkImage READ joinedNetworkImage WRITE setJoinedNetworkImage NOTIFY
            joinedNetworkImageChanged)
    Q_PROPERTY(bool microphoneExists READ microphoneExists NOTIFY microphoneExistsChanged)
    Q_PROPERTY(bool cameraExists READ cameraExists NOTIFY cameraExistsChanged)
    Q_PROPERTY(
        int loginProgress READ loginProgress WRITE setLoginProgress NOTIFY loginProgressChanged)
    Q_PROPERTY(bool inCall READ inCall NOTIFY inCallChanged)
    Q_PROPERTY(QString callID READ callID NOTIFY inCallChanged)
    // The user places, is rung for or takes part in a call: from the first step of a call to its
    // end, also while it rings before inCall.
    Q_PROPERTY(bool callActive READ callActive NOTIFY callActiveChanged)
    Q_PROPERTY(bool showDebugToolTips READ showDebugToolTips WRITE setShowDebugToolTips NOTIFY
            showDebugToolTipsChanged)
    Q_PROPERTY(QString ssoError READ ssoError WRITE setSsoError NOTIFY ssoErrorChanged)

public:
    // parent: the application controller; its signalOnlineFlag(bool), when it declares one, drives
    // `online`.
    explicit DashboardData(QObject *parent);

    bool isServerConnected() const { return m_isServerConnected; }
    void setIsServerConnected(bool value);
    QString myUserId() const { return m_myUserId; }
    void setMyUserId(const QString &value);
    bool online() const { return m_online; }
    bool loginAnimation() const { return m_loginAnimation; }
    void setLoginAnimation(bool value);
    bool legacyUserMigrating() const { return m_legacyUserMigrating; }
    void setLegacyUserMigrating(bool value);
    bool loginCompleted() const { return m_loginCompleted; }
    void setLoginCompleted(bool value);
    QString brandedProdName() const { return m_brandedProdName; }
    void setBrandedProdName(const QString &value);
    QString myFirstName() const { return m_myFirstName; }
    void setMyFirstName(const QString &value);
    QString myLastName() const { return m_myLastName; }
    void setMyLastName(const QString &value);
    QString myDisplayName() const { return m_myDisplayName; }
    void setMyDisplayName(const QString &value);
    QString version() const { return m_version; }
    void setVersion(const QString &value);
    QString profilePic() const { return m_profilePic; }
    void setProfilePic(const QString &value);
    QString joinedNetworkName() const { return m_joinedNetworkName; }
    void setJoinedNetworkName(const QString &value);
    QString joinedNetworkAdmin() const { return m_joinedNetworkAdmin; }
    void setJoinedNetworkAdmin(const QString &value);
    QString joinedNetworkImage() const { return m_joinedNetworkImage; }
    void setJoinedNetworkImage(const QString &value);
    // Probed once, on the first read of either: the probe loads the multimedia back ends, which
    // nothing needs before a screen asks. A device plugged in later is not noticed.
    bool microphoneExists() const;
    bool cameraExists() const;
    int loginProgress() const { return m_loginProgress; }
    void setLoginProgress(int value);
    bool inCall() const { return m_inCall; }
    QString callID() const { return m_callID; }
    // Both together; one inCallChanged when either differs.
    void setCall(bool inCall, const QString &callID);
    bool callActive() const { return m_callActive; }
    void setCallActive(bool value);
    bool showDebugToolTips() const { return m_showDebugToolTips; }
    void setShowDebugToolTips(bool value);
    QString ssoError() const { return m_ssoError; }
    // Always announced, so the same error shown twice is shown again.
    void setSsoError(const QString &value);

signals:
    void isServerConnectedChanged();
    void myUserIdChanged();
    void sigOnlineChanged();
    void loginCompletedChanged();
    void brandedProdNameChanged();
    void myFirstNameChanged();
    void myLastNameChanged();
    void myDisplayNameChanged();
    void profilePicChanged();
    void joinedNetworkNameChanged();
    void joinedNetworkAdminChanged();
    void joinedNetworkImageChanged();
    void loginAnimationChanged();
    void loginLegacyMigrationChanged();
    void microphoneExistsChanged();
    void cameraExistsChanged();
    void versionChanged();
    void loginProgressChanged();
    void inCallChanged();
    void callActiveChanged();
    void showDebugToolTipsChanged();
    void deviceAdded(const QString &appId, const QString &deviceType, const QString &deviceId,
        const QString &lastLogin);
    // deviceId: the device type, a blank and the device id.
    void deviceSuspended(const QString &appId, const QString &deviceId, bool isSuccess);
    void connectionAdded(const QString &phone, bool isConfirmed, bool isSuccess);
    void connectionDeleted(const QString &phone, bool isSuccess);
    void connectionVerified(const QString &phone, bool isSuccess);
    void ssoErrorChanged();
    // A join of a network (the own network "0" when leaving one) ended; a refusal has been shown.
    void networkJoined(const QString &networkId, bool isSuccess);
    // A device-list fetch ended: on success the deviceAdded rows of the new list follow; on
    // failure (errorText says why) the list shown stays as it was.
    void deviceListFetched(bool isSuccess, const QString &errorText);

public slots:
    // Announced every time: the sign-in screens react to each reply.
    void slotOnlineFlag(bool inOnlineFlag);
    void slotIsServerConnected(bool isConnected);

public:
    // The active session's own device id; empty without an active session.
    Q_INVOKABLE QString getAppID();

private:
    void probeDevices() const;

    bool m_isServerConnected = true;
    QString m_myUserId;
    bool m_online = false;
    bool m_loginAnimation = false;
    bool m_legacyUserMigrating = false;
    bool m_loginCompleted = false;
    QString m_brandedProdName;
    QString m_myFirstName;
    QString m_myLastName;
    QString m_myDisplayName;
    QString m_version;
    QString m_profilePic;
    QString m_joinedNetworkName;
    QString m_joinedNetworkAdmin;
    QString m_joinedNetworkImage;
    mutable bool m_devicesProbed = false;
    mutable bool m_microphoneExists = false;
    mutable bool m_cameraExists = false;
    int m_loginProgress = -1;
    bool m_inCall = false;
    bool m_callActive = false;
    QString m_callID;
    bool m_showDebugToolTips = false;
    QString m_ssoError;
};
