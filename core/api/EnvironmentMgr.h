#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>

class QSettings;

// The server environment: base URL, bootstrap store and document, certificate pins, registration
// keys, network token, and the policy the bootstrap document and the server's user-settings
// document set. Lives on the GUI thread; user settings are applied there (queued from other
// threads); the pins and the policy values may be read from any thread.
class EnvironmentMgr : public QObject
{
    Q_OBJECT
    // BEGIN gen_environment.py: properties
    // clang-format off
    Q_PROPERTY(bool isOnPrem READ isOnPrem NOTIFY signalHasConfigurationChanged)
    Q_PROPERTY(QString networkToken READ networkToken WRITE setNetworkToken NOTIFY signalNetworkTokenChanged)
    Q_PROPERTY(bool canStart11Call READ canStart11Call WRITE setCanStart11Call NOTIFY signalCanStart11CallChanged)
    Q_PROPERTY(bool canStartGroupCall READ canStartGroupCall WRITE setCanStartGroupCall NOTIFY signalCanStartGroupCallChanged)
    Q_PROPERTY(bool canStartRoomCall READ canStartRoomCall WRITE setCanStartRoomCall NOTIFY signalCanStartRoomCallChanged)
    Q_PROPERTY(bool canAddtoCall READ canAddtoCall WRITE setCanAddtoCall NOTIFY signalCanAddToCallChanged)
    Q_PROPERTY(bool canStartScreenShare READ canStartScreenShare WRITE setCanStartScreenShare NOTIFY signalCanStartScreenShareChanged)
    Q_PROPERTY(bool canVideoCall READ canVideoCall WRITE setCanVideoCall NOTIFY signalCanVideoCallChanged)
    Q_PROPERTY(bool blockedUserSupported READ blockedUserSupported WRITE setBlockedUserSupported NOTIFY signalBlockedUserSupportedChanged)
    Q_PROPERTY(bool friendFinder READ friendFinder WRITE setFriendFinder NOTIFY signalFriendFinderChanged)
    Q_PROPERTY(QVariant forceDeviceLockout READ forceDeviceLockout WRITE setForceDeviceLockout NOTIFY signalForceDeviceLockout)
    Q_PROPERTY(bool requireEmailVerify READ requireEmailVerify WRITE setRequireEmailVerify)
    Q_PROPERTY(bool requirePhoneVerify READ requirePhoneVerify WRITE setRequirePhoneVerify)
    Q_PROPERTY(bool requireVideoVerify READ requireVideoVerify WRITE setRequireVideoVerify)
    Q_PROPERTY(bool canChangePassword READ canChangePassword WRITE setCanChangePassword NOTIFY onCanChangePasswordChanged)
    Q_PROPERTY(bool canResetPassword READ canResetPassword WRITE setCanResetPassword NOTIFY signalCanResetPasswordChanged)
    Q_PROPERTY(bool canAddContact READ canAddContact WRITE setCanAddContact NOTIFY onCanAddContactChanged)
    Q_PROPERTY(bool requireTransitiveTrust READ requireTransitiveTrust WRITE setRequireTransitiveTrust NOTIFY onRequireTransitiveTrustChanged)
    Q_PROPERTY(bool onlyShowInNetwork READ onlyShowInNetwork WRITE setOnlyShowInNetwork NOTIFY signalOnlyShowInNetworkChanged)
    Q_PROPERTY(bool emailAsUserIdMode READ emailAsUserIdMode WRITE setEmailAsUserIdMode NOTIFY signalEmailAsUserIdModeChanged)
    Q_PROPERTY(QVariant maxMessageTTL READ maxMessageTTL WRITE setMaxMessageTTL NOTIFY onAvailableEnvelopeTTLChanged)
    Q_PROPERTY(QVariant maxMessageBOR READ maxMessageBOR WRITE setMaxMessageBOR NOTIFY onAvailableEnvelopeBORChanged)
    Q_PROPERTY(bool groupConvoSupported READ groupConvoSupported WRITE setGroupConvoSupported NOTIFY signalGroupConvoSupportedChanged)
    Q_PROPERTY(bool deleteRecallMsgSupported READ deleteRecallMsgSupported WRITE setDeleteRecallMsgSupported NOTIFY signalDeleteRecallMsgSupportedChanged)
    Q_PROPERTY(QVariant maxUploadSize READ maxUploadSize WRITE setMaxUploadSize NOTIFY signalMaxUploadSizeChanged)
    Q_PROPERTY(QVariant maxAutoDownloadSize READ maxAutoDownloadSize WRITE setMaxAutoDownloadSize NOTIFY signalMaxAutoDownloadSizeChanged)
    Q_PROPERTY(QVariantList availableEnvelopeTTL READ availableEnvelopeTTL NOTIFY onAvailableEnvelopeTTLChanged)
    Q_PROPERTY(QVariantList availableEnvelopeBOR READ availableEnvelopeBOR NOTIFY onAvailableEnvelopeBORChanged)
    Q_PROPERTY(int maxMessageSize READ maxMessageSize CONSTANT)
    Q_PROPERTY(int maxConvoMembers READ maxConvoMembers CONSTANT)
    Q_PROPERTY(bool isComplianceConfigValid READ isComplianceConfigValid NOTIFY signalComplianceConfigValidChanged)
    Q_PROPERTY(VerificationMode verificationMode READ verificationMode WRITE setVerificationMode NOTIFY verificationModeChanged)
    Q_PROPERTY(bool canCreateRoom READ canCreateRoom WRITE setCanCreateRoom NOTIFY signalCanCreateRoomChanged)
    Q_PROPERTY(bool roomsEnabled READ roomsEnabled WRITE setRoomsEnabled NOTIFY onRoomsEnabledChanged)
    Q_PROPERTY(bool alwaysReauthenticate READ alwaysReauthenticate WRITE setAlwaysReauthenticate NOTIFY signalAlwaysReauthenticateChanged)
    Q_PROPERTY(QString userNameRules READ userNameRules WRITE setUserNameRules NOTIFY signalUserNameRulesChanged)
    Q_PROPERTY(bool canLeaveNetwork READ canLeaveNetwork WRITE setCanLeaveNetwork NOTIFY onCanLeaveNetworkChanged)
    Q_PROPERTY(bool useDirectorySearch READ useDirectorySearch WRITE setUseDirectorySearch NOTIFY onUseDirectorySearchChanged)
    Q_PROPERTY(bool legacyDownload READ legacyDownload WRITE setLegacyDownload NOTIFY onLegacyDownloadChanged)
    Q_PROPERTY(bool enableCleanAttachments READ enableCleanAttachments WRITE setEnableCleanAttachments NOTIFY onEnableCleanAttachmentsChanged)
    Q_PROPERTY(QString filesBlackList READ filesBlackList WRITE setFilesBlackList NOTIFY onFilesBlackListChanged)
    // clang-format on
    // END gen_environment.py: properties

public:
    enum VerificationMode {
        VerificationRequired = 0,
        VerificationOptional = 1,
        VerificationNone = 2,
    };
    Q_ENUM(VerificationMode)

