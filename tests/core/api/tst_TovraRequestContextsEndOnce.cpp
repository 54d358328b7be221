/*
 * Takes each request context class from a table of factories through two tests: one for contexts
 * that delete themselves, one for contexts an owner keeps. A scan of the source headers checks the
 * table, so a new request class has to be entered there or in the list of classes not made alone.
 * No service or worker takes part: the tests end runs by calling finish() and abort() directly.
 * They also deliver posted events by hand, which fixes the order of ending, completion and
 * deletion.
 */
#include "app/wiring/TovraBackupValidation.h"
#include "core/api/TovraAccountContexts.h"
#include "core/api/TovraChangePasswordContext.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraDatabaseLoadContext.h"
#include "core/api/TovraDirectorySearchContext.h"
#include "core/api/TovraMsgCheckContext.h"
#include "core/api/TovraMsgDownloadContext.h"
#include "core/api/TovraNetworkContexts.h"
#include "core/api/TovraRequestContext.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraSocketRequestContext.h"
#include "core/api/TovraSyncMsgStateContext.h"
#include "core/api/TovraUserProfileContexts.h"
#include "core/api/TovraUserValidation.h"
#include "core/api/TovraVerifyContexts.h"
#include "signin/TovraAccountDeviceContexts.h"
#include "signin/TovraLoginContext.h"
#include "signin/TovraMigrate117Context.h"
#include "signin/TovraNewDeviceContext.h"
#include "signin/TovraOIDCContexts.h"
#include "signin/TovraProvisionUserContext.h"
#include "signin/TovraRegisterUserContext.h"
#include "signin/TovraRegistrationCtx.h"

#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Factory = std::function<TovraRequestContext *()>;

