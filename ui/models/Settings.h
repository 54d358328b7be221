#pragma once

#include <QObject>
#include <QString>

class QSettings;
class TovraConfirmTwoFactor;
class TovraGetQRCode;
class TovraSettings;

// The edition flags the interface reads: which registration and sign-in screens it offers. The
// defaults are the product's; only tests build the facade with others.
struct SettingsEdition
{
    bool isMessenger = true;
    bool isProfessional = false;
    bool isEnterprise = false;
    bool nextGenUI = false;
};

// The one object through which the screens read and change the user's settings ("tovraSettings").
// Most values are read afresh from the core settings store or the environment manager on each
// access; the facade does not listen to either, so a change made elsewhere reaches the screens only
// with one of its own signals. The meta-object order of properties, signals, slots and invokables
// is part of its QML interface. Lives on the GUI thread.
class Settings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        int autoLogoutTime READ autoLogoutTime WRITE setAutoLogoutTime NOTIFY autoLogoutTimeChanged)
    Q_PROPERTY(bool visualNotification READ visualNotification WRITE setVisualNotification NOTIFY
            visualNotificationChanged)
    Q_PROPERTY(bool audioNotification READ audioNotification WRITE setAudioNotification NOTIFY
            audioNotificationChanged)
    Q_PROPERTY(bool fileTransfer READ fileTransfer WRITE setFileTransfer NOTIFY fileTransferChanged)
    Q_PROPERTY(bool isDebug READ isDebug WRITE setIsDebug NOTIFY isDebugChanged)
    Q_PROPERTY(bool isAutoUpdate READ isAutoUpdate CONSTANT)
    Q_PROPERTY(bool isAlpha READ isAlpha CONSTANT)
    Q_PROPERTY(bool isEnterprise READ isEnterprise CONSTANT)
    Q_PROPERTY(bool isMessenger READ isMessenger CONSTANT)
    Q_PROPERTY(bool isProfessional READ isProfessional CONSTANT)
    Q_PROPERTY(bool isProduct READ isProduct CONSTANT)
    Q_PROPERTY(bool isSCIF READ isSCIF CONSTANT)
    Q_PROPERTY(bool isMac READ isMac CONSTANT)
    Q_PROPERTY(bool isWindows READ isWindows CONSTANT)
    Q_PROPERTY(bool isWindows7 READ isWindows7 CONSTANT)
    Q_PROPERTY(bool isLinux READ isLinux CONSTANT)
    Q_PROPERTY(bool ssoSupported READ ssoSupported CONSTANT)
    Q_PROPERTY(bool ssoEnabled READ ssoEnabled NOTIFY ssoEnabledChanged)
    Q_PROPERTY(QString ssoNetworkId READ ssoNetworkId)
    Q_PROPERTY(bool nextGenUI READ nextGenUI CONSTANT)
    Q_PROPERTY(int minTTL READ minTTL CONSTANT)
    Q_PROPERTY(int verificationVideoTimeUnit READ verificationVideoTimeUnit WRITE
            setVerificationVideoTimeUnit NOTIFY verificationVideoTimeUnitChanged)
    Q_PROPERTY(bool enableChangePW READ enableChangePW WRITE setEnableChangePW NOTIFY
            enableChangePWChanged)
    Q_PROPERTY(
        bool isFriendFinderEnabled READ isFriendFinderEnabled NOTIFY friendFinderEnabledChanged)
    Q_PROPERTY(bool isMacContactsEnabled READ isMacContactsEnabled NOTIFY macContactsEnabledChanged)
    Q_PROPERTY(bool is2FAEnabled READ is2FAEnabled WRITE set2FAEnabled NOTIFY is2FAEnabledChanged)
    Q_PROPERTY(bool is2FAActive READ is2FAActive NOTIFY is2FAActiveChanged)
    Q_PROPERTY(bool isAutoLoginEnabled READ isAutoLoginEnabled WRITE setAutoLoginEnabled NOTIFY
            isAutoLoginEnabledChanged)
    Q_PROPERTY(bool isPasswordConfigured READ isPasswordConfigured WRITE setIsPasswordConfigured
            NOTIFY isPasswordConfiguredChanged)
    Q_PROPERTY(bool isAutoUnlockMessages READ isAutoUnlockMessages WRITE setAutoUnlockMessages
            NOTIFY isAutoUnlockMessagesChanged)
    Q_PROPERTY(bool alwaysReauthenticate READ alwaysReauthenticate)
    Q_PROPERTY(bool isAlwaysReauthDisplayEnabled READ isAlwaysReauthDisplayEnabled NOTIFY
            isAlwaysReauthDisplayEnabledChanged)
    Q_PROPERTY(bool rememberPassword READ rememberPassword WRITE setRememberPassword NOTIFY
            rememberPasswordChanged)
    Q_PROPERTY(bool isVoiceMemoEnabled READ isVoiceMemoEnabled WRITE setEnableVoiceMemo NOTIFY
            enableVoiceMemoChanged)
    Q_PROPERTY(bool isSettingsDrawerEnabled READ isSettingsDrawerEnabled WRITE
            setEnableSettingsDrawer NOTIFY enableSettingsDrawerChanged)
    Q_PROPERTY(bool isDirectorySearchEnabled READ isDirectorySearchEnabled WRITE
            setEnableDirectorySearch NOTIFY enableDirectorySearchChanged)
    Q_PROPERTY(bool isApplicationSharingEnabled READ isApplicationSharingEnabled WRITE
            setEnableApplicationSharing NOTIFY enableApplicationSharingChanged)
    Q_PROPERTY(bool isAudioDeviceSelectionEnabled READ isAudioDeviceSelectionEnabled WRITE
            setEnableAudioDeviceSelection NOTIFY enableAudioDeviceSelectionChanged)
    Q_PROPERTY(bool isTcpFallbackEnabled READ isTcpFallbackEnabled WRITE setEnableTcpFallback NOTIFY
            enableTcpFallbackChanged)
    Q_PROPERTY(bool isForceTcpEnabled READ isForceTcpEnabled WRITE setEnableForceTcp NOTIFY
            enableForceTcpChanged)
    Q_PROPERTY(bool isCleanAttachmentsEnabled READ isCleanAttachmentsEnabled WRITE
            setEnableCleanAttachments NOTIFY enableCleanAttachmentsChanged)

