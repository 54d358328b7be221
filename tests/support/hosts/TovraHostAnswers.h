/*
 * Turns three lists of method signatures into test hosts whose answers can be swapped one by one.
 * Each list is expanded twice: in a plain struct, to give one std::function member per method, and
 * in a class template, to give an override that calls that member when it is set and the base
 * class otherwise. Callers use the installed host as usual, so an answer set by a test takes
 * effect on the next call. Tests reach the members through the references that testHostAnswers()
 * returns, and resetTestHostAnswers() empties them again.
 */
#pragma once

// The answers of the hosts a test installs, each replaceable by the test: set on_<method>; an empty
// one keeps the installed host's own answer. Two fixtures implement them: the program's hosts
// (support/TovraTestHosts.h, which links the program's wiring) and the lower layers' own hosts
// (support/hosts/TovraLayerHosts.h, for the store and model tests, which do not). A test program
// links exactly one of the two; the shared helpers reach the answers through testHostAnswers().

#include "core/runtime/TovraRuntimeHost.h"
#include "core/store/TovraDatabaseStatus.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Incomplete types are enough here and for the model classes below, since the lists name them only
// through pointers.
struct TovraPreRegistrationRecord;
namespace TovraCore {
class TovraAccount;
class TovraContactMan;
class TovraUser;
} // namespace TovraCore

// Each list names a host's methods as X(return type, name, (parameters), (arguments)).
#define TOVRA_STORE_ANSWERS(X)                                                                     \
    X(bool, sessionActive, (), ())                                                                 \
    X(void, applyStoredUserSettings, (), ())                                                       \
    X(QString, secureAlias, (const QString &userName, int *status), (userName, status))            \
    X(QByteArray, encryptString, (const QString &plain, int *status), (plain, status))             \
    X(QString, decryptString, (const QByteArray &cipher, int *status), (cipher, status))           \
    X(bool, legacyDownload, (), ())                                                                \
    X(void, closeSession, (), ())                                                                  \
    X(void, databaseClosing, (), ())                                                               \
    X(QString, databaseKeyFromPassword,                                                            \
        (const QString &password, const QByteArray &blob, TovraDatabaseStatus *status),            \
        (password, blob, status))                                                                  \
    X(QByteArray, serverHash, (const QString &password), (password))                               \
    X(QByteArray, decodeServerText, (const QByteArray &blob, const QByteArray &hash),              \
        (blob, hash))                                                                              \
    X(void, preRegistrationInit, (TovraPreRegistrationRecord * *record), (record))                 \
    X(void, preRegistrationFree, (TovraPreRegistrationRecord * *record), (record))                 \
    X(bool, preRegistrationHasUserSigningKey, (const TovraPreRegistrationRecord *record),          \
        (record))                                                                                  \
    X(void, preRegistrationNewUserSigningKey, (TovraPreRegistrationRecord * *record), (record))    \
    X(QByteArray, preRegistrationUserSigningKeyHash, (TovraPreRegistrationRecord * record),        \
        (record))                                                                                  \
    X(qint64, reapClockSeconds, (), ())

// The generated method is marked override, so an entry whose parameters differ from the host's
// virtual stops the build. A virtual missing from the list still builds when Answered implements
// it, but gets no on_ member. The last field repeats the parameter names in order; swapping two of
// the same type, such as msgID and ackText in postStateAck, would compile and hand the answer the
// wrong strings.
#define TOVRA_MODEL_ANSWERS(X)                                                                     \
    X(qint64, appClockNow, (), ())                                                                 \
    X(bool, defaultLifetime, (qint32 * lifetime), (lifetime))                                      \
    X(qint32, maxMessageTTL, (), ())                                                               \
    X(qint32, maxMessageBOR, (), ())                                                               \
    X(TovraCore::TovraAccount *, account, (), ())                                                  \
    X(void, contactBackupNeeded, (), ())                                                           \
    X(void, clearContactBackupNeeded, (), ())                                                      \
    X(qint32, accountBackupVersion, (), ())                                                        \
    X(void, setLastMsgId, (qint64 sequenceNumber), (sequenceNumber))                               \
    X(void, getProfile, (const QList<TovraCore::TovraUser *> &users, bool needsBackup),            \
        (users, needsBackup))                                                                      \
    X(bool, postContactBackup, (TovraCore::TovraContactMan * manager), (manager))                  \
    X(bool, postContactRestore, (TovraCore::TovraContactMan * manager), (manager))                 \
    X(bool, postRotateKeys, (int number, bool fallback), (number, fallback))                       \
    X(bool, postStateAck, (const QString &msgID, const QString &ackText, const QString &vGroupID), \
        (msgID, ackText, vGroupID))

