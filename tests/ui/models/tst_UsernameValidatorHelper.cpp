// The user-name validator: the name and phone checks through the runtime's task service against
// the loopback deployment (found, not found, not migrated, refused), completions the deployment
// cannot give injected, the directory search commands and the user-name pattern.

#include "PeopleRequestSupport.h"
#include "core/api/DirSearchEntry.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraUser.h"
#include "core/transport/TovraDirSearchService.h"
#include "ui/models/TovraUserDirectoryModel.h"
#include "ui/models/UsernameValidatorHelper.h"

#include <QJsonArray>
#include <QPointer>
#include <QtTest>

using PeopleRequests::World;
using TovraCore::TovraUser;

namespace {

// The helper's signals as "added:<text>", "notFound:<text>", "notMigrated:<text>", in order.
class SignalLog
{
public:
    // Connects through m_context rather than a bare lambda, so the connections end with the log
    // and no signal can reach a destroyed entries list. In the tests the helper is declared before
    // its log and therefore outlives it.
    explicit SignalLog(UsernameValidatorHelper &helper)
    {
        QObject::connect(&helper, &UsernameValidatorHelper::userAdded, &m_context,
            [this](const QString &name) { entries << QStringLiteral("added:") + name; });
        QObject::connect(&helper, &UsernameValidatorHelper::userNotFound, &m_context,
            [this](const QString &name) { entries << QStringLiteral("notFound:") + name; });
        QObject::connect(&helper, &UsernameValidatorHelper::userNotMigrated, &m_context,
            [this](const QString &name) { entries << QStringLiteral("notMigrated:") + name; });
    }
    QStringList entries;

private:
    // Declared after entries, so it is destroyed first: the connections are cut while the list
    // they write to still exists.
    QObject m_context;
};

} // namespace

// Tests run against one shared World whose session is opened and closed around each test row,
// except for the pattern test. Most tests build a fresh helper and a SignalLog, drive them through
// check(), then compare both the signals and the requests recorded by the world.
class tst_UsernameValidatorHelper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_world.tearDown(); }
    void init();
    void cleanup();

    void validMessengerUser_data();
    void validMessengerUser();
    void checkChoosesPhoneOrName_data();
    void checkChoosesPhoneOrName();
    void nameFoundBecomesVisibleUser();
    void nameAnswers_data();
    void nameAnswers();
    void phoneFoundBecomesVisibleUser();
    void injectedPhoneAnswers_data();
    void injectedPhoneAnswers();
    void directorySearch();

private:
    // Checks the text and waits until the helper has handled the completion (and released the
    // request).
    bool check(UsernameValidatorHelper &helper, const QString &text);
    QJsonObject userRecord(const QString &name) const;

    // Set up once for the whole class. Tests read its record of sent requests, its posted counter
    // and its take hook, which may claim a request before it is sent.
    World m_world;
};

void tst_UsernameValidatorHelper::initTestCase()
{
    // The accounts have separate parts: bob is found by name, carol by phone or through overridden
    // replies, and dave appears only in injected results.
    QVERIFY(m_world.setUp("tst_UsernameValidatorHelper",
        { QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("dave") }));
    // The number is stored with a plus and digits alone. A text such as "+1 (555) 000-1234" can
    // match it only after its separators are stripped.
    m_world.session.deployment->accounts().addContactAddress(
        QStringLiteral("carol"), QStringLiteral("+15550001234"));
}

// The pattern needs no session.
static bool signedIn()
{
    // The name of the current test function is the same for all its data rows, so none of the
    // pattern rows opens a session. Renaming that test means changing this string as well.
    return qstrcmp(QTest::currentTestFunction(), "validMessengerUser") != 0;
}

void tst_UsernameValidatorHelper::init()
{
    if (signedIn())
        QVERIFY(m_world.open());
}

void tst_UsernameValidatorHelper::cleanup()
{
    // Uses the same condition as init(), so a world is closed only where one was to be opened.
    if (signedIn())
        m_world.close();
}

