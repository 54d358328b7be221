// The application controller's end of a single sign-on registration: once the work flow's account
// request (a new account, or this device added to one) succeeded, the device counts as new, the
// account and its network are remembered and the sign-in starts with the provider's tokens. A
// refused request is shown and signs nobody in. The sign-in itself is noted where the work flow
// hands it over, not run.

#include "app/support/TovraMainWorld.h"
#include "signin/TovraAccountDeviceContexts.h"
#include "signin/TovraOIDCWorkFlow.h"
#include "signin/TovraRegistrationContext.h"

#include <QTest>

#include <memory>

using namespace TovraMainTest;

namespace {
const QString kUser = QStringLiteral("erin@acme-works.com");
const QString kNetwork = QStringLiteral("acme-net");

// Where the work flow's sign-in with tokens goes: noted, not run (this machine has no account).
class SignInRecorder : public TovraSSOController
{
public:
    void slotLoginStart(const QString &userName, const QString &, const QString &, const QString &,
        const QString &, bool) override
    {
        users.append(userName);
    }
    void slotSSORegistrationDone(TovraRequestContext *) override { }
    bool writeDeviceSettingsFile(const QByteArray &) override { return true; }
    QStringList users;
};
} // namespace

class tst_TovraMainSsoRegistration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedRequestSignsNobodyIn();
    void acceptedRequestsSignInAsANewDevice_data();
    void acceptedRequestsSignInAsANewDevice();

private:
    // A finished account request of the work flow for kUser: "create" or "add".
    static TovraRequestContext *finished(const QString &kind, bool accepted);

    World m_world;
    SignInRecorder m_signIns;
    std::unique_ptr<tovraOIDCWorkFlow> m_flow;
};

void tst_TovraMainSsoRegistration::initTestCase()
{
    QVERIFY(m_world.setUp("tst_TovraMainSsoRegistration"));
    QVERIFY(m_world.start());
    QCOMPARE(m_world.state(), INITIALIZED);
    m_flow = std::make_unique<tovraOIDCWorkFlow>(QByteArray());
    m_flow->setController(&m_signIns);
    m_world.front->ssoFlow = m_flow.get();
    m_world.front->ssoNetwork = kNetwork;
}

void tst_TovraMainSsoRegistration::cleanupTestCase()
{
    m_world.front->ssoFlow = nullptr;
    m_world.tearDown();
    m_flow.reset();
}

TovraRequestContext *tst_TovraMainSsoRegistration::finished(const QString &kind, bool accepted)
{
    auto *registration = new TovraRegistrationContext(kUser, QStringLiteral("7"));
    TovraRequestContext *context = nullptr;
    if (kind == QLatin1String("create")) {
        auto *create = new TovraCreateAccountContext;
        create->registration = registration;
        context = create;
    } else {
        auto *add = new TovraAddDeviceContext;
        add->registration = registration;
        context = add;
    }
    registration->setParent(context);
    context->status = accepted ? 1 : 0;
    context->apiStatus = accepted ? 0 : 9;
    context->errorText = accepted ? QString() : QStringLiteral("Request refused.");
    return context;
}

void tst_TovraMainSsoRegistration::refusedRequestSignsNobodyIn()
{
    TovraSettings().setLastSuccessfulUser(QString());
    m_world.front->calls.clear();
    m_world.main->slotSSORegistrationDone(finished(QStringLiteral("create"), false));
    QCOMPARE(m_world.front->messageTexts(), QStringList { QStringLiteral("Request refused.") });
    QCOMPARE(m_world.front->count(QStringLiteral("setNewDeviceRegistration")), 0);
    QCOMPARE(TovraSettings().lastSuccessfulUser(), QString());
    QCOMPARE(m_signIns.users, QStringList());
}

void tst_TovraMainSsoRegistration::acceptedRequestsSignInAsANewDevice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("new account") << QStringLiteral("create");
    QTest::newRow("device added to an account") << QStringLiteral("add");
}

void tst_TovraMainSsoRegistration::acceptedRequestsSignInAsANewDevice()
{
    QFETCH(QString, kind);
    TovraSettings().setLastSuccessfulUser(QString());
    TovraSettings().setFirstLogin(false);
    m_world.front->calls.clear();
    m_signIns.users.clear();
    m_world.main->slotSSORegistrationDone(finished(kind, true));
    QCOMPARE(
        m_world.front->last(QStringLiteral("setNewDeviceRegistration")), QVariantList { true });
    QCOMPARE(TovraSettings().lastSuccessfulUser(), kUser);
    QVERIFY(TovraSettings().firstLogin());
    QCOMPARE(m_world.front->messageTexts(), QStringList());
    // The account just registered signs in with the work flow's tokens, once.
    QCOMPARE(m_signIns.users, QStringList { kUser });
}

QTEST_MAIN(tst_TovraMainSsoRegistration)
#include "tst_TovraMainSsoRegistration.moc"
