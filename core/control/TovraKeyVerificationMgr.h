#pragma once

#include "core/control/TovraMsgSubscriber.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TovraSendContext;
class TovraUserValidateSearch;
class TovraVerificationDataGetContext;

namespace TovraCore {

class TovraConvo;
class TovraMessage;
class TovraUser;

// Identity-key verification between two users in their one-to-one conversation: requests,
// answers and "not now" travel as type 3000 messages carrying the sender's verification-data key
// and hash; the receiver fetches the peer's video, refreshes the peer's record and waits for this
// user's answer. Keeps the conversation's verification state the screens show, and turns signing
// keys into word phrases. The third subscriber of the message service. Lives on the GUI thread;
// onRecv runs on the commit worker's thread.
class TovraKeyVerificationMgr : public TovraMsgSubscriber
{
    Q_OBJECT
public:
    // Conversation verification states.
    enum KeyVerState {
        keyVerStateNone = 0,
        keyVerStateRequestSent = 1,
        keyVerStateReviewVideo = 3,
        keyVerStateDone = 4,
        keyVerStateDeclined = 5,
        keyVerStateError = 6,
        keyVerStateGetUserInfo = 7
    };

    explicit TovraKeyVerificationMgr(QObject *parent = nullptr);
    ~TovraKeyVerificationMgr() override;

    bool acceptsMessage(int convoType, int msgType, bool sentBySelf) override;
    bool onRecv(TovraCore::TovraMessage *message) override;

    // Each acts only on a conversation with exactly one member, the peer; false otherwise.
    bool requestVerification(TovraCore::TovraConvo *convo);
    bool acceptVerification(TovraCore::TovraConvo *convo);
    bool declineVerification(TovraCore::TovraConvo *convo);
    bool postponeVerification(TovraCore::TovraConvo *convo);
    // Pushes the user's current signing key into the rooms this account moderates.
    void updateRoomSigningKeys(TovraCore::TovraUser *user);
    // The key of the peer's newest request or accept in the conversation; empty when none.
    QByteArray getVideoEncryptionKey(TovraCore::TovraConvo *convo);
    // The phrase of the bytes from word list 1 (set 1) or list 2 (any other set); empty when the
    // list cannot be loaded.
    QStringList wordList(const QByteArray &data, int set);
    // The phrase of the user's signing-key hash; without a user, of the signed-in user's own.
    QStringList userWords(TovraCore::TovraUser *user, int set);
    // Sends a verification message of that kind; a non-empty peer key becomes its verifiedKey.
    bool sendKeyVerificationMessage(
        int kind, TovraCore::TovraConvo *convo, const QByteArray &peerKey);

signals:
    // Once after every verification send completed, successful or not.
    void signalRequestCompleted();

public slots:
    void keyVerificationDone(TovraSendContext *context);
    void slotUserValidationDone(TovraUserValidateSearch *context);
    void slotVideoUploadDone(TovraVerificationDataGetContext *c);
    void slotUpdateUserValidityDone(TovraUserValidateSearch *context);

private:
    bool onRecvFromPeer(TovraCore::TovraMessage *message);
    bool onRecvFromOwnDevice(TovraCore::TovraMessage *message);
    // The peer's video: fetched with the key and checked against the hash the message carried.
    bool fetchPeerVideo(TovraCore::TovraConvo *convo, TovraCore::TovraUser *peer,
        const QByteArray &key, const QString &videoHash);
    void lookUpUser(TovraCore::TovraUser *user, const QString &vGroupID, bool refreshValidity);
    // The conversation no longer vouches for the peer: the key an answer names is not the one
    // it should be.
    void keyMismatch(TovraCore::TovraConvo *convo, TovraCore::TovraUser *peer);

    bool m_wordListLoaded = false;
    int m_wordListSet = 0;
};

} // namespace TovraCore