// Returns true only if the text led to exactly one posted request and that request was destroyed
// in time. Callers may compare signals and sent requests straight afterwards, since the completion
// has been handled by then.
bool tst_UsernameValidatorHelper::check(UsernameValidatorHelper &helper, const QString &text)
{
    QPointer<TovraRequestContext> posted;
    // A copy of the test's own hook. The temporary hook notes the context and passes the decision
    // on, so injectedPhoneAnswers() can still claim the request; with an empty hook the result is
    // false and the request is not claimed.
    auto take = m_world.take;
    m_world.take = [&posted, take](TovraRequestContext *context) {
        posted = context;
        return take && take(context);
    };
    const int before = m_world.posted;
    helper.checkUser(text);
    // Restored before the wait. The temporary hook refers to the local variable posted, and a
    // follow-up request, such as the one for a profile, would otherwise replace the pointer being
    // waited on.
    m_world.take = take;
    // No event loop has run since checkUser(), so the counter shows what that call posted
    // directly. Zero requests, two requests, or a context that is already gone all count as
    // failure.
    if (m_world.posted != before + 1 || !posted)
        return false;
    // The QPointer turns null when the context is destroyed, which marks the end of the handling.
    // Waiting runs the event loop, which queued completions and deferred deletion need; after 15
    // seconds the result is false.
    return QTest::qWaitFor([&posted] { return posted.isNull(); }, 15000);
}

QJsonObject tst_UsernameValidatorHelper::userRecord(const QString &name) const
{
    // The key is the one the deployment holds for the account, in Base64, so a record in an
    // overridden reply agrees with the real account.
    const QByteArray key = m_world.session.deployment->accounts().userSigningKey(name);
    return { { QStringLiteral("id"), name },
        { QStringLiteral("key"), QString::fromLatin1(key.toBase64()) },
        { QStringLiteral("devices"), QJsonArray() } };
}

void tst_UsernameValidatorHelper::validMessengerUser_data()
{
    // The rows fix the length at 4 to 15 characters and refuse an ASCII digit in first place.
    // "a23456789012345" is one letter and fourteen digits, just within the limit; one more digit
    // makes it invalid.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");

    QTest::newRow("three characters") << "abc" << false;
    QTest::newRow("four letters") << "abcd" << true;
    QTest::newRow("fifteen characters") << "a23456789012345" << true;
    QTest::newRow("sixteen characters") << "a234567890123456" << false;
    QTest::newRow("digit first") << "1abcd" << false;
    QTest::newRow("full stop") << "ab.cd" << false;
    QTest::newRow("hyphen") << "ab-cd" << false;
    QTest::newRow("at sign") << "ab@cd" << false;
    QTest::newRow("space") << "ab cd" << false;
    // In many regular expressions "$" also matches just before a final line feed. This row demands
    // that the pattern reach the true end of the text.
    QTest::newRow("trailing line feed") << "abcd\n" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("letters of other scripts")
        << QString::fromUtf8("\xc3\xa9t\xc3\xa9\xce\xb1") << true;
    // The literal is in two pieces because a, b and c are hexadecimal digits: written as one, they
    // would be read as part of the escape before them.
    QTest::newRow("combining mark first") << QString::fromUtf8("\xcc\x81"
                                                               "abc")
                                          << true;
    QTest::newRow("upper case") << "ABCD9" << true;
    QTest::newRow("other digits count as digits")
        << QString::fromUtf8("ab\xd9\xa1\xd9\xa2") << true;
}

void tst_UsernameValidatorHelper::validMessengerUser()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    UsernameValidatorHelper helper;
    QCOMPARE(helper.validMessengerUser(name), valid);
}

