// Self-provisioning of a company account against the loopback deployment, step by step.

#include "core/api/ApiTestSupport.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/model/TovraAccount.h"
#include "signin/TovraProvisionUserContext.h"
#include "support/LoopbackHttpServer.h"
#include "support/world/World.h"

#include <QSize>
#include <QtTest>

namespace {

const QString kEmail = QStringLiteral("founder@acme-works.com");

} // namespace

// QtTest runs the slots in the order they are declared. The deployment set up in initTestCase()
// stays for all of them, so what one test provisions is still known to the server in the next. New
// tests should therefore use an address of their own.
class tst_TovraProvisionUserContext : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void provisionsCompanyAccount();
    void refusedSteps_data();
    void refusedSteps();
    void verificationDataTravelsEncryptedAsBlob();
    void unreadableReplies_data();
    void unreadableReplies();
    void emptyStepIsNeverSent();

private:
    // The context after one run; null when it did not complete exactly once.
    std::unique_ptr<TovraProvisionUserContext> runStep(
        const QVariantMap &values, const QByteArray &verificationData = {});
    // The deployment's requests to the provisioning script, in the order in which the deployment
    // lists them. The list covers earlier tests too, so callers compare with a count taken
    // beforehand.
    QList<LoopbackHttpServer::Request> provisionRequests() const;

    tovratest::World m_fixture;
};

void tst_TovraProvisionUserContext::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({}));
    // Makes the row "address already registered" of refusedSteps() possible without provisioning
    // that address first.
    m_fixture.deployment->provisioning().reserveName(QStringLiteral("taken@acme-works.com"));
}

void tst_TovraProvisionUserContext::init()
{
    QVERIFY(m_fixture.open());
    // The environment in force decides the server keys: set them after it was made.
    const QByteArray pem = m_fixture.deployment->signIns().registrationPublicKeyPem();
    QVERIFY(setServerKeys({ QString::fromLatin1(pem) }));
}

void tst_TovraProvisionUserContext::cleanup()
{
    m_fixture.close();
}

std::unique_ptr<TovraProvisionUserContext> tst_TovraProvisionUserContext::runStep(
    const QVariantMap &values, const QByteArray &verificationData)
{
    auto context = std::make_unique<TovraProvisionUserContext>(values, verificationData);
    // On a failed run the unique_ptr destroys the context on return, so callers must test for null
    // before they read any result.
    if (!m_fixture.run(context.get()))
        return nullptr;
    return context;
}

QList<LoopbackHttpServer::Request> tst_TovraProvisionUserContext::provisionRequests() const
{
    QList<LoopbackHttpServer::Request> out;
    for (const LoopbackHttpServer::Request &request : m_fixture.deployment->requests()) {
        // Matching the end of the path keeps the filter independent of the base path in front of
        // it, such as /117/src.
        if (request.path.endsWith("/provisionUser.php"))
            out.append(request);
    }
    return out;
}

void tst_TovraProvisionUserContext::provisionsCompanyAccount()
{
    // The request this test sends first has this index in the list: with 3 earlier requests it is
    // value(3).
    const int before = provisionRequests().size();
    auto first = runStep({ { QStringLiteral("email"), kEmail } });
    QVERIFY(first);
    QVERIFY2(first->succeeded(), qPrintable(first->errorString()));
    QCOMPARE(first->nextStep, 2);
    const qint64 transaction = first->reply.value(QStringLiteral("transaction_id")).toLongLong();
    QVERIFY(transaction > 0);
    // Ties the number in the reply to the address on the server's side, not just to what the
    // client believes.
    QCOMPARE(m_fixture.deployment->provisioning().transactionUser(transaction), kEmail);

    // The address travels sealed: neither the form nor the loggable part shows it.
    const LoopbackHttpServer::Request sent = provisionRequests().value(before);
    QVERIFY(!sent.body.contains(kEmail.toUtf8()));
    QVERIFY(!first->requestParts.value(QStringLiteral("json")).contains(kEmail));
    // runStep() was given no verification data here, so the form must have no such part.
    // verificationDataTravelsEncryptedAsBlob() covers the opposite case.
    QVERIFY(!sent.partNames().contains("blob"));

    const QString code = m_fixture.deployment->provisioning().sentCode(kEmail);
    QVERIFY(!code.isEmpty());
    // From here on the transaction number alone carries the account from step to step; the address
    // is not sent again.
    auto second = runStep(
        { { QStringLiteral("transaction_id"), transaction }, { QStringLiteral("code"), code } });
    QVERIFY(second);
    QVERIFY2(second->succeeded(), qPrintable(second->errorString()));
    QCOMPARE(second->nextStep, 3);

    auto last = runStep({ { QStringLiteral("transaction_id"), transaction },
        { QStringLiteral("network_name"), QStringLiteral("Acme Works") } });
    QVERIFY(last);
    QVERIFY2(last->succeeded(), qPrintable(last->errorString()));
    // The final step names no next step.
    QCOMPARE(last->nextStep, -1);
    QCOMPARE(last->reply.value(QStringLiteral("transaction_id")).toLongLong(), transaction);
    const QString networkId = last->reply.value(QStringLiteral("network_id")).toString();
    QVERIFY(!networkId.isEmpty());
    // Compares the whole list, so this also fails if some other step had created a network in this
    // deployment.
    QCOMPARE(m_fixture.deployment->provisioning().networks(), QStringList { "Acme Works" });
}