public:
    // store: the core settings store (a TovraSettings; anything else counts as no store). Not
    // owned. edition: fixed for the life of the facade.
    explicit Settings(QSettings *store, QObject *parent = nullptr,
        const SettingsEdition &edition = SettingsEdition());
    ~Settings() override;

    int autoLogoutTime() const { return m_autoLogoutTime; }
    void setAutoLogoutTime(int value);
    bool visualNotification() const { return m_visualNotification; }
    void setVisualNotification(bool value);
    bool audioNotification() const { return m_audioNotification; }
    void setAudioNotification(bool value);
    bool fileTransfer() const { return m_fileTransfer; }
    void setFileTransfer(bool value);
    bool isDebug() const { return m_isDebug; }
    void setIsDebug(bool value);

    // Fixed when the program is built.
    bool isAutoUpdate() const;
    bool isAlpha() const { return false; }
    bool isEnterprise() const { return m_edition.isEnterprise; }
    bool isMessenger() const { return m_edition.isMessenger; }
    bool isProfessional() const { return m_edition.isProfessional; }
    bool isProduct() const { return true; }
    bool isSCIF() const { return false; }
    bool isMac() const;
    bool isWindows() const;
    bool isWindows7() const;
    bool isLinux() const;
    bool ssoSupported() const { return false; }
    bool nextGenUI() const { return m_edition.nextGenUI; }
    int minTTL() const;
    // The Windows 7 test on an operating system's product type and version.
    static bool isWindows7System(const QString &productType, const QString &productVersion);

    bool ssoEnabled() const;
    QString ssoNetworkId() const;
    // Writes the store's single-sign-on network id (an empty one clears it).
    void setSsoNetworkId(const QString &id);

    int verificationVideoTimeUnit() const { return m_verificationVideoTimeUnit; }
    void setVerificationVideoTimeUnit(int value);
    bool enableChangePW() const { return m_enableChangePW; }
    void setEnableChangePW(bool value);
    bool isFriendFinderEnabled() const;
    bool isMacContactsEnabled() const;

    bool is2FAEnabled() const;
    bool is2FAActive() const;
    bool isAutoLoginEnabled() const;
    bool isPasswordConfigured() const { return true; }
    void setIsPasswordConfigured(bool value);
    bool isAutoUnlockMessages() const;
    bool alwaysReauthenticate() const;
    bool isAlwaysReauthDisplayEnabled() const;
    bool rememberPassword() const;

    // The alpha switches: writing one announces it, reading gives the fixed value.
    bool isVoiceMemoEnabled() const { return true; }
    bool isSettingsDrawerEnabled() const { return false; }
    bool isDirectorySearchEnabled() const { return false; }
    bool isApplicationSharingEnabled() const { return false; }
    bool isAudioDeviceSelectionEnabled() const { return false; }
    bool isTcpFallbackEnabled() const { return false; }
    bool isForceTcpEnabled() const { return false; }
    bool isCleanAttachmentsEnabled() const { return false; }