// Every concrete request context of the program, made with inputs that need no session: the
// table is about how a run ends, which belongs to the base, not about what a request sends.
const QMap<QString, Factory> &factories()
{
    // Each key has to be the exact class name, because endsOnce() compares it with the name in the
    // meta-object. A factory returns a new object at each call, and the test that calls it has to
    // see to its deletion. To add a class, choose constructor arguments that work without a
    // session, such as null pointers and empty lists.
    static const QMap<QString, Factory> table {
        { "TovraAccountInfoGetContext", [] { return new TovraAccountInfoGetContext; } },
        { "TovraDeviceSuspendContext", [] { return new TovraDeviceSuspendContext(nullptr); } },
        { "TovraTerminateAccountContext",
            [] { return new TovraTerminateAccountContext(QStringLiteral("pw"), {}); } },
        { "TovraConfirmTwoFactor",
            [] { return new TovraConfirmTwoFactor(QStringLiteral("123456"), false); } },
        { "TovraLinkExternalIDContext",
            [] { return new TovraLinkExternalIDContext(1, QStringLiteral("+15550100"), false); } },
        { "TovraVerifyExternalIDContext",
            [] {
                return new TovraVerifyExternalIDContext(
                    1, QStringLiteral("+15550100"), QStringLiteral("1234"));
            } },
        { "TovraChangePasswordContext",
            [] {
                return new TovraChangePasswordContext(
                    QStringLiteral("old"), QStringLiteral("new"), {}, {});
            } },
        { "TovraContactValidateContext",
            [] { return new TovraContactValidateContext(QStringLiteral("a@example.org"), true); } },
        { "TovraContactBackupContext", [] { return new TovraContactBackupContext; } },
        { "TovraContactRestoreContext", [] { return new TovraContactRestoreContext; } },
        { "TovraContactCreateContext",
            [] { return new TovraContactCreateContext(QStringLiteral("bob")); } },
        { "TovraContactManagementContext", [] { return new TovraContactManagementContext; } },
        { "TovraDatabaseLoadContext", [] { return new TovraDatabaseLoadContext; } },
        { "TovraDirectorySearchContext",
            [] { return new TovraDirectorySearchContext(QStringLiteral("bob"), 0); } },
        { "TovraMsgCheckContext", [] { return new TovraMsgCheckContext(0); } },
        { "TovraMsgDownloadContext",
            [] { return new TovraMsgDownloadContext(nullptr, nullptr, 0); } },
        { "TovraNetworkInfoGetContext", [] { return new TovraNetworkInfoGetContext; } },
        { "TovraNetworkInvitesGetContext", [] { return new TovraNetworkInvitesGetContext; } },
        { "TovraNetworkJoinContext",
            [] { return new TovraNetworkJoinContext(QStringLiteral("net"), {}); } },
        { "TovraNetworkRefuseContext",
            [] { return new TovraNetworkRefuseContext({ QStringLiteral("net") }); } },
        { "TovraInviteUsersContext", [] { return new TovraInviteUsersContext({}, {}); } },
        { "TovraSendContext",
            [] { return new TovraSendContext(nullptr, QList<TovraCore::TovraUser *>()); } },
        { "TovraSyncMsgStateContext",
            [] {
                return new TovraSyncMsgStateContext(
                    QStringLiteral("m1"), QStringLiteral("{}"), QStringLiteral("g1"));
            } },
        { "TovraUserProfileGetContext",
            [] { return new TovraUserProfileGetContext(nullptr, nullptr); } },
        { "TovraUserProfileSetContext",
            [] { return new TovraUserProfileSetContext(QImage(), 0); } },
        { "TovraUserValidateUpdate",
            [] { return new TovraUserValidateUpdate({}, false, false, false, 0); } },
        { "TovraBackupValidation", [] { return new TovraBackupValidation({}); } },
        { "TovraUserValidateSearch",
            [] { return new TovraUserValidateSearch(0, QStringLiteral("bob"), 0); } },
        { "TovraVerificationDataGetContext",
            [] { return new TovraVerificationDataGetContext(QStringLiteral("bob"), {}, false); } },
        { "TovraVerificationDataSetContext",
            [] { return new TovraVerificationDataSetContext(QByteArray("video")); } },
        { "TovraNotNowVerificationContext",
            [] { return new TovraNotNowVerificationContext(nullptr); } },
        { "TovraConvoBackupContext", [] { return new TovraConvoBackupContext; } },
        { "TovraConvoRestoreContext", [] { return new TovraConvoRestoreContext; } },
        { "TovraRotateKeyContext", [] { return new TovraRotateKeyContext(1, false); } },
        { "TovraGetQRCode", [] { return new TovraGetQRCode; } },
        { "TovraInitCallContext", [] { return new TovraInitCallContext(nullptr, {}); } },
        // Sign-in and registration.
        { "TovraAddDeviceContext", [] { return new TovraAddDeviceContext; } },
        { "TovraCreateAccountContext", [] { return new TovraCreateAccountContext; } },
        { "TovraResetAccountContext", [] { return new TovraResetAccountContext; } },
        { "TovraPushNewDeviceContext", [] { return new TovraPushNewDeviceContext; } },
        { "TovraLoginContext",
            [] {
                return new TovraLoginContext(
                    QStringLiteral("bob"), QStringLiteral("pw"), QString(), 117);
            } },
        { "TovraMigrate117Context",
            [] { return new TovraMigrate117Context(QStringLiteral("pw"), 117); } },
        { "TovraRequestNewDeviceContext",
            [] {
                // The tests never post this context to a service, so the address serves only as
                // constructor input.
                return new TovraRequestNewDeviceContext(QStringLiteral("https://127.0.0.1:1"),
                    QStringLiteral("bob"), 1, QStringLiteral("1"), nullptr);
            } },
        { "TovraOIDCDiscoveryContext",
            [] { return new TovraOIDCDiscoveryContext(QStringLiteral("https://127.0.0.1:1")); } },
        { "TovraOIDCGetInfoContext",
            [] { return new TovraOIDCGetInfoContext(QStringLiteral("net")); } },
        { "TovraOIDCProvisionUserContext",
            [] {
                return new TovraOIDCProvisionUserContext(
                    QStringLiteral("access"), QStringLiteral("refresh"), QStringLiteral("net"));
            } },
        { "TovraProvisionUserContext", [] { return new TovraProvisionUserContext({}, {}); } },
        { "TovraRegisterUserContext",
            [] {
                const TovraRegistrationCredentials credentials(
                    QStringLiteral("bob"), QStringLiteral("UNUSED"), QString());
                return new TovraRegisterUserContext(QStringLiteral("bob"), QStringLiteral("pw"),
                    QString(), QStringLiteral("sid"), QStringLiteral("device"), false, true, false,
                    false, credentials, nullptr, true, 0, false);
            } },
    };
    return table;
}