    explicit EnvironmentMgr(QObject *parent = nullptr);
    ~EnvironmentMgr() override;

    // Back to a device that holds no configuration; restores the TLS configuration found at
    // construction.
    void reset();
    // Applies what the store holds; false, with nothing changed, when it holds none of the keys or
    // stored pins none of which is usable (as a bootstrap document with such pins is refused).
    bool loadSettings(QSettings *store);
    void saveSettings(QSettings *store) const;
    // Moves the five bootstrap keys; true when at least one was moved.
    static bool moveSettings(QSettings *to, QSettings *from);
    // Why a bootstrap file or document is refused.
    enum class BootstrapFault {
        None,
        NotConfiguration, // no JSON object, or one this client cannot use
        WrongPassphrase, // sealed, and the passphrase does not open it
        SingleSignOn, // asks for single sign-on, which a bootstrap file cannot set up
        NoServer, // names no server ("serviceHost")
    };
    // Applies a bootstrap document after checking all of it; false (nothing applied) for a document
    // this client cannot use, with the reason in why.
    bool parseBootstrap(const QJsonDocument &doc, BootstrapFault *why = nullptr);
    // The document of a bootstrap file: opened with the passphrase through the core library, or
    // read as plain JSON when that yields nothing. Null when neither gives a JSON document.
    static QJsonDocument bootstrapDocument(
        const QByteArray &fileContents, const QString &passphrase);
    // As above for a file the user picked, which must also name its server; null with the reason
    // in why otherwise. A sealed file is binary: a text that is no JSON object is no
    // configuration, whatever the passphrase.
    static QJsonDocument bootstrapFileDocument(
        const QByteArray &fileContents, const QString &passphrase, BootstrapFault *why);

    void setBaseUrl(const QString &address);
    void setDefaultBaseUrl(const QString &address, const QString &directoryAddress);