signals:
    void autoLogoutTimeChanged();
    void visualNotificationChanged();
    void audioNotificationChanged();
    void fileTransferChanged();
    void isDebugChanged();
    void verificationVideoTimeUnitChanged();
    void enableChangePWChanged();
    void enableVoiceMemoChanged();
    void enableSettingsDrawerChanged();
    void enableDirectorySearchChanged();
    void enableApplicationSharingChanged();
    void enableAudioDeviceSelectionChanged();
    void enableTcpFallbackChanged();
    void enableForceTcpChanged();
    void enableCleanAttachmentsChanged();
    void friendFinderEnabledChanged();
    void macContactsEnabledChanged();
    // url: the QR-code text on success; "EQUAL" or "GetQRCode" on failure.
    void is2FAEnabledChanged(bool isError, const QString &url);
    void is2FAActiveChanged(bool isError);
    void isAutoLoginEnabledChanged(
        bool isError, bool passwordFail, const QString &errMsg1, const QString &errMsg2);
    void isPasswordConfiguredChanged();
    void isAutoUnlockMessagesChanged();
    void isAlwaysReauthDisplayEnabledChanged();
    void rememberPasswordChanged();
    void ssoEnabledChanged();

public slots:
    void set2FAEnabled(bool flag);
    void set2FAActive(bool flag, const QString &code);
    void setAutoLoginEnabled(bool flag);
    void setAutoUnlockMessages(bool flag);
    void setRememberPassword(bool flag);
    void setEnableVoiceMemo(bool flag);
    void setEnableSettingsDrawer(bool flag);
    void setEnableDirectorySearch(bool flag);
    void setEnableApplicationSharing(bool flag);
    void setEnableAudioDeviceSelection(bool flag);
    void setEnableTcpFallback(bool flag);
    void setEnableForceTcp(bool flag);
    void setEnableCleanAttachments(bool flag);

public:
    Q_INVOKABLE QString getLastLoggedInUser();
    // The password the store keeps in memory for the sign-in screens; never kept or logged here.
    Q_INVOKABLE QString getPassword();

private:
    void onQRCodeCompleted(TovraGetQRCode *context);
    void onConfirmCompleted(TovraConfirmTwoFactor *context, bool confirming);
    bool storeBool(const QString &key) const;

    const SettingsEdition m_edition;
    int m_autoLogoutTime = -1;
    bool m_visualNotification = false;
    bool m_audioNotification = false;
    TovraSettings *m_settings = nullptr; // not owned
    bool m_fileTransfer = false;
    bool m_isDebug = false; // the beta-build flag: off in this build
    int m_verificationVideoTimeUnit = 1200;
    bool m_enableChangePW = false;
};