// Request-context classes the program never makes itself: only their subclasses run.
const QMap<QString, QString> &notMade()
{
    // Only the keys are tested; the texts tell the reader why a class has no factory. A class
    // listed here must not be in factories() too.
    static const QMap<QString, QString> reasons {
        { "TovraUserValidationBase", "abstract: the update and the search are made" },
        { "TovraSocketRequestContext", "abstract: the new-device request is made" },
        { "TovraAccountDeviceRequest", "abstract: add, create and reset are made" },
        { "TovraOIDCServerRequest", "abstract: get-info and provision are made" },
        { "TovraRegisterCheckGetSaltContext",
            "a step of TovraRegisterUserContext, not made alone" },
        { "TovraRegisterCheckContext", "a step of TovraRegisterUserContext, not made alone" },
    };
    return reasons;
}

// finish() is the base's own: the worker and the concrete classes reach it. The test reaches it the
// same way a subclass would, to end a run as a reply would.
struct RunEnder : TovraRequestContext
{
    // Naming finish() through RunEnder is what grants access to it. Since the base declares it,
    // the result is a pointer to a member of TovraRequestContext and can be applied to a context
    // of whatever subclass. No RunEnder object is ever made.
    static void finishRun(TovraRequestContext *context) { (context->*(&RunEnder::finish))(); }
};

} // namespace

// However often and however late a run is ended, its receivers hear of it once and an
// auto-deleted context goes once.
class tst_TovraRequestContextsEndOnce : public QObject
{
    Q_OBJECT
private slots:
    // Lets QSignalSpy store the result argument of requestFinished, which endsOnce() reads back as
    // a value. initTestCase() runs before the other tests, so the type is known in time.
    void initTestCase() { qRegisterMetaType<TovraRequestResult>("TovraRequestResult"); }
    void tableNamesEveryRequestContext();
    void endsOnce_data();
    void endsOnce();
    void handedOverOnce_data();
    void handedOverOnce();
};

// Collects pairs of class and base from the headers, follows each class up to TovraRequestContext,
// and then compares the names found with the two tables.
void tst_TovraRequestContextsEndOnce::tableNamesEveryRequestContext()
{
    // Classes deriving from the base, read from the sources: a new one joins the table.
    const QRegularExpression derived(
        QStringLiteral(R"(^class\s+(\w+)(?:\s+final)?\s*:\s*public\s+(\w+))"),
        QRegularExpression::MultilineOption);
    // Maps a class to the first public base it names: "class A final : public B" gives A -> B. The
    // pattern matches only at the start of a line and captures one base, so a request class has to
    // be declared that way, with its request base first, to be found.
    QMap<QString, QString> parentOf;
    // Only headers below these directories are read; request classes put in a new top-level
    // directory need it added here.
    for (const char *dir : { "app", "calls", "core", "signin", "transfer", "ui" }) {
        QDirIterator it(QStringLiteral(TOVRA_SOURCE_DIR "/") + QLatin1String(dir),
            { QStringLiteral("*.h") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            auto match = derived.globalMatch(QString::fromUtf8(file.readAll()));
            while (match.hasNext()) {
                const auto m = match.next();
                parentOf.insert(m.captured(1), m.captured(2));
            }
        }
    }
    QStringList found;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        QString ancestor = it.value();
        // Climbs one base at a time. For C deriving from B, and B from TovraRequestContext,
        // ancestor starts as B and reaches the base after one step. A base that is not in the map
        // gives an empty name, which leads nowhere, and the limit of 8 steps ends the loop in that
        // case.
        for (int depth = 0; depth < 8 && ancestor != QLatin1String("TovraRequestContext"); ++depth)
            ancestor = parentOf.value(ancestor);
        if (ancestor == QLatin1String("TovraRequestContext"))
            found << it.key();
    }
    // Guards against a scan that found little or nothing, for example in a wrong source directory:
    // the next loop would then pass without checking a name. On failure the message lists what was
    // found.
    QVERIFY2(found.size() > 40, qPrintable(found.join(QLatin1Char(' '))));
    for (const QString &name : qAsConst(found)) {
        // Comparing the two answers with != is an exclusive or: the name has to be in exactly one
        // of the tables.
        QVERIFY2(factories().contains(name) != notMade().contains(name),
            qPrintable(name + QStringLiteral(": in neither list (or in both)")));
    }
    // The opposite direction: catches an entry whose class was renamed or removed.
    for (const QString &name : factories().keys())
        QVERIFY2(found.contains(name), qPrintable(name + QStringLiteral(": no such class")));
}

