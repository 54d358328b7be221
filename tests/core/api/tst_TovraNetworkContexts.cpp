// The network-membership requests against the loopback deployment: network info stored on the
// account, invitations, join, refuse and user invitations with their requests on the wire and
// their failure texts; the network picture's data text and the call-initiation reply reader.

#include "ApiTestSupport.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraNetworkContexts.h"
#include "core/api/TovraSessionInitCall.h"
#include "core/api/TovraStatusStrings.h"
#include "support/world/World.h"

#include <QBuffer>
#include <QJsonArray>
#include <QtTest>

using tovratest::NetworkRecord;
using tovratest::TovraLoopbackDeployment;

namespace {

// The prefix is put in front of the Base64 text unchanged and is not checked against the format. A
// row can therefore pair any media type with any encoding, or leave out the comma, while the bytes
// stay a real picture.
QString dataText(const char *prefix, const char *format, const QColor &colour)
{
    // The size checks compare against these 4 by 3 pixels. Unequal sides would also show up a
    // swapped width and height.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return QLatin1String(prefix) + QString::fromLatin1(bytes.toBase64());
}

// The prefix is 22 characters long including the comma; the bare Base64 row cuts off exactly that
// many, so changing the prefix here means changing that row too.
QString pngText()
{
    return dataText("data:image/png;base64,", "PNG", Qt::red);
}

// A missing field or one that is not an array gives an empty list, and an item that is not text
// becomes an empty string, so a malformed request shows up as a failed comparison, not a crash.
QStringList stringsOf(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &item : value.toArray())
        out << item.toString();
    return out;
}

} // namespace

// One signed-in user, alice, serves the whole class, and the networks registered at the start stay
// on the deployment. What a test changes there for her network or her device must be put back in
// init(), or it leaks into the next test or data row.
class tst_TovraNetworkContexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void networkInfoIsStoredOnTheAccount_data();
    void networkInfoIsStoredOnTheAccount();
    void unreadableNetworkInfoChangesNothing();
    void noNetworkForgetsTheOneLeft();
    void invitationsJoinAndRefuse();
    void invitationWithPhoneNumbersOnly();
    void failuresCarryTheCoreStatusText();
    void emptyRequestTextIsNotPosted_data();
    void emptyRequestTextIsNotPosted();
    void networkPictureFromDataText_data();
    void networkPictureFromDataText();
    void initCallReply_data();
    void initCallReply();

private:
    int count(const QByteArray &path) const;
    // Gives the opened body of the newest request whose path ends in the given text.
    QJsonObject lastRequest(const QByteArray &path);
    TovraLoopbackDeployment &deployment() { return *m_fixture.deployment; }
    // This is the live account object that a finished request has written to. The tests build a
    // second TovraAccount from its id when they want to see what was saved.
    TovraCore::TovraAccount *account() const { return m_fixture.session->account(); }

    // Set up once in initTestCase(), then opened and closed around each test and data row.
    tovratest::World m_fixture;
};

void tst_TovraNetworkContexts::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({}));
    auto &security = deployment().accountSecurity();
    // The fields are id, name, version, picture text and administrators. Alice is never invited to
    // net-1, and the failure test depends on that.
    security.addNetwork({ QStringLiteral("net-1"), QStringLiteral("Acme"), 7, pngText(),
        { QStringLiteral("boss@acme.example"), QStringLiteral("it@acme.example") } });
    security.addNetwork({ QStringLiteral("net-2"), QStringLiteral("Beta"), 2,
        dataText("data:image/jpg;base64,", "JPG", Qt::blue),
        { QStringLiteral("b@beta.example") } });
    // With neither picture nor administrators, this one shows that an invitation lacking both is
    // still listed, with a null image and an empty list.
    security.addNetwork({ QStringLiteral("net-3"), QStringLiteral("Gamma"), 1, QString(), {} });
}

