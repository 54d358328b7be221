#pragma once

// The tests' wiring fixture: installs the program's hosts through installHosts, as main does,
// each with single answers replaceable by the test (set on_<method>; an empty one keeps the
// program's answer). The hosts installed before are put back when the fixture goes. Tests below
// the server API (store, model) use the layers' own hosts instead
// (support/hosts/TovraLayerHosts.h).

#include "app/wiring/TovraHosts.h"
#include "app/wiring/TovraWiring.h"
#include "core/runtime/TovraSettings.h"
#include "support/hosts/TovraHostAnswers.h"

#include <functional>

#define TOVRA_API_ANSWERS(X)                                                                       \
    X(TovraRequestContext *, makeProfileRequest,                                                   \
        (TovraCore::TovraUser * user, TovraProfileJobContext * job), (user, job))                  \
    X(QList<TovraCore::TovraUser *>, usersNeedingValidation, (), ())                               \
    X(TovraRequestContext *, makeBackupValidation, (const QList<TovraCore::TovraUser *> &users),   \
        (users))                                                                                   \
    X(bool, contactBackupPending, (), ())                                                          \
    X(bool, handleRequest, (TovraTaskThread * worker, TovraRequestContext * context),              \
        (worker, context))                                                                         \
    X(bool, openSocketSession, (TovraTaskThread * worker, TovraRequestContext * context),          \
        (worker, context))                                                                         \
    X(bool, hasActiveSession, (), ())                                                              \
    X(bool, encryptServerSessionBytes, (const QByteArray &plain, QByteArray *cipher),              \
        (plain, cipher))                                                                           \
    X(bool, decryptServerSessionBytes, (const QByteArray &cipher, QByteArray *plain),              \
        (cipher, plain))                                                                           \
    X(QString, userNameHash, (), ())                                                               \
    X(QString, contextAppId, (), ())                                                               \
    X(QString, contextDevId, (), ())                                                               \
    X(QString, sessionAppId, (), ())                                                               \
    X(bool, networkIsOnline, (QNetworkConfigurationManager * &manager, QObject * parent),          \
        (manager, parent))                                                                         \
    X(bool, postponeVerification, (TovraNotNowVerificationContext * context), (context))           \
    X(void, updateRoomSigningKeys, (const QString &userIdHash), (userIdHash))

using TovraTestStoreHost = TovraAnsweringStoreHost<TovraProgramStoreHost>;
using TovraTestModelHost = TovraAnsweringModelHost<TovraProgramModelHost>;

class TovraTestApiHost : public TovraProgramApiHost
{
    using Base = TovraProgramApiHost;

public:
    TOVRA_API_ANSWERS(TOVRA_DECLARE_ANSWER)
    TOVRA_API_ANSWERS(TOVRA_OVERRIDE_ANSWER)
    // The common case of the network tests: answer online (or offline) without asking the bearer.
    void setOnline(bool online)
    {
        on_networkIsOnline
            = [online](QNetworkConfigurationManager *&, QObject *) { return online; };
    }
};

using TovraTestRuntimeHost = TovraAnsweringRuntimeHost<TovraProgramRuntimeHost>;

class TovraTestHosts
{
public:
    TovraTestHosts();
    ~TovraTestHosts();
    // One fixture for the whole test program, installed on first use.
    static TovraTestHosts &shared();
    // Drops every replaced answer: the program's answers again.
    void reset();
    TovraTestHosts(const TovraTestHosts &) = delete;
    TovraTestHosts &operator=(const TovraTestHosts &) = delete;

    TovraTestRuntimeHost runtime;
    TovraTestStoreHost store;
    TovraTestModelHost model;
    TovraTestApiHost api;

private:
    TovraHostSet m_previous;
};