    // Pins usable certificates (null and black-listed ones are skipped) and makes them the CA list
    // of the default TLS configuration; an empty list restores the configuration found at
    // construction.
    void setPinnedCertificates(const QList<QSslCertificate> &pins);
    QList<QSslCertificate> pinnedCertificates() const; // any thread
    bool validateCertificateChain(const QList<QSslCertificate> &peerChain) const; // any thread

    QStringList certificateTexts() const { return m_certificateTexts; }
    QStringList registrationKeyTexts() const { return m_registrationKeyTexts; }

    // "/\d{3}/src" at the end is removed; *matched tells whether it was there.
    static QString stripVersionPath(const QString &address, bool *matched = nullptr);
    // PEM normalisation of a certificate text: bare base64 is wrapped, escaped "\n" unescaped.
    static QSslCertificate certificateFromText(const QString &text);

    // The user-settings document the server pushes. From another thread the document is queued
    // to the manager's thread and true means it was handed over (false for an empty document);
    // on the manager's thread true means it was applied, false that it was empty or older than the
    // last one. With persist set and a signed-in account the re-serialised document is stored as
    // the account's envJson.
    bool applyUserSettings(const QJsonObject &settings, bool persist);
    // False for an empty text; text that is not a JSON object counts as an empty document.
    bool parseUserSettingsJson(const QString &text, bool persist);
    // Refreshes the re-serialised document from the current values.
    void serializeUserSettings();
    QJsonObject userSettingsObject() const { return m_settingsObject; }

    // "permmod" of the last applied document; 0 lets the next document through.
    quint32 userSettingsStamp() const { return m_userSettingsStamp; }
    void setUserSettingsStamp(quint32 stamp) { m_userSettingsStamp = stamp; }

    // A change is stored as applyUserSettings stores a document when persist is set.
    void set2FAEnabled(bool value, bool persist);
    void set2FAActive(bool value, bool persist);
    bool is2FAEnabled() const { return m_2faEnabled; }
    bool is2FAActive() const { return m_2faActive; }

    // Expiry limits against maxMessageTTL / maxMessageBOR; a maximum below 1 allows everything.
    bool isTTLAllowed(int ttl) const;
    int clampTTL(int ttl) const;
    bool isBORAllowed(int bor) const;
    int clampBOR(int bor) const;

    // The user's own opt-out of directory search, on top of the server's permission.
    void setDirectorySearchDisabled(bool disabled);

    // True when fileType is one of the comma-separated entries of filesBlackList, in any case.
    Q_INVOKABLE bool isFileTypeBlacklisted(const QString &fileType) const;
    Q_INVOKABLE QString getRemainingStringFromTTL(int ttl) const;
    Q_INVOKABLE QString getShortStringFromTTL(int ttl) const;

    // BEGIN gen_environment.py: accessors
    // clang-format off
    QString networkToken() const;
    void setNetworkToken(const QString &value);
    bool canStart11Call() const { return m_canStart11Call; }
    void setCanStart11Call(bool value);
    bool canStartGroupCall() const { return m_canStartGroupCall; }
    void setCanStartGroupCall(bool value);
    bool canStartRoomCall() const { return m_canStartRoomCall; }
    void setCanStartRoomCall(bool value);
    bool canAddtoCall() const { return m_canAddtoCall; }
    void setCanAddtoCall(bool value);
    bool canStartScreenShare() const { return m_canStartScreenShare; }
    void setCanStartScreenShare(bool value);
    bool canVideoCall() const { return m_canVideoCall; }
    void setCanVideoCall(bool value);
    // Messages of blocked one-to-one senders are dropped on download. Any thread.
    bool blockedUserSupported() const { return m_blockedUserSupported; }
    void setBlockedUserSupported(bool value);
    bool requireEmailVerify() const { return m_requireEmailVerify; }
    void setRequireEmailVerify(bool value) { m_requireEmailVerify = value; }
    bool requirePhoneVerify() const { return m_requirePhoneVerify; }
    void setRequirePhoneVerify(bool value) { m_requirePhoneVerify = value; }
    bool requireVideoVerify() const { return m_requireVideoVerify; }
    void setRequireVideoVerify(bool value) { m_requireVideoVerify = value; }
    bool canChangePassword() const { return m_canChangePassword; }
    void setCanChangePassword(bool value);
    bool canResetPassword() const { return m_canResetPassword; }
    void setCanResetPassword(bool value);
    bool canAddContact() const { return m_canAddContact; }
    void setCanAddContact(bool value);
    bool requireTransitiveTrust() const { return m_requireTransitiveTrust; }
    void setRequireTransitiveTrust(bool value);
    bool onlyShowInNetwork() const { return m_onlyShowInNetwork; }
    void setOnlyShowInNetwork(bool value);
    bool groupConvoSupported() const { return m_groupConvoSupported; }
    void setGroupConvoSupported(bool value);
    bool deleteRecallMsgSupported() const { return m_deleteRecallMsgSupported; }
    void setDeleteRecallMsgSupported(bool value);
    bool canCreateRoom() const { return m_canCreateRoom; }
    void setCanCreateRoom(bool value);
    bool alwaysReauthenticate() const { return m_alwaysReauthenticate; }
    void setAlwaysReauthenticate(bool value);
    QString userNameRules() const;
    void setUserNameRules(const QString &value);
    bool canLeaveNetwork() const { return m_canLeaveNetwork; }
    void setCanLeaveNetwork(bool value);
    // Any thread.
    bool legacyDownload() const { return m_legacyDownload; }
    void setLegacyDownload(bool value);
    bool enableCleanAttachments() const { return m_enableCleanAttachments; }
    void setEnableCleanAttachments(bool value);
    QString filesBlackList() const;
    void setFilesBlackList(const QString &value);
    // clang-format on
    // END gen_environment.py: accessors