void tst_TovraRequestContextsEndOnce::endsOnce_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("late"); // what reaches the run after it ended
    // Gives three rows for each class. The first ending is the same in all three; only the call
    // that follows it differs.
    for (const QString &name : factories().keys()) {
        for (const char *late : { "complete", "abort", "time-out" })
            QTest::addRow("%s, %s after complete", qPrintable(name), late) << name << late;
    }
}

void tst_TovraRequestContextsEndOnce::endsOnce()
{
    QFETCH(QString, className);
    QFETCH(QString, late);

    TovraRequestContext *context = factories().value(className)();
    QVERIFY(context);
    // Catches an entry filed under the wrong name, and also a class without Q_OBJECT, which would
    // report the name of its parent.
    QCOMPARE(QString::fromLatin1(context->metaObject()->className()), className);
    // Set by hand because the context is not posted to a service here; it makes the end of the run
    // release the context.
    context->autoDelete = true;
    QSignalSpy finished(context, &TovraRequestContext::requestFinished);
    QSignalSpy destroyed(context, &QObject::destroyed);
    // The creator's signal, where the class has one (a profile request reports to its job); a
    // subclass reports through its parent's.
    std::unique_ptr<QSignalSpy> completed;
    // The signal's parameter is a pointer to the class that declares it, so the loop tries the
    // object's own class name first and then each parent's. For X derived from Y it looks for
    // signalRequestCompleted(X*), then signalRequestCompleted(Y*). The lookup uses the object's
    // own meta-object, which includes inherited signals, and needs the signature in normalized
    // form.
    int index = -1;
    for (const QMetaObject *meta = context->metaObject(); meta && index < 0;
         meta = meta->superClass()) {
        index = context->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(qPrintable(
            QStringLiteral("signalRequestCompleted(%1*)").arg(QLatin1String(meta->className())))));
    }
    // Only one class may lack the signal. Another class without it fails here and does not go
    // through with its completion unchecked.
    if (index >= 0)
        completed = std::make_unique<QSignalSpy>(context, context->metaObject()->method(index));
    else
        QCOMPARE(className, QStringLiteral("TovraUserProfileGetContext"));

    // The outcome has to be in place before the run ends, because requestFinished carries it to
    // the receivers. The checks below expect 7 and "answered" both in the signal and in the
    // context.
    context->status = 1;
    context->apiStatus = 7;
    context->errorText = QStringLiteral("answered");
    RunEnder::finishRun(context);
    // The run has ended, but the deletion is only posted. That is why the late call and the checks
    // below can still use the context.
    QVERIFY(context->isFinished());
    if (late == QLatin1String("complete"))
        RunEnder::finishRun(context);
    else if (late == QLatin1String("abort"))
        context->abort(QStringLiteral("Task Service not logged in."));
    else // what the worker does with a reply that timed out
        context->abort(QStringLiteral("Server Timeout Encountered."));

    // The receivers were told the first ending, and the context still says it.
    QCOMPARE(finished.count(), 1);
    // The second argument of the signal is the result; the first is the context itself.
    const auto result = finished.first().at(1).value<TovraRequestResult>();
    QCOMPARE(result.apiStatus, 7);
    QCOMPARE(result.errorText, QStringLiteral("answered"));
    QCOMPARE(context->apiStatus, 7);
    QCOMPARE(context->errorText, QStringLiteral("answered"));
    if (completed)
        QCOMPARE(completed->count(), 1);

    // Delivers the posted deletion. The event type has to be named, since a plain processEvents()
    // at the level where the deletion was requested would leave it waiting. After this the context
    // is gone, and only the spy may be read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(destroyed.count(), 1);
}

