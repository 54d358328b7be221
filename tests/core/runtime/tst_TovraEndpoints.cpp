/*
 * Checks how request URLs are formed from a base address plus a fixed path, for the API table and
 * for the directory service. A configured base wins over the default one, and an empty configured
 * base means "not set". Both bases are process-wide state, so init puts them back before each
 * case. The last case reads the table from a second thread while the bases change.
 */
#include "core/runtime/TovraEndpoints.h"

#include <QtTest>

#include <atomic>

class tst_TovraEndpoints : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void outOfRangeEndpoint();
    void fiftyPathsInFillOrder();
    void configuredBaseOverridesDefaultAndResets();
    void directorySearchUrl();
    void directoryChangeLeavesApiUrls();
    void defaultsReplaced();
    void readersSeeWholeTables();
};

// Neither base ends in a slash, because the paths begin with one. The two must differ, or a switch
// between them could not be seen.
static const QString kDefault = QStringLiteral("https://messages.example.test/117/src");
static const QString kOther = QStringLiteral("https://onprem.example.test/117/src");

// Fill order; any change here is a change of what requests post to.
static const QStringList kPaths = {
    "/newMessageCheck.php",
    "/postMessage.php",
    "/getUserInfo.php",
    "/downloadMessage.php",
    "/doLogin.php",
    "/getQRCode.php",
    "/confirmTwoFactor.php",
    "/registerBotUserCheck.php",
    "/registerBotUser.php",
    "/registerUserCheck.php",
    "/registerUser.php",
    "/setUserProperty.php",
    "/getSelfInfo.php",
    "/doSuspend.php",
    "/linkExternalID.php",
    "/verifyUserRegistrationCode.php",
    "/getContacts.php",
    "/setContacts.php",
    "/getXUsers.php",
    "/rotateKey.php",
    "/setUserSig.php",
    "/doKill.php",
    "/doChangePw.php",
    "/doKillx.php",
    "/getEDirectory.php",
    "/setGroupBackup.php",
    "/getGroupBackup.php",
    "/setUserProfile.php",
    "/getUserProfile.php",
    "/provisionUser.php",
    "/getNetworkInfo.php",
    "/getNetworkInvites.php",
    "/joinNetwork.php",
    "/refuseNetwork.php",
    "/inviteUsers.php",
    "/setVerificationData.php",
    "/getVerificationData.php",
    "/initCall.php",
    "/pushBug.php",
    "/migrate_117.php",
    "/getOpenIdConnectInfo.php",
    "/provisionSSOUser.php",
    "/createAccount.php",
    "/resetAccount.php",
    "/getSalt.php",
    "/accountAuth.php",
    "/legacyMigration.php",
    "/addDevice.php",
    "/pushNewDevice.php",
    "/getUserStatus.php",
};

// Keeps the order of kPaths, so comparing this list with endpointUrls checks the position of each
// URL as well as its text.
static QStringList prefixed(const QString &base)
{
    QStringList urls;
    for (const QString &path : kPaths)
        urls << base + path;
    return urls;
}

// Qt Test runs this before each test function. Without it a base configured by one case would
// carry over into the next.
void tst_TovraEndpoints::init()
{
    setConfiguredApiBaseUrl(QString());
    setConfiguredDirectoryBaseUrl(QString());
    setDefaultBaseUrls(kDefault, QString());
}

// The values kEndpointCount and -1 lie just outside the valid range 0 to kEndpointCount - 1. Both
// give an empty string, and for the URL that means not even the bare base.
void tst_TovraEndpoints::outOfRangeEndpoint()
{
    QCOMPARE(endpointPath(static_cast<TovraEndpoint>(kEndpointCount)), QString());
    QCOMPARE(endpointUrl(static_cast<TovraEndpoint>(-1)), QString());
}

void tst_TovraEndpoints::fiftyPathsInFillOrder()
{
    // Has to come first: a mismatch ends the case here, before kPaths.at(i) could be called with
    // an index past the list.
    QCOMPARE(kPaths.size(), kEndpointCount);
    QCOMPARE(endpointUrls(), prefixed(kDefault));
    for (int i = 0; i < kEndpointCount; ++i) {
        const auto endpoint = static_cast<TovraEndpoint>(i);
        QCOMPARE(endpointPath(endpoint), kPaths.at(i));
        QCOMPARE(endpointUrl(endpoint), kDefault + kPaths.at(i));
    }
    // The loop casts plain numbers and would not notice an enumerator in the wrong place. These
    // names pin three positions: 4, 39 and the last one, 49.
    QCOMPARE(endpointUrl(TovraEndpoint::DoLogin), kDefault + "/doLogin.php");
    QCOMPARE(endpointUrl(TovraEndpoint::Migrate117), kDefault + "/migrate_117.php");
    QCOMPARE(endpointUrl(TovraEndpoint::GetUserStatus), kDefault + "/getUserStatus.php");
}