// Each row gives the typed text, the route it must take, the value that must be sent and the
// signals that follow. A phone signal repeats the text as typed, not the value sent.
void tst_UsernameValidatorHelper::checkChoosesPhoneOrName_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QString>("sentValue");
    QTest::addColumn<QStringList>("expected");

    // Stripping the separators leaves ten digits, and a plus is put in front: "+5550192837". No
    // country code is added.
    QTest::newRow("ten digits with separators")
        << "(555) 019-2837" << true << "+5550192837" << QStringList { "notFound:(555) 019-2837" };
    QTest::newRow("plus, country code, blanks") << "+1 555 019 2837" << true << "+15550192837"
                                                << QStringList { "notFound:+1 555 019 2837" };
    // Fifteen digits still go out as a phone number, while the sixteen of a later row are a name.
    // At the lower end, ten digits are a phone number and seven a name; the rows do not fix where
    // between them the limit lies.
    QTest::newRow("fifteen digits") << "123456789012345" << true << "+123456789012345"
                                    << QStringList { "notFound:123456789012345" };
    // A successful search without any record tells nothing.
    QTest::newRow("seven digits are a name") << "555-0192" << false << "555-0192" << QStringList();
    QTest::newRow("sixteen digits are a name")
        << "1234567890123456" << false << "1234567890123456" << QStringList();
    QTest::newRow("name in capitals is checked in lower case")
        << "NoBody" << false << "nobody" << QStringList();
}

void tst_UsernameValidatorHelper::checkChoosesPhoneOrName()
{
    QFETCH(QString, input);
    QFETCH(bool, phone);
    QFETCH(QString, sentValue);
    QFETCH(QStringList, expected);

    UsernameValidatorHelper helper;
    SignalLog log(helper);
    QVERIFY(check(helper, input));
    const QList<QJsonObject> lookups = m_world.sent("/getXUsers.php");
    const QList<QJsonObject> searches = m_world.sent("/getUserInfo.php");
    // Each branch also checks that the other address received nothing, so a text sent both ways
    // would fail.
    if (phone) {
        QCOMPARE(searches.size(), 0);
        QCOMPARE(lookups.size(), 1);
        // Absent JSON members turn into empty values here, so a request without entries fails at
        // the phones comparison instead of crashing.
        const QJsonObject entry = lookups.first().value("entries").toArray().first().toObject();
        QCOMPARE(entry.value("phones").toArray(), QJsonArray { sentValue });
        QVERIFY(entry.value("emails").toArray().isEmpty());
    } else {
        QCOMPARE(lookups.size(), 0);
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches.first().value("op").toString(), QStringLiteral("searchUser"));
        QCOMPARE(searches.first().value("name").toString(), sentValue);
    }
    QCOMPARE(log.entries, expected);
}

void tst_UsernameValidatorHelper::nameFoundBecomesVisibleUser()
{
    QVERIFY(!TovraUser::findByName(QStringLiteral("bob")));
    UsernameValidatorHelper helper;
    SignalLog log(helper);
    // Typed in capitals, reported as "bob": for names the signal carries the lower-case form,
    // unlike the phone check.
    QVERIFY(check(helper, QStringLiteral("BOB")));
    QCOMPARE(log.entries, QStringList { "added:bob" });
    TovraUser *bob = TovraUser::findByName(QStringLiteral("bob"));
    QVERIFY(bob);
    QVERIFY(!bob->isHidden);
    QVERIFY(bob->timeFound > 0);
    // Being found by name is not enough; the user must also be listed under its hash as the same
    // object.
    QCOMPARE(TovraUser::findInList(bob->userIdHash()), bob);
    // The profile of the user found is asked for.
    QTRY_VERIFY_WITH_TIMEOUT(!m_world.sent("/getUserProfile.php").isEmpty(), 15000);
}