void tst_TovraProvisionUserContext::refusedSteps_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("withWrongCode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("flag");
    // The flag column names the one boolean expected to be set on the context; the test requires
    // the other two to be false.
    QTest::newRow("free mail domain") << QStringLiteral("someone@gmail.com") << false << 29
                                      << QStringLiteral("invalidEmailDomain");
    QTest::newRow("address already registered")
        << QStringLiteral("taken@acme-works.com") << false << 6 << QStringLiteral("emailExists");
    QTest::newRow("wrong code") << QStringLiteral("second@acme-works.com") << true << 30
                                << QStringLiteral("wrongCode");
}

void tst_TovraProvisionUserContext::refusedSteps()
{
    QFETCH(QString, email);
    QFETCH(bool, withWrongCode);
    QFETCH(int, code);
    QFETCH(QString, flag);
    auto context = runStep({ { QStringLiteral("email"), email } });
    QVERIFY(context);
    // The first two rows are refused at the address itself. A wrong code can be tried only after
    // the address step has succeeded and a code has been sent.
    if (withWrongCode) {
        QVERIFY(context->succeeded());
        const qint64 transaction
            = context->reply.value(QStringLiteral("transaction_id")).toLongLong();
        QString wrong = m_fixture.deployment->provisioning().sentCode(email);
        // Guarantees a code that differs from the real one: a leading 9 becomes 1, anything else
        // becomes 9, so 4821 turns into 9821. The code must not be empty, as at(0) needs a
        // character.
        wrong[0] = wrong.at(0) == QLatin1Char('9') ? QLatin1Char('1') : QLatin1Char('9');
        // Assigning the new context destroys the first one, which is why the transaction number
        // was copied out before. The address goes along because the expected error text below is
        // built from the code and the address.
        context = runStep({ { QStringLiteral("transaction_id"), transaction },
            { QStringLiteral("code"), wrong }, { QStringLiteral("email"), email } });
        QVERIFY(context);
    }
    QVERIFY(!context->succeeded());
    QCOMPARE(context->apiStatus, code);
    QCOMPARE(context->invalidEmailDomain, flag == QLatin1String("invalidEmailDomain"));
    QCOMPARE(context->emailExists, flag == QLatin1String("emailExists"));
    QCOMPARE(context->wrongCode, flag == QLatin1String("wrongCode"));
    QCOMPARE(context->errorString(), TovraAPICodeStrings::codeText(code, email));
    // A refusal leaves the same -1 as the final step of a successful run, so nextStep alone does
    // not tell the two apart; succeeded() does.
    QCOMPARE(context->nextStep, -1);
}

void tst_TovraProvisionUserContext::verificationDataTravelsEncryptedAsBlob()
{
    // 22 bytes repeated 64 times make 1408 bytes, with the phrase searched for below in many
    // places.
    const QByteArray video = QByteArray("identity video frames ").repeated(64);
    auto context
        = runStep({ { QStringLiteral("email"), QStringLiteral("video@acme-works.com") } }, video);
    QVERIFY(context);
    QVERIFY2(context->succeeded(), qPrintable(context->errorString()));
    const QByteArray blob = m_fixture.deployment->provisioning().lastVerificationBlob();
    QVERIFY(!blob.isEmpty());
    QVERIFY(!blob.contains(QByteArray("identity video frames")));
    QVERIFY(provisionRequests().constLast().partNames().contains("blob"));
}

void tst_TovraProvisionUserContext::unreadableReplies_data()
{
    // The reply body, then two separate results: the context's own status and the code the server
    // gave. The latter stays 0 when no code could be read from the body.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("apiStatus");
    // An empty reply still completes the step, as a failure: the caller must not wait forever.
    QTest::newRow("empty") << QByteArray() << -1 << 0;
    QTest::newRow("not sealed for this step") << QByteArray(200, 'x') << -19 << 0;
    QTest::newRow("bare refusal code") << QByteArray("9") << 1 << 9;
}

void tst_TovraProvisionUserContext::unreadableReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, apiStatus);
    // A second server stands in for the deployment and presents the same certificate, so the
    // connection itself succeeds and the body alone decides the result.
    LoopbackHttpServer other(m_fixture.certificate);
    QVERIFY(other.start());
    // The path must match the base URL set below plus the script name. HTTP status 200 is sent for
    // every row, so the failure has to come from reading the body.
    other.setHandler("/117/src/provisionUser.php", [body](const LoopbackHttpServer::Request &) {
        return LoopbackHttpServer::Reply { 200, body };
    });
    setDefaultBaseUrls(other.baseUrl() + QStringLiteral("/117/src"), other.baseUrl());
    auto context = runStep({ { QStringLiteral("email"), kEmail } });
    QVERIFY(context);
    QVERIFY(!context->succeeded());
    QCOMPARE(context->status, status);
    QCOMPARE(context->apiStatus, apiStatus);
    QVERIFY(!context->errorString().isEmpty());
    QVERIFY(context->reply.isEmpty());
}

void tst_TovraProvisionUserContext::emptyStepIsNeverSent()
{
    const int before = provisionRequests().size();
    // The only value is a QSize, which QVariant cannot turn into a string. The run must still
    // complete, with an error, while the number of requests at the server stays as it was.
    auto context = runStep({ { QStringLiteral("photo"), QVariant(QSize(2, 2)) } });
    QVERIFY(context);
    QVERIFY(!context->succeeded());
    QCOMPARE(context->errorString(), QStringLiteral("Failure to create http request."));
    QCOMPARE(provisionRequests().size(), before);
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_TovraProvisionUserContext)
#include "tst_TovraProvisionUserContext.moc"
