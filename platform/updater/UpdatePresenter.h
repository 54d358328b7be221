#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// What the update checker offers: the application, the newer version and where to get it.
struct UpdateOffer
{
    QString appName;
    QString version; // as shown to the user
    QUrl downloadPage; // https
};

// Shows the outcome of a check to the user. Called on the checker's thread; the dialogs need not
// be modal. Tests put a recording presenter in its place.
class UpdatePresenter
{
public:
    virtual ~UpdatePresenter() = default;
    // done(true) when the user went to the download page, done(false) when they dismissed the
    // offer; at most once, and not after closeAll.
    virtual void showUpdateFound(const UpdateOffer &offer, std::function<void(bool)> done) = 0;
    virtual void showNoUpdate(const QString &appName, const QString &currentVersion) = 0;
    virtual void showError(const QString &appName) = 0;
    // Closes whatever is still open, without calling back.
    virtual void closeAll() = 0;
};