void tst_TovraNetworkContexts::init()
{
    QVERIFY(m_fixture.open());
    auto &security = deployment().accountSecurity();
    // Lifts the suspension that two of the tests put on alice's device. Without this, later
    // requests would end with -19 whatever they were testing.
    security.setDeviceDetails(m_fixture.alice.appId, {});
    // The id "0" stands for belonging to no network. The rejected join later relies on it to show
    // that membership did not move.
    security.setNetworkOf(QStringLiteral("alice"), QStringLiteral("0"));
}

void tst_TovraNetworkContexts::cleanup()
{
    m_fixture.close();
}

int tst_TovraNetworkContexts::count(const QByteArray &path) const
{
    int n = 0;
    for (const auto &request : m_fixture.deployment->requests())
        n += request.path.endsWith(path) ? 1 : 0;
    return n;
}

// Searches from the end because data rows and tests post to the same path repeatedly. If no
// request matches or it cannot be opened, the result is an empty object. A check for an empty list
// would pass on that, so pair such a check with one on a field that must have a value.
QJsonObject tst_TovraNetworkContexts::lastRequest(const QByteArray &path)
{
    const auto requests = deployment().requests();
    for (int i = requests.size() - 1; i >= 0; --i) {
        if (!requests.at(i).path.endsWith(path))
            continue;
        TovraLoopbackDeployment::SessionRequest opened;
        return deployment().openSessionRequest(requests.at(i), &opened) ? opened.body
                                                                        : QJsonObject();
    }
    return {};
}

// The server always reports net-x; accountNetwork is the id the local account holds before the
// request. imageStored says whether the picture should end up on the account, which depends on
// both that id and the picture text.
void tst_TovraNetworkContexts::networkInfoIsStoredOnTheAccount_data()
{
    QTest::addColumn<QString>("accountNetwork");
    QTest::addColumn<QString>("imageText");
    QTest::addColumn<QStringList>("admins");
    QTest::addColumn<bool>("imageStored");
    const QStringList admins { QStringLiteral("boss@acme.example"),
        QStringLiteral("x@acme.example") };
    QTest::newRow("member, PNG picture") << "net-1" << pngText() << admins << true;
    QTest::newRow("member, JPG picture")
        << "net-1" << dataText("data:image/jpg;base64,", "JPG", Qt::green) << admins << true;
    // The media type is not one the reader accepts, so the info arrives with a null image and the
    // account gets no picture, while name, administrator and version are still updated.
    QTest::newRow("member, GIF text")
        << "net-1" << QStringLiteral("data:image/gif;base64,R0lGODlhAQABAAAAACw=") << admins
        << false;
    // The picture is readable and does reach context.info, but an account whose own id is "0" does
    // not take it over. The name, first administrator and version are stored all the same.
    QTest::newRow("outside a network") << "0" << pngText() << admins << false;
    // An empty list must blank the old administrator address, not leave it standing.
    QTest::newRow("no administrators") << "net-1" << pngText() << QStringList() << true;
}

