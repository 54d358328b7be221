#pragma once

#include "core/api/TovraRequestContext.h"

#include <QList>
#include <QString>

namespace TovraCore {
class TovraConvoMember;
class TovraUser;
} // namespace TovraCore

// One answer of a validation: the data model's user for the server's record (null when the server
// returned none) and the code for that user (0 = fine, otherwise a server or library code).
struct TovraUserValidationResult
{
    TovraCore::TovraUser *user = nullptr; // not owned
    int code = 0;
};

// Common part of the requests that ask the server for the current record, devices and keys of
// users ("/getUserInfo.php"). The users and the devices the results point to belong to the data
// model; the results belong to the context.
class TovraUserValidationBase : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraUserValidationBase(TovraRequestType requestType, int requestId);
    ~TovraUserValidationBase() override;

    // The last run's outcome: true after a success; otherwise errorText holds the reason.
    bool checkPreconditions() override;
    // Fills results from replyBody and sets status and apiStatus. In a successful update a result
    // without user takes the user asked for at its position, then results with code 27 are
    // dropped; a successful search that leaves exactly one result adds its user to users.
    void parseResults();

    QString validationHandle;
    QList<TovraCore::TovraUser *> users; // not owned
    QList<TovraUserValidationResult *> results; // owned

protected:
    // The request body once the library began the validation (beginStatus, from the call named
    // beginCall); false, logged and without body, when it refused or gave no text.
    bool buildRequest(int beginStatus, const char *beginCall);
    // The handle of the library's validation calls: unique among live contexts.
    void takeHandle();
    // The reason of a failed run: the status text when the library failed, else the API text.
    QString failureText() const;
    void logFailure();
};

// Validates known users, optionally against the signing keys the program expects for them.
class TovraUserValidateUpdate : public TovraUserValidationBase
{
    Q_OBJECT
public:
    TovraUserValidateUpdate(const QList<TovraCore::TovraUser *> &users, bool flag1, bool flag2,
        bool flag3, int requestId);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    // Per user: its id and the signing key the program holds; not owned here.
    QList<TovraCore::TovraConvoMember *> expectedKeys;
    bool validationFlag1 = false;
    bool validationFlag2 = false;
    bool validationFlag3 = false;

signals:
    void signalRequestCompleted(TovraUserValidateUpdate *context);
};

// Looks one user up by name.
class TovraUserValidateSearch : public TovraUserValidationBase
{
    Q_OBJECT
public:
    TovraUserValidateSearch(int searchMode, const QString &userName, int requestId);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    int searchMode = 0;
    QString userName;

signals:
    void signalRequestCompleted(TovraUserValidateSearch *context);
};