void tst_TovraRequestContextsEndOnce::handedOverOnce_data()
{
    // In the first two orders the base deletes the context, first at the end of the run, then at
    // the owner's going. In the third the owner's own handler does it.
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("order");
    for (const QString &name : factories().keys()) {
        for (const char *order : { "owner gone before the end", "owner gone before its completion",
                 "completion taken, then owner gone" })
            QTest::addRow("%s, %s", qPrintable(name), order) << name << order;
    }
}

// A context its owner keeps (no auto-delete) and an owner destroyed before it took the completion
// back: whichever comes last, the end of the run or the owner's going, deletes the context, once;
// a completion the owner took leaves the deletion to the owner.
void tst_TovraRequestContextsEndOnce::handedOverOnce()
{
    QFETCH(QString, className);
    QFETCH(QString, order);

    TovraRequestContext *context = factories().value(className)();
    QVERIFY(context);
    QSignalSpy destroyed(context, &QObject::destroyed);
    auto owner = std::make_unique<QObject>();
    int taken = 0;
    // Ties the context to its owner: if the owner is destroyed without having taken the
    // completion, the context counts as released and deletes itself once its run has ended.
    context->handOverWhenDestroyed(owner.get());
    // The connection is queued so that ending the run only posts the completion to the owner. This
    // leaves a gap between the end and its delivery, in which the second order destroys the owner;
    // a direct connection would run the handler inside finishRun().
    connect(
        context, &TovraRequestContext::requestFinished, owner.get(),
        [&taken](TovraRequestContext *done) {
            // Takes the context back before the owner goes. Without this call, destroying the
            // owner later would hand over a context the handler has already asked to delete.
            done->keepOwnership();
            ++taken;
            done->deleteLater();
        },
        Qt::QueuedConnection);

    if (order == QLatin1String("owner gone before the end")) {
        owner.reset();
        // The release is marked as soon as the owner is destroyed, with no event needed.
        QVERIFY(context->isReleased());
        // Would carry out a deletion posted too early, while the run is still open; the count of 0
        // shows there was none.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(destroyed.count(), 0); // still running
        RunEnder::finishRun(context);
    } else {
        RunEnder::finishRun(context);
        // Delivers only the queued calls to this owner. The handler runs and taken becomes 1, but
        // the deletion it requests stays posted, so the context can still be used below.
        if (order == QLatin1String("completion taken, then owner gone"))
            QCoreApplication::sendPostedEvents(owner.get(), QEvent::MetaCall);
        owner.reset(); // drops a completion not yet delivered
    }
    // Late ends of the same run change nothing.
    RunEnder::finishRun(context);
    // The context still exists for this call: its deletion has been posted by now, but not yet
    // delivered.
    context->abort(QStringLiteral("Task Service not logged in."));

    // From here on only the spy and the counter may be used. In each order the context has to be
    // gone after this one delivery, and the handler has run only where the owner lived to take the
    // completion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(destroyed.count(), 1);
    QCOMPARE(taken, order == QLatin1String("completion taken, then owner gone") ? 1 : 0);
}

QTEST_GUILESS_MAIN(tst_TovraRequestContextsEndOnce)
#include "tst_TovraRequestContextsEndOnce.moc"
