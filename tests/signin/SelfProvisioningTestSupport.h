/*
 * Stands in for the controllers during a test of the self-registration helper. Calls that would
 * act are noted in public counters, lists and a hash, and calls that ask for something return a
 * public field the test has filled in. A test therefore sets the answers, runs the helper against
 * this object and reads the records afterwards. Nothing here resets the counters or lists, so a
 * reused object still holds the calls of earlier runs.
 */
#pragma once
// The controllers as the self-registration helper sees them, recording what it asked of them.

#include "signin/TovraSelfProvisioningControllers.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QStringList>

#include <functional>

class RecordingControllers : public TovraSelfProvisioningControllers
{
public:
    // Filled by position in the two register slots below, so a field added or moved here must be
    // matched in both brace lists.
    struct Registration
    {
        QString kind; // "enterprise" or "onprem"
        QString user;
        QString password;
        QString newPassword;
        QString salt;
        QString transactionId;
        bool newUser = false;
        bool sync = false;
        bool rekey = false;
    };

    void showError(const QString &text, const QString &title) override
    {
        // Errors and titles grow together: the same index in both lists belongs to one call.
        errors.append(text);
        titles.append(title);
    }
    void slotResetAccount() override { ++resets; }
    void slotRegisterEnterprise(const QString &userId, const QString &password,
        const QString &transactionId, bool newUser, bool sync, bool rekey) override
    {
        // The enterprise call has no new password or salt, so both stay null strings in the
        // record.
        registrations.append({ QStringLiteral("enterprise"), userId, password, QString(), QString(),
            transactionId, newUser, sync, rekey });
    }
    void slotRegisterOnPrem(const QString &userName, const QString &password,
        const QString &newPassword, const QString &salt, const QString &transactionId, bool newUser,
        bool sync) override
    {
        // This call carries no rekey flag; the record holds false.
        registrations.append({ QStringLiteral("onprem"), userName, password, newPassword, salt,
            transactionId, newUser, sync, false });
    }
    void slotContactManagementStart() override { ++contactStarts; }
    void renewPreRegistrationData() override
    {
        ++renewals;
        // The phrase is empty until the first renewal, so a helper that reads it without renewing
        // gets no words. Change nextPhrase between renewals to tell them apart.
        phrase = nextPhrase;
    }
    QStringList preRegistrationKeyPhrase() override { return phrase; }
    TovraCore::TovraAccount *signedInAccount() override { return account; }
    void setRandomWords(const QStringList &words) override { shownWords.append(words); }
    void resetInviteModelStatus() override { ++inviteResets; }
    void slotRefreshNetworkInfo() override { ++networkRefreshes; }
    void addImage(const QString &id, const QImage &image) override { images.insert(id, image); }
    QString uncompressedVideoPath() override { return rawVideo; }
    QString compressedVideoPath() override { return compressedVideo; }
    void setRecordedVideoInUse(bool inUse) override
    {
        videoInUse.append(inUse);
        if (onVideoInUse)
            onVideoInUse(inUse);
    }

    QStringList errors;
    QStringList titles;
    int resets = 0;
    QList<Registration> registrations;
    int contactStarts = 0;
    int renewals = 0;
    QStringList nextPhrase { QStringLiteral("amber"), QStringLiteral("harbor") };
    QStringList phrase;
    QList<QStringList> shownWords;
    // Borrowed: the test keeps ownership, and null is the answer until it sets one.
    TovraCore::TovraAccount *account = nullptr;
    int inviteResets = 0;
    int networkRefreshes = 0;
    QHash<QString, QImage> images;
    QString rawVideo;
    QString compressedVideo;
    QList<bool> videoInUse; // every hold and release, in order
    std::function<void(bool inUse)> onVideoInUse; // called at each, after it is noted
};
