#pragma once

#include "core/api/TovraSession.h"
#include "core/api/TovraSessionAccount.h"
#include "signin/SelfProvisioningVideoRun.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>

class TovraNetworkInvitesGetContext;
class TovraNetworkJoinContext;
class TovraProvisionUserContext;
class TovraRequestContext;
class TovraSelfProvisioningControllers;

// The native side of the self-registration pager of a company network: e-mail address and
// invitation code (or user name, password and registration token), e-mail confirmation, phone
// and SMS code, identity video, password, address-book matching and the network invitation. Also
// serves the forgotten-password road. Keeps the registration's fields and the page history for
// the screens; every server step is a provisioning request. GUI thread only.
class UserSelfProvisioningHelper : public QObject, private SelfProvisioningVideoRun::Host
{
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(bool invalidEmailDomain READ invalidEmailDomain NOTIFY invalidEmailDomainChanged)
    Q_PROPERTY(bool invalidSmsCode READ invalidSmsCode NOTIFY invalidSmsCodeChanged)
    Q_PROPERTY(QString invitecode READ invitecode WRITE setInvitecode NOTIFY invitecodeChanged)
    Q_PROPERTY(QString regToken READ regToken WRITE setRegToken NOTIFY regTokenChanged)
    Q_PROPERTY(QString cellphone READ cellphone WRITE setCellphone NOTIFY cellphoneChanged)
    Q_PROPERTY(QString flagImg READ flagImg WRITE setFlagImg NOTIFY flagImgChanged)
    Q_PROPERTY(QString verificationCodeEmail READ verificationCodeEmail WRITE
            setVerificationCodeEmail NOTIFY verificationCodeEmailChanged)
    Q_PROPERTY(QString verificationCodeCell READ verificationCodeCell WRITE setVerificationCodeCell
            NOTIFY verificationCodeCellChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(int regStatus READ regStatus NOTIFY regStatusChanged)
    Q_PROPERTY(bool validEmail READ validEmail WRITE setValidEmail NOTIFY validEmailChanged)
    Q_PROPERTY(bool verifiedEmail READ verifiedEmail NOTIFY verifiedEmailChanged)
    Q_PROPERTY(bool validCell READ validCell WRITE setValidCell NOTIFY validCellChanged)
    Q_PROPERTY(bool verifiedCell READ verifiedCell NOTIFY verifiedCellChanged)
    Q_PROPERTY(QString networkLogo READ networkLogo WRITE setNetworkLogo NOTIFY networkLogoChanged)
    Q_PROPERTY(QString networkAdminEmail READ networkAdminEmail WRITE setNetworkAdminEmail NOTIFY
            networkAdminEmailChanged)
    Q_PROPERTY(QString networkName READ networkName WRITE setNetworkName NOTIFY networkNameChanged)

public:
    enum Page {
        PageEmailAndCode = 0,
        PageVerifyEmail = 1,
        PageEnterPhone = 2,
        PageVerifyPhone = 3,
        PageVideoPermission = 4,
        PageRecordVideo = 5,
        PagePassword = 6,
        PageContactsPermission = 7,
        PageSelectNetwork = 8,
    };
    Q_ENUM(Page)

    enum Mode {
        ModeCloud = 0,
        ModeOnPrem = 1,
        ModeForgotPassword = 2,
    };

    // Posts a request context; the helper keeps ownership and deletes it once it completed.
    using RequestPoster = std::function<bool(TovraRequestContext *context)>;

    // controllers may be null (no controller: the calls that need one are skipped). Without a
    // poster the requests go to the runtime's task service.
    explicit UserSelfProvisioningHelper(TovraSelfProvisioningControllers *controllers,
        QObject *parent = nullptr, RequestPoster poster = {});
    ~UserSelfProvisioningHelper() override;

    void setControllers(TovraSelfProvisioningControllers *controllers)
    {
        m_controllers = controllers;
    }

    QString email() const { return m_email; }
    void setEmail(const QString &value);
    QString username() const { return m_username; }
    void setUsername(const QString &value);
    bool invalidEmailDomain() const { return m_invalidEmailDomain; }
    bool invalidSmsCode() const { return m_invalidSmsCode; }
    QString invitecode() const { return m_invitecode; }
    void setInvitecode(const QString &value);
    QString regToken() const { return m_regToken; }
    void setRegToken(const QString &value);
    QString cellphone() const { return m_cellphone; }
    void setCellphone(const QString &value);
    QString flagImg() const { return m_flagImg; }
    void setFlagImg(const QString &value);
    QString verificationCodeEmail() const { return m_verificationCodeEmail; }
    void setVerificationCodeEmail(const QString &value);
    QString verificationCodeCell() const { return m_verificationCodeCell; }
    void setVerificationCodeCell(const QString &value);
    QString password() const { return m_password; }
    void setPassword(const QString &value);
    int page() const { return m_pageHistory.isEmpty() ? -1 : m_pageHistory.last(); }
    int regStatus() const { return m_regStatus; }
    void setRegStatus(int value);
    bool validEmail() const { return m_validEmail; }
    void setValidEmail(bool value);
    bool verifiedEmail() const { return m_verifiedEmail; }
    bool validCell() const { return m_validCell; }
    void setValidCell(bool value);
    bool verifiedCell() const { return m_verifiedCell; }
    QString networkLogo() const { return m_networkLogo; }
    void setNetworkLogo(const QString &value);
    QString networkAdminEmail() const { return m_networkAdminEmail; }
    void setNetworkAdminEmail(const QString &value);
    QString networkName() const { return m_networkName; }
    void setNetworkName(const QString &value);

    int mode() const { return m_mode; }
    int step() const { return m_step; }
    QList<int> pageHistory() const { return m_pageHistory; }
    QString transactionId() const { return m_transactionId; }
    QString invitedNetworkId() const { return m_invitedNetworkId; }
    bool videoUploaded() const { return m_videoUploaded; }
    bool canChangePassword() const { return m_canChangePassword; }
    QString videoFilename() const { return m_video.fileName(); }
    // The e-mail confirmation is polled every 5 s while this is true.
    bool isPollingEmail() const { return m_emailTimer.isActive(); }

    void setPage(int page);
    // After the first sign-in of a newly registered account: the address-book question.
    void beginContactFinderStep();

    Q_INVOKABLE bool inRegistrationProcess() const;
    Q_INVOKABLE void onPremBegin(
        const QString &username, const QString &password, const QString &regToken);
    Q_INVOKABLE void cloudBegin(const QString &email, const QString &inviteCode);
    Q_INVOKABLE void forgotPasswordBegin(const QString &email);
    Q_INVOKABLE void sendPhoneVerification();
    Q_INVOKABLE void testEnteredSMSCode();
    Q_INVOKABLE void registerWithPassword(const QString &password);
    Q_INVOKABLE void beginRecording();
    Q_INVOKABLE void uploadVideo();
    Q_INVOKABLE void goBackOneStep();
    Q_INVOKABLE void joinAvailableNetwork();
    Q_INVOKABLE void joinIndy();
    Q_INVOKABLE void setVideoFilename(const QString &url);
    Q_INVOKABLE void setInvalidEmail(bool bInvalidEmail);
    Q_INVOKABLE void askForContactsYes();
    Q_INVOKABLE void askForContactsDecline();

    // The four user-facing texts.
    static QString reRecordVideoText();
    static QString technicalErrorText();
    static QString incorrectCredentialsText();
    static QString invalidInviteCodeText();

public slots:
    void clear();
    void checkEmail();
    void slotNetworkJoined(TovraNetworkJoinContext *context);

signals:
    void emailChanged();
    void usernameChanged();
    void usernameExists();
    void invalidEmailDomainChanged();
    void invitecodeChanged();
    void invalidInviteCode();
    void regTokenChanged();
    void cellphoneChanged();
    void flagImgChanged();
    void verificationCodeEmailChanged();
    void verificationCodeCellChanged();
    void validEmailChanged();
    void verifiedEmailChanged();
    void validCellChanged();
    void verifiedCellChanged();
    void passwordChanged();
    void processFinished();
    void pageChanged();
    void regStatusChanged();
    void invalidSmsCodeChanged();
    void networkLogoChanged();
    void networkAdminEmailChanged();
    void networkNameChanged();
    void turnOnCamera();
    void clearAll();
    // A begin request found no server to answer it: nothing was sent, so the page that asked may
    // send again as it stands.
    void serverNotReached();

private:
    void begin(int mode, const QString &email, const QString &inviteCode, const QString &username,
        const QString &password, const QString &regToken);
    void processNextStep(const TovraProvisionUserContext *context);
    void confirmStep();
    void fetchInvites();
    void invitesReceived(TovraNetworkInvitesGetContext *context);
    void postJoin(const QString &networkId, const QStringList &ids);
    // Posts a provisioning step; done runs on completion and the context is deleted after it.
    bool postStep(const QVariantMap &values, const QByteArray &blob,
        const std::function<void(TovraProvisionUserContext *)> &done);
    bool post(TovraRequestContext *context);
    void takeTransactionId(const TovraProvisionUserContext *context);
    void showError(const QString &text);
    void setInvalidEmailDomain(bool value);
    void setInvalidSmsCode(bool value);
    void setVerifiedEmail(bool value);

    // The identity video's run reaches the registration through these.
    TovraSelfProvisioningControllers *controllers() const override { return m_controllers; }
    void videoCompressionStarted() override;
    bool postVideoStep(const QByteArray &video,
        const std::function<void(TovraProvisionUserContext *)> &done) override;
    void videoAccepted(const TovraProvisionUserContext *context) override;
    void videoRejected() override;

    TovraSelfProvisioningControllers *m_controllers = nullptr;
    RequestPoster m_poster;

    int m_mode = ModeCloud;
    QString m_email;
    QString m_username;
    QString m_invitecode;
    QString m_regToken;
    QString m_cellphone;
    QString m_flagImg;
    QString m_verificationCodeEmail;
    QString m_verificationCodeCell;
    QString m_password;
    bool m_validEmail = false;
    bool m_verifiedEmail = false;
    bool m_validCell = false;
    bool m_verifiedCell = false;
    bool m_invalidEmailDomain = false;
    bool m_invalidSmsCode = false;
    bool m_canChangePassword = false;
    bool m_userExists = false;
    int m_step = 0;
    int m_regStatus = 0;
    QString m_networkLogo;
    QString m_networkAdminEmail;
    QString m_networkName;
    QString m_invitedNetworkId;
    QStringList m_joinList { QString() };
    QList<TovraNetworkInfo> m_invites;
    QString m_transactionId;
    QString m_salt;
    QTimer m_emailTimer;
    QImage m_networkImage;
    bool m_networkDeclined = false;
    bool m_videoUploaded = false;
    QList<int> m_pageHistory;
    // The e-mail check in flight; a check is not stacked on another.
    QPointer<TovraProvisionUserContext> m_emailCheck;
    // Declared last so that it, its compression and its waits go before the members its
    // callbacks reach.
    SelfProvisioningVideoRun m_video { *this, this };
};