    bool isOnPrem() const { return m_configured; }
    bool friendFinder() const { return true; } // the stored value is kept, not used
    void setFriendFinder(bool value);
    QVariant forceDeviceLockout() const;
    void setForceDeviceLockout(const QVariant &value);
    bool emailAsUserIdMode() const { return m_emailAsUserIdMode; }
    // Off limits the contacts to the network: no friend finder, no contacts added by hand.
    void setEmailAsUserIdMode(bool value);
    // The network's longest message lifetime and burn-on-read time in seconds; below 1 (or null)
    // means no limit. A value above six days is cut to six days. Any thread.
    QVariant maxMessageTTL() const;
    void setMaxMessageTTL(const QVariant &value);
    QVariant maxMessageBOR() const;
    void setMaxMessageBOR(const QVariant &value);
    // Kept as the server sent it (powers of 1000); read as bytes in powers of 1024, within int.
    QVariant maxUploadSize() const;
    void setMaxUploadSize(const QVariant &value);
    QVariant maxUploadSizeAsSent() const;
    QVariant maxAutoDownloadSize() const;
    void setMaxAutoDownloadSize(const QVariant &value);
    QVariantList availableEnvelopeTTL() const;
    QVariantList availableEnvelopeBOR() const;
    // A text of this many UTF-16 code units or more is too long to send.
    static constexpr int kMaxMessageSize = 10000;
    int maxMessageSize() const { return kMaxMessageSize; }
    int maxConvoMembers() const { return 50; }
    bool isComplianceConfigValid() const { return false; }
    VerificationMode verificationMode() const { return m_verificationMode; }
    void setVerificationMode(VerificationMode mode);
    bool roomsEnabled() const { return m_roomsEnabled; }
    // Turning rooms off takes the room-creation permission with it.
    void setRoomsEnabled(bool value);
    // The server's permission, unless the user opted out.
    bool useDirectorySearch() const { return m_directorySearchAllowed && !m_directorySearchOptOut; }
    // Sets the server's permission.
    void setUseDirectorySearch(bool value);

signals:
    // BEGIN gen_environment.py: signals
    // clang-format off
    void signalHasConfigurationChanged();
    void signalNetworkTokenChanged();
    void signalCanStart11CallChanged();
    void signalCanStartGroupCallChanged();
    void signalCanStartRoomCallChanged();
    void signalCanAddToCallChanged();
    void signalCanStartScreenShareChanged();
    void signalCanVideoCallChanged();
    void signalBlockedUserSupportedChanged();
    void signalFriendFinderChanged();
    void signalForceDeviceLockout();
    void onCanChangePasswordChanged();
    void signalCanResetPasswordChanged();
    void onCanAddContactChanged();
    void onRequireTransitiveTrustChanged();
    void signalOnlyShowInNetworkChanged();
    void signalEmailAsUserIdModeChanged();
    void onAvailableEnvelopeTTLChanged();
    void onAvailableEnvelopeBORChanged();
    void signalGroupConvoSupportedChanged();
    void signalDeleteRecallMsgSupportedChanged();
    void signalMaxUploadSizeChanged();
    void signalMaxAutoDownloadSizeChanged();
    void signalComplianceConfigValidChanged();
    void verificationModeChanged();
    void signalCanCreateRoomChanged();
    void onRoomsEnabledChanged();
    void signalAlwaysReauthenticateChanged();
    void signalUserNameRulesChanged();
    void onCanLeaveNetworkChanged();
    void onUseDirectorySearchChanged();
    void onLegacyDownloadChanged();
    void onEnableCleanAttachmentsChanged();
    void onFilesBlackListChanged();
    // clang-format on
    // END gen_environment.py: signals
    void signalAutoUpdateUrlChanged();
    void signalBugSnagUrlChanged();
    void onSSOSupported();
    void onSSOEnabledChanged();

private:
    void resetPolicy();
    // The two calls into the core library (EnvironmentMgrCore.cpp).
    void handServerKeys(const QStringList &keys);
    // The text of an encrypted bootstrap file; empty when the passphrase does not open it.
    static QString openBootstrapFile(const QByteArray &fileContents, const QString &passphrase);
    // Stores the value; emits the signal when it changed.
    void setFlag(std::atomic<bool> &flag, bool value, void (EnvironmentMgr::*changed)());
    // Stores a message maximum (capped); true when it changed.
    bool setMaximum(QVariant &maximum, const QVariant &value);
    bool applyUserSettingsHere(const QJsonObject &settings, bool persist);
    // Re-serialises and, when persist is set and an account is signed in, stores the document.
    void persistUserSettings(bool persist);
    void storeUserSettings();
    static bool hasAccount();
    static bool limitAllows(int maximum, int value);
    static int limitClamp(int maximum, int value);