void tst_UsernameValidatorHelper::nameAnswers_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QStringList>("expected");

    // Wraps the records in a reply whose overall status is success, so that the code within each
    // record decides the outcome.
    auto results = [](const QJsonArray &list) {
        return QJsonObject { { "api", 0 }, { "results", list } };
    };
    QTest::newRow("not migrated") << "Carol" << results({ QJsonObject { { "code", 51 } } })
                                  << QStringList { "notMigrated:carol" };
    QTest::newRow("no user with another code")
        << "carol" << results({ QJsonObject { { "code", 2 } } })
        << QStringList { "notFound:carol" };
    // A refusal as a whole still ends in notFound, whereas a successful reply with an empty list
    // gives no signal at all.
    QTest::newRow("refused") << "carol" << QJsonObject { { "api", 5 } }
                             << QStringList { "notFound:carol" };
    QTest::newRow("no records") << "carol" << results({}) << QStringList();
    // Only the presence of "user" matters here; nameAnswers() replaces the null with bob's record.
    // Both signals name the user asked for, since the second record names nobody.
    QTest::newRow("two records, one signal each")
        << "BoB"
        << results({ QJsonObject { { "code", 0 }, { "user", QJsonValue() } },
               QJsonObject { { "code", 51 } } })
        << QStringList { "added:bob", "notMigrated:bob" };
}

void tst_UsernameValidatorHelper::nameAnswers()
{
    QFETCH(QString, input);
    QFETCH(QJsonObject, reply);
    QFETCH(QStringList, expected);

    // The placeholder record of a row becomes the asked user's record.
    QJsonArray list = reply.value("results").toArray();
    // QJsonArray::at() returns a copy, so a changed record has to be written back with replace().
    for (int i = 0; i < list.size(); ++i) {
        QJsonObject one = list.at(i).toObject();
        if (one.contains("user")) {
            one.insert("user", userRecord(input.toLower()));
            list.replace(i, one);
        }
    }
    // The refused row has no results member and must keep that form; inserting an empty list would
    // change the reply under test.
    if (reply.contains("results"))
        reply.insert("results", list);
    m_world.session.deployment->accounts().setReplyOverride(QStringLiteral("searchUser"), reply);

    UsernameValidatorHelper helper;
    SignalLog log(helper);
    QVERIFY(check(helper, input));
    QCOMPARE(m_world.sent("/getUserInfo.php").size(), 1);
    QCOMPARE(log.entries, expected);
}

void tst_UsernameValidatorHelper::phoneFoundBecomesVisibleUser()
{
    QVERIFY(!TovraUser::findByName(QStringLiteral("carol")));
    TovraCore::TovraContactMan *contacts = m_world.session.session->contactMan();
    QVERIFY(contacts);
    // Cleared beforehand, so that a pending backup at the end can only stem from what happens
    // after this point.
    contacts->clearBackupNeeded();
    UsernameValidatorHelper helper;
    SignalLog log(helper);
    QVERIFY(check(helper, QStringLiteral("+1 (555) 000-1234")));
    QCOMPARE(log.entries, QStringList { "added:+1 (555) 000-1234" });
    TovraUser *carol = TovraUser::findByName(QStringLiteral("carol"));
    QVERIFY(carol);
    QVERIFY(!carol->isHidden);
    QVERIFY(carol->timeFound > 0);
    // Nobody knows her name yet: her profile is asked for and the contacts are to be backed up.
    QVERIFY(carol->getDisplayName(false).isEmpty());
    QVERIFY(contacts->backupPending());
    QTRY_VERIFY_WITH_TIMEOUT(!m_world.sent("/getUserProfile.php").isEmpty(), 15000);
}

void tst_UsernameValidatorHelper::injectedPhoneAnswers_data()
{
    // Found users, "-" for a null entry.
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<int>("apiStatus");
    QTest::addColumn<QStringList>("expected");

    // The first entry decides: a null there means not found, even though dave follows and stays
    // hidden.
    QTest::newRow("null entry first")
        << QStringList { "-", "dave" } << 0 << QStringList { "notFound:5550009999" };
    // Two users remain once the null is skipped, so the signal comes twice with the same typed
    // text.
    QTest::newRow("null entries later are skipped") << QStringList { "dave", "-",
        "bob" } << 0 << QStringList { "added:5550009999", "added:5550009999" };
    QTest::newRow("none") << QStringList() << 0 << QStringList { "notFound:5550009999" };
    // A status other than zero outweighs the users delivered with it.
    QTest::newRow("failed with users")
        << QStringList { "dave" } << 7 << QStringList { "notFound:5550009999" };
}