// Every name must also be callable on the Answered class, though it may be inherited there:
// TovraCoreRuntimeHost does not define monotonicMs, so Base::monotonicMs() resolves to the one in
// TovraRuntimeHost. Replacing monotonicMs and systemTimeSecs lets a test move time without
// waiting.
#define TOVRA_RUNTIME_ANSWERS(X)                                                                   \
    X(TovraSwitchboardApi *, createSwitchboardService, (), ())                                     \
    X(TovraMessageApi *, createMessageService, (), ())                                             \
    X(TovraTaskApi *, createTaskService, (), ())                                                   \
    X(TovraMockApi *, createMockService, (const QString &name, int port), (name, port))            \
    X(TovraShredderApi *, createShredderService, (int workerValue), (workerValue))                 \
    X(TovraFriendFinderApi *, createFriendFinderService, (), ())                                   \
    X(TovraFileTransferApi *, createFileTransferService, (), ())                                   \
    X(TovraDirSearchApi *, createDirSearchService, (), ())                                         \
    X(TovraDatabaseApi *, createDatabaseService, (), ())                                           \
    X(TovraSecureRoomApi *, createSecureRoomMgr, (), ())                                           \
    X(TovraOneToOneApi *, createOneToOneMgr, (), ())                                               \
    X(TovraKeyVerificationApi *, createKeyVerificationMgr, (), ())                                 \
    X(TovraAudioVideoControlApi *, createAudioVideoControlMgr, (), ())                             \
    X(TovraEnvironmentApi *, createEnvironmentMgr, (), ())                                         \
    X(void, setProductType, (int productType), (productType))                                      \
    X(void, setUserOverride, (const QString &userId), (userId))                                    \
    X(void, renameDatabaseForUser, (const QString &userId), (userId))                              \
    X(void, resetSessionForTestMode, (), ())                                                       \
    X(void, releaseDownloadMessages, (int eventType, QObject *object), (eventType, object))        \
    X(TovraSettingsSources *, settingsSources, (), ())                                             \
    X(qint64, monotonicMs, (), ())                                                                 \
    X(qint64, systemTimeSecs, (), ())

// Params brings its own parentheses, which keep its commas from splitting the macro arguments and
// let it follow Ret as a function type: postRotateKeys gives on_postRotateKeys, a std::function
// taking (int number, bool fallback) and returning bool. Args is unused here but has to stay,
// since the same lists also feed TOVRA_OVERRIDE_ANSWER.
#define TOVRA_DECLARE_ANSWER(Ret, name, Params, Args) std::function<Ret Params> on_##name;
// Inside a host class whose `Base` gives the answers the test did not replace.
#define TOVRA_OVERRIDE_ANSWER(Ret, name, Params, Args)                                             \
    Ret name Params override                                                                       \
    {                                                                                              \
        return on_##name ? on_##name Args : Base::name Args;                                       \
    }

struct TovraStoreAnswers
{
    // A set answer replaces the method entirely; the host's own is not run first. It therefore has
    // to fill any out parameter itself: an on_encryptString that ignores status leaves the
    // caller's int as it was.
    TOVRA_STORE_ANSWERS(TOVRA_DECLARE_ANSWER)
};

struct TovraModelAnswers
{
    TOVRA_MODEL_ANSWERS(TOVRA_DECLARE_ANSWER)
};

struct TovraRuntimeAnswers
{
    // The members are read without a lock, so set them before another thread can call the host.
    TOVRA_RUNTIME_ANSWERS(TOVRA_DECLARE_ANSWER)
};

// A host over Answered (which gives the answers the test did not replace).
template <class Answered> class TovraAnsweringStoreHost : public Answered, public TovraStoreAnswers
{
    using Base = Answered;

public:
    // For sessionActive the body becomes: return on_sessionActive ? on_sessionActive() :
    // Base::sessionActive(). The qualified call bypasses virtual dispatch; an unqualified one
    // would land in this override again and recurse without end. Void methods fit the same form,
    // because both branches are then void expressions, which C++ allows a void function to return.
    TOVRA_STORE_ANSWERS(TOVRA_OVERRIDE_ANSWER)
};

// Answered must be default constructible and assignable: the layer fixture resets a host by
// assigning a fresh one over it, which empties the on_ members while the object keeps its address.
template <class Answered> class TovraAnsweringModelHost : public Answered, public TovraModelAnswers
{
    using Base = Answered;

public:
    TOVRA_MODEL_ANSWERS(TOVRA_OVERRIDE_ANSWER)
};

template <class Answered>
class TovraAnsweringRuntimeHost : public Answered, public TovraRuntimeAnswers
{
    using Base = Answered;

public:
    TOVRA_RUNTIME_ANSWERS(TOVRA_OVERRIDE_ANSWER)
};

// The answers of the fixture this test program links; its hosts are installed on first use.
struct TovraHostAnswers
{
    // These are references into the installed hosts, not copies, so assigning to
    // testHostAnswers().store.on_sessionActive changes the live host even though the struct itself
    // is a temporary.
    TovraStoreAnswers &store;
    TovraModelAnswers &model;
    TovraRuntimeAnswers &runtime;
};
// Each fixture supplies its own definition, so linking both would define the symbol twice. Answers
// set through the result outlast the test that set them, until they are reset.
TovraHostAnswers testHostAnswers();
// Drops every replaced answer of that fixture.
void resetTestHostAnswers();
