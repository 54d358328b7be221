#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class TovraContactValidateContext;
class TovraUserDirectoryModel;
class TovraUserValidateSearch;

// Checks a typed user name or phone number with the server and makes the person found a known,
// visible user; starts and clears the directory search; tells whether a text is acceptable as a
// user name. Every check reports with the checked text in lower case. GUI thread; the requests
// run on the task service and complete here queued.
class UsernameValidatorHelper : public QObject
{
    Q_OBJECT
public:
    // The directory whose search hits an empty search text clears is handed over by the front end.
    explicit UsernameValidatorHelper(
        QObject *parent = nullptr, TovraUserDirectoryModel *directory = nullptr);

    void setDirectoryModel(TovraUserDirectoryModel *directory) { m_directory = directory; }
    TovraUserDirectoryModel *directoryModel() const { return m_directory.data(); }

    Q_INVOKABLE void checkUser(QString inputusername);
    Q_INVOKABLE void directorySearch(QString inputsearch);
    Q_INVOKABLE bool validMessengerUser(QString username);

signals:
    void userAdded(QString username);
    void userNotFound(QString username);
    void userNotMigrated(QString username);

private:
    void onUserSearched(TovraUserValidateSearch *context, const QString &text);
    void onPhoneValidated(TovraContactValidateContext *context, const QString &text);

    QPointer<TovraUserDirectoryModel> m_directory; // not owned
};