void tst_TovraNetworkContexts::networkInfoIsStoredOnTheAccount()
{
    QFETCH(QString, accountNetwork);
    QFETCH(QString, imageText);
    QFETCH(QStringList, admins);
    QFETCH(bool, imageStored);
    auto &security = deployment().accountSecurity();
    // Runs again for every row under the same id, so the row's picture and administrators have to
    // replace those of the row before.
    security.addNetwork(
        { QStringLiteral("net-x"), QStringLiteral("Acme Labs"), 9, imageText, admins });
    security.setNetworkOf(QStringLiteral("alice"), QStringLiteral("net-x"));
    // Old values go in first so that each later check proves an overwrite: version 1 has to become
    // 9, and "Old name" has to become "Acme Labs".
    account()->networkId = accountNetwork;
    account()->networkName = QStringLiteral("Old name");
    account()->networkAdminEmail = QStringLiteral("old@acme.example");
    // Cleared so that a picture found afterwards can only have come from this request.
    account()->networkImage.reset();
    account()->networkVersion = 1;

    TovraNetworkInfoGetContext context;
    // A true result from run() means only that the request came to its end. Refused requests
    // return true as well, so success has to be checked separately.
    QVERIFY(m_fixture.run(&context));
    QVERIFY(context.succeeded());
    QVERIFY(context.errorText.isEmpty());
    QCOMPARE(lastRequest("/getNetworkInfo.php").value(QStringLiteral("op")).toString(),
        QStringLiteral("getNetworkInfo"));
    QVERIFY(context.info);
    QCOMPARE(context.info->id, QStringLiteral("net-x"));
    QCOMPARE(context.info->admins, admins);
    QCOMPARE(context.info->version, 9);
    // Here only the text decides: the image is null just for the GIF row, and the row outside a
    // network still has one. The account check further down is the one that also depends on
    // membership.
    QCOMPARE(context.info->image.isNull(), imageText.startsWith(QLatin1String("data:image/gif")));

    QCOMPARE(account()->networkName, QStringLiteral("Acme Labs"));
    // The account has room for one address and takes the first; context.info keeps the whole list.
    QCOMPARE(account()->networkAdminEmail, admins.isEmpty() ? QString() : admins.first());
    QCOMPARE(account()->networkVersion, 9);
    // The pointer is tested before the image is read, and a null image counts as not stored.
    QCOMPARE(account()->networkImage && !account()->networkImage->isNull(), imageStored);
    if (imageStored)
        QCOMPARE(account()->networkImage->size(), QSize(4, 3));

    // Saved: a fresh read of the row has it.
    const TovraCore::TovraAccount stored(account()->id);
    QCOMPARE(stored.networkName, QStringLiteral("Acme Labs"));
    QCOMPARE(stored.networkVersion, 9);
}

// A failed request and a reply without a network both leave context.info empty, but they must act
// differently on the account. This failure, status -19, leaves the stored name alone, whereas the
// successful reply in the next test clears it.
void tst_TovraNetworkContexts::unreadableNetworkInfoChangesNothing()
{
    // The server no longer serves a suspended device: its bare refusal opens under no key.
    deployment().accountSecurity().setDeviceDetails(
        m_fixture.alice.appId, { QString(), QString(), 0, true });
    account()->networkName = QStringLiteral("Kept");
    TovraNetworkInfoGetContext context;
    QVERIFY(m_fixture.run(&context));
    QVERIFY(!context.succeeded());
    QCOMPARE(context.status, -19);
    QCOMPARE(context.errorText, TovraStatusStrings::statusText(-19));
    QVERIFY(!context.info);
    QCOMPARE(account()->networkName, QStringLiteral("Kept"));
}

// After leaving a company network the server names none: the left network's name, administrator
// and picture must not stay on the account (the window shows them).
void tst_TovraNetworkContexts::noNetworkForgetsTheOneLeft()
{
    deployment().accountSecurity().setNetworkOf(QStringLiteral("alice"), QStringLiteral("0"));
    account()->networkId = QStringLiteral("0");
    account()->networkName = QStringLiteral("Acme Labs");
    account()->networkAdminEmail = QStringLiteral("boss@acme.example");
    // The pixels are left unset because only the presence of a picture matters here.
    account()->networkImage = std::make_unique<QImage>(4, 3, QImage::Format_ARGB32);
    account()->networkVersion = 9;

    TovraNetworkInfoGetContext context;
    QVERIFY(m_fixture.run(&context));
    QVERIFY(context.succeeded());
    // Having no network is a valid answer: the request succeeds and simply carries no info.
    QVERIFY(!context.info);
    QCOMPARE(account()->networkName, QString());
    QCOMPARE(account()->networkAdminEmail, QString());
    QVERIFY(!account()->networkImage);
    // The version is the one value not cleared; it stays at 9.
    QCOMPARE(account()->networkVersion, 9);
    const TovraCore::TovraAccount stored(account()->id);
    QCOMPARE(stored.networkName, QString());
    QCOMPARE(stored.networkAdminEmail, QString());
}