    QSslConfiguration m_initialTlsConfiguration;
    std::atomic<bool> m_configured { false };
    QStringList m_certificateTexts;
    QStringList m_registrationKeyTexts; // public keys, but still never logged
    mutable QMutex m_valueMutex; // the token, the lock-out count and the other non-atomic values
    QVariant m_forceDeviceLockout;
    QVariant m_defaultLockoutCount;
    QVariant m_maxMessageTTL;
    QVariant m_maxMessageBOR;
    std::atomic<quint32> m_userSettingsStamp { 0 };
    QJsonObject m_settingsObject; // manager's thread only
    QVariant m_maxUploadSize; // as sent
    QVariant m_maxAutoDownloadSize;
    QVariantList m_availableEnvelopeTTL;
    QVariantList m_availableEnvelopeBOR;
    VerificationMode m_verificationMode = VerificationRequired;

    // BEGIN gen_environment.py: members
    // clang-format off
    std::atomic<bool> m_canStart11Call { false };
    std::atomic<bool> m_canStartGroupCall { false };
    std::atomic<bool> m_canStartRoomCall { false };
    std::atomic<bool> m_canAddtoCall { false };
    std::atomic<bool> m_canStartScreenShare { false };
    std::atomic<bool> m_canVideoCall { false };
    std::atomic<bool> m_blockedUserSupported { true };
    std::atomic<bool> m_requireEmailVerify { false };
    std::atomic<bool> m_requirePhoneVerify { false };
    std::atomic<bool> m_requireVideoVerify { false };
    std::atomic<bool> m_canChangePassword { false };
    std::atomic<bool> m_canResetPassword { false };
    std::atomic<bool> m_canAddContact { false };
    std::atomic<bool> m_requireTransitiveTrust { false };
    std::atomic<bool> m_onlyShowInNetwork { false };
    std::atomic<bool> m_groupConvoSupported { true };
    std::atomic<bool> m_deleteRecallMsgSupported { true };
    std::atomic<bool> m_canCreateRoom { false };
    std::atomic<bool> m_alwaysReauthenticate { false };
    std::atomic<bool> m_canLeaveNetwork { false };
    std::atomic<bool> m_legacyDownload { false };
    std::atomic<bool> m_enableCleanAttachments { false };
    QString m_networkToken; // under m_valueMutex
    QString m_userNameRules; // under m_valueMutex
    QString m_filesBlackList; // under m_valueMutex
    // clang-format on
    // END gen_environment.py: members
    std::atomic<bool> m_storedFriendFinder { false };
    std::atomic<bool> m_emailAsUserIdMode { false };
    std::atomic<bool> m_roomsEnabled { false };
    std::atomic<bool> m_directorySearchAllowed { false };
    std::atomic<bool> m_directorySearchOptOut { false };
    std::atomic<bool> m_2faEnabled { false };
    std::atomic<bool> m_2faActive { false };
};
