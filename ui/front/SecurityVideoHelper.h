#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QMultiMap>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>

class QDir;
class Recorder;
class TovraRequestContext;
class TovraVerificationDataGetContext;
class TovraVerificationDataSetContext;

namespace TovraCore {
class TovraConvo;
class TovraKeyVerificationMgr;
} // namespace TovraCore

// The front end's side of identity-video verification: prepares the popup in which the user watches
// a contact's video and reads the contact's words, carries the answer onward, fetches the user's
// own video and replaces it with a new recording compressed by ffmpeg. Conversations are remembered
// by their vgroup id and looked up again when used. One instance, published to the screens. Lives
// on the GUI thread.
class SecurityVideoHelper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant randomWords READ randomWords NOTIFY randomWordsChanged)
    Q_PROPERTY(QString receivedNameToShow READ receivedNameToShow WRITE setReceivedNameToShow NOTIFY
            receivedNameToShowChanged)
    Q_PROPERTY(QString receivedFirstName READ receivedFirstName WRITE setReceivedFirstName NOTIFY
            receivedFirstNameChanged)
    Q_PROPERTY(QString receivedLastName READ receivedLastName WRITE setReceivedLastName NOTIFY
            receivedLastNameChanged)
    Q_PROPERTY(QString receivedUserID READ receivedUserID WRITE setReceivedUserID NOTIFY
            receivedUserIDChanged)
    Q_PROPERTY(QString receivedVideoUrl READ receivedVideoUrl WRITE setReceivedVideoUrl NOTIFY
            receivedVideoUrlChanged)
    Q_PROPERTY(
        QString selfVideoUrl READ selfVideoUrl WRITE setSelfVideoUrl NOTIFY selfVideoUrlChanged)
    Q_PROPERTY(int convoState READ convoState WRITE setConvoState NOTIFY convoStateChanged)
    Q_PROPERTY(QString vGroupID2 READ vGroupID2 WRITE setVGroupID2 NOTIFY vGroupID2Changed)

public:
    static constexpr int kFileWaitMs = 3000;
    static constexpr int kFileWaitPollMs = 100;
    static const QString kDefaultSelfVideoUrl;

    // The calls the helper makes outside itself; the front-end controller fills them in.
    struct Hooks
    {
        std::function<void()> showApprovalPopup;
        std::function<void()> hideApprovalPopup;
        std::function<bool(const QString &userName)> sendNotNowVerification;
        // Posts a request; default the task service. False when it was not posted.
        std::function<bool(TovraRequestContext *context)> postRequest;
        // The key-verification manager, or null; default the runtime's.
        std::function<TovraCore::TovraKeyVerificationMgr *()> keyVerificationMgr;
    };

    // recorder: where the recorded video and the compression output live (not owned), or null.
    // hooks: what the helper asks of the front end, given once; an unset postRequest or
    // keyVerificationMgr takes the runtime's.
    explicit SecurityVideoHelper(
        Recorder *recorder = nullptr, Hooks hooks = Hooks(), QObject *parent = nullptr);
    ~SecurityVideoHelper() override;

    QVariant randomWords() const { return QVariant(m_randomWords); }
    QString receivedNameToShow() const { return m_receivedNameToShow; }
    void setReceivedNameToShow(const QString &value);
    QString receivedFirstName() const { return m_receivedFirstName; }
    void setReceivedFirstName(const QString &value);
    QString receivedLastName() const { return m_receivedLastName; }
    void setReceivedLastName(const QString &value);
    QString receivedUserID() const { return m_receivedUserID; }
    void setReceivedUserID(const QString &value);
    QString receivedVideoUrl() const { return m_receivedVideoUrl; }
    void setReceivedVideoUrl(const QString &value);
    QString selfVideoUrl() const { return m_selfVideoUrl; }
    void setSelfVideoUrl(const QString &value);
    int convoState() const { return m_convoState; }
    void setConvoState(int value);
    QString vGroupID2() const { return m_vGroupID2; }
    void setVGroupID2(const QString &value);

    bool isPending(const QString &userName) const { return m_pendingConvos.contains(userName); }
    // The words shown while the user records an identity video; a phrase equal to the current
    // one changes nothing.
    void setRandomWords(const QStringList &words);

signals:
    void randomWordsChanged();
    void receivedNameToShowChanged();
    void receivedFirstNameChanged();
    void receivedLastNameChanged();
    void receivedUserIDChanged();
    void receivedVideoUrlChanged();
    void approvalPopupVisibleChanged();
    void convoStateChanged();
    void selfVideoUrlChanged();
    void replaceSelfVideoComplete();
    void replaceSelfVideoError();
    void vGroupID2Changed();

public slots:
    void initiateSecurityVideoPopup(TovraCore::TovraConvo *convo);

public:
    Q_INVOKABLE void reset();
    Q_INVOKABLE void acceptUsersVideo(QString email);
    Q_INVOKABLE void declineUsersVideo(QString email);
    Q_INVOKABLE void closePopupWindow();
    Q_INVOKABLE bool hasSelfVideo();
    Q_INVOKABLE void fetchSelfVideo();
    Q_INVOKABLE void updateSelfWords(int version);
    Q_INVOKABLE void replaceSelfVideo(QString url);
    Q_INVOKABLE void notNowUsersVideo(QString email);

private:
    void setWords(const QStringList &words);
    void showPopupFor(TovraCore::TovraConvo *convo, const QString &videoUrl);
    void removeVerifyFiles();
    // Copies a contact's video into the verify folder for the popup and notes it as theirs.
    QString copyContactVideo(const QString &userName, const QDir &verify, const QString &video);
    // A contact's files in the verify folder: the copies made of their video and their cached
    // video (an empty userId: no cache to remove).
    void removeContactFiles(const QString &userName, const QString &userId);
    bool post(TovraRequestContext *context);
    TovraCore::TovraKeyVerificationMgr *manager() const;
    void fetchOwnVideo(std::function<void(TovraVerificationDataGetContext *)> done);
    // Calls done(true) once path opens for reading, or done(false) after kFileWaitMs, polling on
    // a timer: the screens keep running meanwhile.
    void waitForFile(const QString &path, std::function<void(bool)> done);
    void compressed(int exitCode, bool crashed);
    void releaseProcess();
    void releaseRecording();

    QString m_receivedFirstName;
    QString m_receivedLastName;
    QString m_receivedUserID;
    QString m_receivedVideoUrl;
    QString m_selfVideoUrl;
    QString m_receivedNameToShow;
    QStringList m_randomWords;
    QString m_currentConvo; // vgroup id of the conversation whose popup is prepared
    QMap<QString, QString> m_pendingUsers; // user name -> user id
    QMap<QString, QString> m_pendingConvos; // user name -> vgroup id
    QMultiMap<QString, QString> m_contactCopies; // user name -> copy of their video
    int m_convoState = 0;
    QString m_vGroupID2;
    QByteArray m_contactKeyHash;
    // Own and contact's words share randomWords: each ask for words takes a new number, and a
    // fetch's words apply only while no later ask came (a late own video must not lay its words
    // over a contact's).
    quint64 m_wordsAsked = 0;

    QPointer<Recorder> m_recorder;
    QProcess *m_ffmpeg = nullptr;
    Hooks m_hooks;
};