void tst_TovraEndpoints::configuredBaseOverridesDefaultAndResets()
{
    const QString before = endpointUrl(TovraEndpoint::DoLogin); // a request built earlier keeps it
    setConfiguredApiBaseUrl(kOther);
    QCOMPARE(apiBaseUrl(), kOther);
    QCOMPARE(endpointUrls(), prefixed(kOther));
    QCOMPARE(apiUrl("/doLogin.php"), kOther + "/doLogin.php");
    QCOMPARE(before, kDefault + "/doLogin.php");

    setConfiguredApiBaseUrl(QString()); // environment reset: the default applies again
    QCOMPARE(endpointUrl(TovraEndpoint::DoLogin), kDefault + "/doLogin.php");
    QCOMPARE(apiUrl("/x"), kDefault + "/x");
}

void tst_TovraEndpoints::directorySearchUrl()
{
    // No directory base at all: the bare path, which fails at the network layer.
    QCOMPARE(::directorySearchUrl(), QString("/directory/search"));
    // The leading "::" in this case is needed because the test method of the same name hides the
    // free function inside the class.
    QCOMPARE(directoryServiceUrl("/a"), QString("/a"));

    setDefaultBaseUrls(kDefault, "https://dir.example.test");
    QCOMPARE(::directorySearchUrl(), QString("https://dir.example.test/directory/search"));
    // A configured directory base replaces the default, and clearing it below brings
    // "dir.example.test" back.
    setConfiguredDirectoryBaseUrl("https://dir2.example.test");
    QCOMPARE(::directorySearchUrl(), QString("https://dir2.example.test/directory/search"));
    QCOMPARE(directoryServiceUrl("/directory/search"), ::directorySearchUrl());
    setConfiguredDirectoryBaseUrl(QString());
    QCOMPARE(::directorySearchUrl(), QString("https://dir.example.test/directory/search"));
}

// The two bases are independent: setting the one for the directory must leave the API table as it
// was.
void tst_TovraEndpoints::directoryChangeLeavesApiUrls()
{
    const QStringList before = endpointUrls();
    setConfiguredDirectoryBaseUrl("https://dir.example.test");
    QCOMPARE(endpointUrls(), before);
    QCOMPARE(apiBaseUrl(), kDefault);
}

void tst_TovraEndpoints::defaultsReplaced()
{
    setDefaultBaseUrls(kOther, "https://dir.example.test");
    QCOMPARE(endpointUrls(), prefixed(kOther));
    QCOMPARE(::directorySearchUrl(), QString("https://dir.example.test/directory/search"));
    // A configured base still wins over a new default.
    setConfiguredApiBaseUrl(kDefault);
    // The configured base is kDefault, so a table built from the third address would show that the
    // new default had wrongly won.
    setDefaultBaseUrls("https://third.example.test/117/src", QString());
    QCOMPARE(endpointUrls(), prefixed(kDefault));
}

void tst_TovraEndpoints::readersSeeWholeTables()
{
    // Workers read while the GUI thread switches servers: every read is one whole table.
    const QStringList a = prefixed(kDefault);
    const QStringList b = prefixed(kOther);
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };
    // The lambda captures the locals by reference, so the thread must have ended before this
    // function returns; wait() below sees to that.
    QScopedPointer<QThread> reader(QThread::create([&] {
        while (!stop.load()) {
            const QStringList urls = endpointUrls();
            // A list equal to neither table must mix entries of both. The first reads match a,
            // since init left kDefault in force.
            if (urls != a && urls != b)
                torn.fetch_add(1);
        }
    }));
    reader->start();
    // Even rounds set kDefault and odd rounds kOther, so from the second round on each call
    // changes the base under the reader.
    for (int i = 0; i < 2000; ++i)
        setConfiguredApiBaseUrl(i % 2 ? kOther : kDefault);
    // The order matters: the flag ends the loop, wait() joins the thread, and only then is the
    // count of torn reads final.
    stop.store(true);
    reader->wait();
    QCOMPARE(torn.load(), 0);
}

QTEST_GUILESS_MAIN(tst_TovraEndpoints)
#include "tst_TovraEndpoints.moc"