// Follows two invitations until none is left. Joining uses up net-2, refusing removes net-3, and
// the last query must come back empty. The steps depend on each other, so their order matters.
void tst_TovraNetworkContexts::invitationsJoinAndRefuse()
{
    auto &security = deployment().accountSecurity();
    security.invite(QStringLiteral("alice"), QStringLiteral("net-2"));
    security.invite(QStringLiteral("alice"), QStringLiteral("net-3"));

    TovraNetworkInvitesGetContext invites;
    QVERIFY(m_fixture.run(&invites));
    QVERIFY(invites.succeeded());
    QCOMPARE(invites.invites.size(), 2);
    // Refers into the list held by the invites context, which has to stay alive and unchanged
    // while beta is used.
    const TovraNetworkInfo &beta = invites.invites.at(0);
    QCOMPARE(beta.id, QStringLiteral("net-2"));
    QCOMPARE(beta.name, QStringLiteral("Beta"));
    QCOMPARE(beta.version, 2);
    QCOMPARE(beta.admins, QStringList { QStringLiteral("b@beta.example") });
    // Beta's picture is a JPG sent under the image/jpg prefix, so this also covers decoding inside
    // an invitation.
    QCOMPARE(beta.image.size(), QSize(4, 3));
    QCOMPARE(invites.invites.at(1).id, QStringLiteral("net-3"));
    QVERIFY(invites.invites.at(1).image.isNull());
    QVERIFY(invites.invites.at(1).admins.isEmpty());

    // As the controller joins: the id and an empty list.
    TovraNetworkJoinContext join(QStringLiteral("net-2"), {});
    QVERIFY(m_fixture.run(&join));
    QVERIFY(join.succeeded());
    QJsonObject request = lastRequest("/joinNetwork.php");
    QCOMPARE(request.value(QStringLiteral("network_id")).toString(), QStringLiteral("net-2"));
    // This holds for an empty array and for a missing field alike, since toArray() gives an empty
    // array for both. The network_id check before it proves that a request was really opened.
    QCOMPARE(request.value(QStringLiteral("ids")).toArray(), QJsonArray());
    QCOMPARE(security.networkOf(QStringLiteral("alice")), QStringLiteral("net-2"));

    // Refusing takes a list of network ids, while joining takes one id plus a list.
    TovraNetworkRefuseContext refuse({ QStringLiteral("net-3") });
    QVERIFY(m_fixture.run(&refuse));
    QVERIFY(refuse.succeeded());
    QCOMPARE(stringsOf(lastRequest("/refuseNetwork.php").value(QStringLiteral("ids"))),
        QStringList { QStringLiteral("net-3") });
    QVERIFY(security.invitesOf(QStringLiteral("alice")).isEmpty());

    // An empty invitation list is a success, not an error.
    TovraNetworkInvitesGetContext none;
    QVERIFY(m_fixture.run(&none));
    QVERIFY(none.succeeded());
    QVERIFY(none.invites.isEmpty());
}

// The empty entry between the two numbers must be dropped before sending, with the order of the
// others kept: three entries go in and two arrive. The address list is empty, which is allowed as
// long as a number remains.
void tst_TovraNetworkContexts::invitationWithPhoneNumbersOnly()
{
    // The check below compares with this list plus the two new numbers, so it does not need the
    // record to start out empty.
    const QStringList before = deployment().accountSecurity().invitedBy(QStringLiteral("alice"));
    TovraInviteUsersContext context(
        { QStringLiteral("+15550142"), QString(), QStringLiteral("+15550143") }, {});
    QVERIFY(m_fixture.run(&context));
    QVERIFY(context.succeeded());
    const QJsonObject request = lastRequest("/inviteUsers.php");
    // The extra parentheses keep the comma inside the braces from being read as a separator of
    // macro arguments.
    QCOMPARE(stringsOf(request.value(QStringLiteral("phones"))),
        (QStringList { QStringLiteral("+15550142"), QStringLiteral("+15550143") }));
    QCOMPARE(request.value(QStringLiteral("emails")).toArray(), QJsonArray());
    QCOMPARE(deployment().accountSecurity().invitedBy(QStringLiteral("alice")),
        (before + QStringList { QStringLiteral("+15550142"), QStringLiteral("+15550143") }));
}

