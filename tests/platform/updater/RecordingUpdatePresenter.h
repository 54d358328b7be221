/*
 * Appends a short text for each thing shown and keeps the offers whole, so that a test can compare
 * both afterwards. An offer is answered inside showUpdateFound itself, before it returns,
 * according to the answer set at that moment.
 */
#pragma once

#include "platform/updater/UpdatePresenter.h"

#include <QList>
#include <QStringList>

// Records what the update checker shows instead of showing it, and answers an offer as told.
class RecordingUpdatePresenter : public UpdatePresenter
{
public:
    enum class Answer { OpenPage, Dismiss, Never };

    void showUpdateFound(const UpdateOffer &offer, std::function<void(bool)> done) override
    {
        offers.append(offer);
        shown.append(QStringLiteral("found"));
        // Never drops the callback without calling it, like a dialog nobody answers.
        if (answer != Answer::Never)
            done(answer == Answer::OpenPage);
    }
    void showNoUpdate(const QString &appName, const QString &currentVersion) override
    {
        shown.append(QStringLiteral("not found: ") + appName + QLatin1Char(' ') + currentVersion);
    }
    void showError(const QString &appName) override
    {
        shown.append(QStringLiteral("error: ") + appName);
    }
    void closeAll() override { ++closed; }

    Answer answer = Answer::OpenPage;
    QList<UpdateOffer> offers;
    QStringList shown;
    int closed = 0;
};