void tst_UsernameValidatorHelper::injectedPhoneAnswers()
{
    QFETCH(QStringList, found);
    QFETCH(int, apiStatus);
    QFETCH(QStringList, expected);

    QList<TovraUser *> users;
    for (const QString &name : found) {
        int status = 0;
        TovraUser *user = name == QLatin1String("-")
            ? nullptr
            : TovraUser::createUserWithUsername(name, &status);
        QVERIFY(name == QLatin1String("-") || user);
        // Users start hidden, so one that is visible at the end was made so by the helper.
        if (user)
            user->setHidden(true);
        users.append(user);
    }
    // Returning true claims the lookup, so it is never sent; the test confirms this by counting
    // the requests. Contexts of another type are left to their normal course.
    m_world.take = [&users, apiStatus](TovraRequestContext *context) {
        auto *lookup = qobject_cast<TovraContactValidateContext *>(context);
        if (!lookup)
            return false;
        lookup->results = users;
        lookup->apiStatus = apiStatus;
        // Queued, because check() needs the context to be alive when checkUser() returns. A direct
        // emit would complete the request while it was still being posted.
        QMetaObject::invokeMethod(
            lookup, [lookup] { emit lookup->signalRequestCompleted(lookup); },
            Qt::QueuedConnection);
        return true;
    };
    UsernameValidatorHelper helper;
    SignalLog log(helper);
    QVERIFY(check(helper, QStringLiteral("5550009999")));
    QCOMPARE(log.entries, expected);
    QCOMPARE(m_world.sent("/getXUsers.php").size(), 0);
    // The first expected signal tells whether the whole answer was accepted. For "dave", null,
    // "bob" both users must be visible; in the rows expecting notFound, dave must still be hidden.
    const bool added = !expected.isEmpty() && expected.first().startsWith(QLatin1String("added"));
    for (TovraUser *user : qAsConst(users)) {
        if (user)
            QCOMPARE(user->isHidden, !added);
    }
}

void tst_UsernameValidatorHelper::directorySearch()
{
    TovraDirSearchService *service = runtimeDirSearchService();
    QVERIFY(service);
    TovraUserDirectoryModel directory;
    // The helper receives the model as a pointer; the model is declared first and so outlives it.
    UsernameValidatorHelper helper(nullptr, &directory);
    QCOMPARE(helper.directoryModel(), &directory);
    QSignalSpy commands(service, &TovraDirSearchService::signalCommand);
    // One entry is put in by hand so that a cleared list can be told from an untouched one.
    QMap<QString, TovraSearchResult *> hits;
    hits.insert(QStringLiteral("zed"),
        new TovraCore::DirSearchEntry(1, 0, QStringLiteral("zed"), QStringLiteral("zed"),
            QStringLiteral("Zed"), false, nullptr));
    directory.slotSearchItems(hits);
    QCOMPARE(directory.count(), 1);

    // Too short: neither searched nor cleared.
    helper.directorySearch(QStringLiteral("ab"));
    QCOMPARE(commands.size(), 0);
    QCOMPARE(directory.count(), 1);

    helper.directorySearch(QStringLiteral("ZeD"));
    QCOMPARE(commands.size(), 1);
    QCOMPARE(commands.first().at(0).value<TovraDirSearchService::DirSearchCommand>(),
        TovraDirSearchService::CommandSearch);
    QCOMPARE(commands.first().at(1).toString(), QStringLiteral("zed"));
    // A new search leaves the earlier entry in place; only the empty text below empties the list,
    // and it does so without a command.
    QCOMPARE(directory.count(), 1);

    helper.directorySearch(QString());
    QCOMPARE(commands.size(), 1);
    QCOMPARE(directory.count(), 0);

    // Without a directory an empty text does nothing.
    UsernameValidatorHelper alone;
    alone.directorySearch(QString());
}

QTEST_MAIN(tst_UsernameValidatorHelper)
#include "tst_UsernameValidatorHelper.moc"