// Covers two kinds of failure. A refusal the client can open gives -1, and a reply it cannot open
// gives -19. In both cases the text on the context must be the one the status table holds for that
// number.
void tst_TovraNetworkContexts::failuresCarryTheCoreStatusText()
{
    TovraNetworkJoinContext join(QStringLiteral("net-1"), {}); // never invited
    QVERIFY(m_fixture.run(&join));
    QCOMPARE(join.status, -1);
    QCOMPARE(join.errorText, TovraStatusStrings::statusText(-1));
    QCOMPARE(
        deployment().accountSecurity().networkOf(QStringLiteral("alice")), QStringLiteral("0"));

    TovraNetworkRefuseContext refuse({ QStringLiteral("net-1") });
    QVERIFY(m_fixture.run(&refuse));
    QCOMPARE(refuse.status, -1);
    QCOMPARE(refuse.errorText, TovraStatusStrings::statusText(-1));

    // Has to come after the join and refuse checks: once the device is suspended its replies no
    // longer open, and those two would report -19 instead of -1.
    deployment().accountSecurity().setDeviceDetails(
        m_fixture.alice.appId, { QString(), QString(), 0, true });
    TovraInviteUsersContext invite({}, { QStringLiteral("c@example.org") });
    QVERIFY(m_fixture.run(&invite));
    QCOMPARE(invite.status, -19);
    QCOMPARE(invite.errorText, TovraStatusStrings::statusText(-19));
    TovraNetworkInvitesGetContext invites;
    QVERIFY(m_fixture.run(&invites));
    QCOMPARE(invites.status, -19);
    QCOMPARE(invites.errorText, TovraStatusStrings::statusText(-19));
}

// The column which selects the request: 0 joins, 1 refuses and 2 invites. networkId is used only
// for joining.
void tst_TovraNetworkContexts::emptyRequestTextIsNotPosted_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("networkId");
    QTest::addColumn<QStringList>("list");
    QTest::newRow("join without a network id") << 0 << QString() << QStringList();
    QTest::newRow("refuse of nothing") << 1 << QString() << QStringList();
    // A list holding nothing but empty text counts as an empty one.
    QTest::newRow("refuse of an empty id") << 1 << QString() << QStringList { QString() };
    QTest::newRow("invitation of nobody") << 2 << QString() << QStringList { QString() };
}

void tst_TovraNetworkContexts::emptyRequestTextIsNotPosted()
{
    QFETCH(int, which);
    QFETCH(QString, networkId);
    QFETCH(QStringList, list);
    // Counts requests to every path, so the final comparison would also fail if anything else were
    // posted in the meantime.
    const int before = deployment().requests().size();
    // Owns the context through its base type, so the checks after the branches can read status and
    // text whichever class was made. Each branch hands over ownership before running, and the
    // plain pointer stays usable because the owner lives until the end of the test.
    std::unique_ptr<TovraRequestContext> context;
    bool ran = false;
    if (which == 0) {
        auto *join = new TovraNetworkJoinContext(networkId, list);
        context.reset(join);
        ran = m_fixture.run(join);
    } else if (which == 1) {
        auto *refuse = new TovraNetworkRefuseContext(list);
        context.reset(refuse);
        ran = m_fixture.run(refuse);
    } else {
        // The same list serves as phone numbers and as addresses, so both are without usable text.
        auto *invite = new TovraInviteUsersContext(list, list);
        context.reset(invite);
        ran = m_fixture.run(invite);
    }
    // The context still completes although nothing is sent, which is why run() is true while the
    // status is -2.
    QVERIFY(ran);
    QVERIFY(!context->succeeded());
    QCOMPARE(context->status, -2);
    QVERIFY(!context->errorText.isEmpty());
    QCOMPARE(deployment().requests().size(), before);
}

// An invalid QSize() marks the rows in which the reader must return a null image.
void tst_TovraNetworkContexts::networkPictureFromDataText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::newRow("PNG after a comma") << pngText() << QSize(4, 3);
    // The reader has to cope with the Base64 text following directly after the word base64.
    QTest::newRow("PNG without the comma")
        << dataText("data:image/png;base64", "PNG", Qt::red) << QSize(4, 3);
    QTest::newRow("JPG") << dataText("data:image/jpg;base64,", "JPG", Qt::red) << QSize(4, 3);
    // The bytes are encoded just as in the JPG row; only the spelling jpeg differs, and the reader
    // does not accept it.
    QTest::newRow("JPEG spelled out")
        << dataText("data:image/jpeg;base64,", "JPG", Qt::red) << QSize();
    QTest::newRow("GIF") << QStringLiteral("data:image/gif;base64,R0lGODlhAQABAAAAACw=") << QSize();
    QTest::newRow("bare Base64") << pngText().mid(22) << QSize();
    // An accepted prefix is not enough: what follows it must also load as a picture.
    QTest::newRow("PNG prefix, no picture")
        << QStringLiteral("data:image/png;base64,AAAA") << QSize();
}

