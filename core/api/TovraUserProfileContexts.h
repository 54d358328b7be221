#pragma once

#include "core/api/TovraRequestContext.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>

class TovraProfileJobContext;
namespace TovraCore {
class TovraUser;
}

// Fetches one user's profile ("/getUserProfile.php") for a profile job: names, picture, network
// membership and the server's modification stamp, applied to the user record. Made by the api
// host for each user the job keeps; the task worker sends it and deletes it after its reply. It
// has no completion signal of its own: the job reports once its last profile has answered (an
// aborted request ends the job at once with the abort's reason).
class TovraUserProfileGetContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraUserProfileGetContext(TovraCore::TovraUser *user, TovraProfileJobContext *job);

    bool makeRequest() override;
    // True for code 0 with a profile, 2 (not a valid user: no longer in the network) and 20
    // (unchanged since the stamp sent).
    bool processResponse() override;
    void emitCompleted() override;

    // Applies a reply's profile to user; true when something changed (the user is then marked
    // dirty and its observers are told; the job's bulk update writes it).
    static bool applyProfile(TovraCore::TovraUser *user, const QMap<QString, QByteArray> &profile,
        const QString &logPrefix);

    TovraCore::TovraUser *user; // not owned

private:
    // Counts this answer towards the job; the last one writes the job's users and ends the job.
    void answerJob();
    bool m_counted = false;
};

// Uploads the signed-in user's new profile picture ("/setUserProfile.php"). Posted with
// auto-delete by whoever changed the picture, which was already applied locally.
class TovraUserProfileSetContext : public TovraRequestContext
{
    Q_OBJECT
public:
    static constexpr int kPictureSide = 200;

    // The picture is scaled to exactly 200 x 200 and kept as JPEG in imageData (empty when it
    // cannot be encoded).
    TovraUserProfileSetContext(const QImage &picture, int requestId);

    // A picture that could not be encoded is not sent (the server would drop the current one).
    bool checkPreconditions() override;
    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    QByteArray imageData;

signals:
    void signalRequestCompleted(TovraUserProfileSetContext *context);
};