void tst_TovraNetworkContexts::networkPictureFromDataText()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    const QImage image = tovraNetworkImageFromData(text);
    QCOMPARE(image.isNull(), !size.isValid());
    if (size.isValid())
        QCOMPARE(image.size(), size);
}

// Status 1 stands for a usable reply, -1 for one whose api value is not 0, and -19 for one that
// cannot be opened.
void tst_TovraNetworkContexts::initCallReply_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<bool>("sealed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("eventID");
    // The reply spells the key eventId, while the resulting map has to offer it as eventID.
    const QJsonObject both { { QStringLiteral("roomURI"), QStringLiteral("room-7") },
        { QStringLiteral("eventId"), QStringLiteral("ev-7") } };
    QTest::newRow("eventId read as eventID")
        << QJsonObject { { QStringLiteral("api"), 0 }, { QStringLiteral("state"), both } } << true
        << 1 << QStringLiteral("ev-7");
    // A missing event id is no failure. The map still has the eventID key, with empty text.
    QTest::newRow("no event id") << QJsonObject { { QStringLiteral("api"), 0 },
        { QStringLiteral("state"),
            QJsonObject { { QStringLiteral("roomURI"), QStringLiteral("room-7") } } } }
                                 << true << 1 << QString();
    QTest::newRow("refused") << QJsonObject { { QStringLiteral("api"), 25 } } << true << -1
                             << QString();
    // The reply column is not used when sealed is false; the test then passes the same JSON as
    // plain bytes. An api value of 0 does not help, because the reply never opens.
    QTest::newRow("not sealed for the device")
        << QJsonObject { { QStringLiteral("api"), 0 } } << false << -19 << QString();
}

// Calls the request builder and the reply reader directly, without posting anything. The
// deployment's accounts only open the request text and seal the reply for alice's device.
void tst_TovraNetworkContexts::initCallReply()
{
    QFETCH(QJsonObject, reply);
    QFETCH(bool, sealed);
    QFETCH(int, status);
    QFETCH(QString, eventID);
    int st = 0;
    const QString text = tovraInitCallRequestString({ QStringLiteral("Bob") }, &st);
    QCOMPARE(st, 1);
    QJsonObject request;
    QVERIFY(deployment().accounts().openRequest(m_fixture.alice.appId, text, &request));
    // The name goes in as "Bob" and must be sent in lower case.
    QCOMPARE(
        stringsOf(request.value(QStringLiteral("users"))), QStringList { QStringLiteral("bob") });

    const QByteArray bytes = sealed
        ? deployment().accounts().sealReply(m_fixture.alice.appId, reply)
        : QByteArrayLiteral("{\"api\":0}");
    const QMap<QString, QString> map = tovraInitCallResult(bytes, &st);
    QCOMPARE(st, status);
    // A failed reply must yield no entries at all, so the key checks below apply to status 1 only.
    if (status != 1) {
        QVERIFY(map.isEmpty());
        return;
    }
    // QMap returns its keys sorted, so this order does not depend on the order in the reply.
    QCOMPARE(map.keys(), (QStringList { QStringLiteral("eventID"), QStringLiteral("roomURI") }));
    QCOMPARE(map.value(QStringLiteral("eventID")), eventID);
    QCOMPARE(map.value(QStringLiteral("roomURI")), QStringLiteral("room-7"));
}

// The pictures are QImage objects, which need no GUI application.
QTEST_GUILESS_MAIN(tst_TovraNetworkContexts)
#include "tst_TovraNetworkContexts.moc"
