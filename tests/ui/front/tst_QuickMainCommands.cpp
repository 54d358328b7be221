// The screens' commands of the front-end controller over a recording application controller and
// stand-in windows, with the real conversation models on a temporary encrypted store: sign-in
// progress, invitations, menu commands, links, messages, conversation settings and removals,
// group creation, the login state, incoming-message announcements, call commands without a call
// manager and the configuration file. No runtime runs: requests cannot be posted.

#include "FrontTestSupport.h"
#include "calls/ScreenCaptureImageProvider.h"
#include "calls/ScreenShareExclusion.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraGlobalLists.h"
#include "core/transport/MessageComposer.h"
#include "platform/kalo/Kalo.h"
#include "signin/UserSelfProvisioningHelper.h"
#include "support/TovraTestHosts.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/ConvoTestSupport.h"
#include "ui/models/DashboardData.h"
#include "ui/models/InviteListModel.h"

#include <QDesktopServices>
#include <QDir>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtTest>

using namespace ConvoTest;
using FrontTest::calledArgs;
using FrontTest::calledNames;
using FrontTest::clearCalls;
using FrontTest::Front;

namespace {

// Receives what QDesktopServices would hand to the desktop.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Compared as a whole list, in the order of arrival, so a link wrongly held back and a link
    // wrongly let through both fail the case.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler(), so it has to stay an
    // invokable method named "open" that takes one QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

// The texts and titles of the message boxes shown, as "title|text".
QStringList boxes(QObject *mainWindow)
{
    // showMessageBox takes the text first and the title second; the order is turned round here. A
    // box without a title therefore reads "|text", with nothing before the bar.
    QStringList out;
    for (const QVariantList &args : calledArgs(mainWindow, QStringLiteral("showMessageBox")))
        out.append(args.value(1).toString() + QLatin1Char('|') + args.value(0).toString());
    return out;
}

} // namespace

// The fixture is set up once for the whole run, while init() opens the database and builds a new
// front end for each data row. A case may therefore leave models, drafts and recorded calls
// behind, but must itself undo what it sets in the shared test hosts, the desktop services or the
// media layer.
class tst_QuickMainCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.tearDown(); }
    // Qt Test runs init() and cleanup() around each row of a data-driven case, not once per
    // function, so rows can't see each other's front end.
    void init();
    void cleanup();

    void downloadProgress_data();
    void downloadProgress();
    void invitations_data();
    void invitations();
    void menuCommands_data();
    void menuCommands();
    void linksOnlyForWebAndMail();
    void messageBoxes();
    void offlineMessageCommands();
    void sending();
    void loginStateAndAnnouncements();
    void groupCreation();
    void conversationSettings();
    void burnOnReadWithinTheNetworksMaximum_data();
    void burnOnReadWithinTheNetworksMaximum();
    void removedConversations_data();
    void removedConversations();
    void callCommandsWithoutCallManager();
    void screenShareNamesTheOfferedScreen();
    void configurationFileRefusals();

private:
    // The cases that need conversations make them first and call this afterwards; cleanup()
    // detaches both models again, whether or not this was called.
    void attachLists();

    ModelTest::Fixture m_fixture;
    std::unique_ptr<Front> m_front;
};

void tst_QuickMainCommands::initTestCase()
{
    // A failure here makes Qt Test skip the cases, so they need not check the fixture again.
    QVERIFY(m_fixture.setUp());
    qRegisterMetaType<ConvoItem *>();
    // QSignalSpy can keep a signal's argument only when its type is known to the meta-object
    // system; menuCommands() reads the login mode back out of sigLogout.
    qRegisterMetaType<TovraLoginMode::Mode>();
}

void tst_QuickMainCommands::init()
{
    // The database comes first: the own user has to exist before the front end is built, and the
    // invitation rows depend on that user being found.
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
    m_front = std::make_unique<Front>();
    QVERIFY(m_front->ready());
}

void tst_QuickMainCommands::cleanup()
{
    // Work still queued by the case is delivered while the models and their lists exist. Then the
    // models let go of the conversation list, the front end goes, and what its destruction queued
    // is delivered too. The database closes last, because the objects before it may still refer to
    // its conversations.
    ModelThreads::deliver();
    m_front->main->secureRoomModel()->detachConvoList();
    m_front->main->oneToOneModel()->detachConvoList();
    m_front.reset();
    ModelThreads::deliver();
    // Objects given to deleteLater() would otherwise wait for an event loop to come round; sending
    // the deferred deletes here ends them before the database closes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_fixture.closeDatabase();
}

void tst_QuickMainCommands::attachLists()
{
    // Both models are given the same list object, so a conversation made through the test helpers
    // needs no separate hand-over to the model that shows it.
    m_front->main->oneToOneModel()->setConvoList(getConvoList());
    m_front->main->secureRoomModel()->setConvoList(getConvoList());
}

void tst_QuickMainCommands::downloadProgress_data()
{
    // The steps are played in order on one front end, and the progress is read once, after the
    // last step.
    QTest::addColumn<QStringList>("steps"); // "start N", "update N", "end"
    QTest::addColumn<int>("progress"); // -1: never set
    // This row and the next hold the limit from both sides: a batch of 100 leaves the progress
    // untouched, a batch of 101 moves it.
    QTest::newRow("batch of 100") << QStringList { "start 100", "update 50", "update 99" } << -1;
    // 50 of 101 is 49.5 percent, shown as 50.
    QTest::newRow("batch of 101") << QStringList { "start 101", "update 50" } << 50;
    // 10 of 400 is 2.5 percent. Rounding half to even or cutting off would both give 2, so the
    // expected 3 tells the rounding apart.
    QTest::newRow("half rounds away from zero") << QStringList { "start 400", "update 10" } << 3;
    // An update may arrive before the size of the batch is known. Its count is kept, and the start
    // turns it into a percentage: 50 of 200 is 25.
    QTest::newRow("start after updates") << QStringList { "update 50", "start 200" } << 25;
    QTest::newRow("end resets") << QStringList { "start 400", "update 200", "end" } << 0;
    // The total of 400 must not outlive the end: if it did, the late update would show 300 of 400,
    // which is 75, in place of 0.
    QTest::newRow("after the end a new batch starts empty")
        << QStringList { "start 400", "update 200", "end", "update 300" } << 0;
}

void tst_QuickMainCommands::downloadProgress()
{
    QFETCH(QStringList, steps);
    tovraQuickMain &main = *m_front->main;
    for (const QString &step : steps) {
        // "end" splits into a single part, so the number at index 1 is read only in the branches
        // for "start" and "update".
        const QStringList parts = step.split(QLatin1Char(' '));
        if (parts.first() == QLatin1String("start"))
            main.slotMessageDownloadStatusStart(parts.at(1).toInt());
        else if (parts.first() == QLatin1String("update"))
            main.slotMessageDownloadStatusUpdate(parts.at(1).toInt());
        else
            main.slotMessageDownloadStatusEnd();
    }
    QTEST(main.dashboardData()->loginProgress(), "progress");
}

void tst_QuickMainCommands::invitations_data()
{
    // In each row one of the two columns is a null string, which means that its slot is not
    // called. An empty string that is not null does call the slot and expects that nothing is
    // sent.
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QStringList>("sent");
    // Both the surrounding spaces and the capitals are gone before the address is handed on for
    // validation.
    QTest::newRow("address cleaned") << "  Bob@Example.COM " << QString()
                                     << QStringList { "validateEmailContact(bob@example.com)" };
    // The signed-in user can't invite themselves: the name is trimmed and compared without regard
    // to case, and no validation is asked for.
    QTest::newRow("own user name, any case") << " ALICE" << QString() << QStringList();
    QTest::newRow("empty address") << "" << QString() << QStringList();
    QTest::newRow("phone number") << QString() << "+15551234567"
                                  << QStringList { "validatePhoneContact(+15551234567)" };
    QTest::newRow("empty phone number") << QString() << "" << QStringList();
}

void tst_QuickMainCommands::invitations()
{
    QFETCH(QString, email);
    QFETCH(QString, cell);
    // isNull() and not isEmpty(): with isEmpty() the rows for empty input would call nothing and
    // pass without testing anything.
    if (!email.isNull())
        m_front->main->slotInviteFromEmail(email);
    if (!cell.isNull())
        m_front->main->slotInviteFromCell(cell);
    // The complete record is compared, so a second call or a call to the wrong validator fails as
    // well as a missing one.
    QTEST(m_front->app.calls, "sent");
}

void tst_QuickMainCommands::menuCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("logoutSignals");
    QTest::addColumn<QStringList>("appCalls");
    QTest::addColumn<QStringList>("callWindow");
    // The application controller hears of the sign-out through sigLogout.
    QTest::newRow("do logout") << "do logout" << 1 << QStringList { "slotLogout(false,0)" }
                               << QStringList();
    // Quitting emits no sigLogout and reaches the application controller directly. The first
    // recorded argument is true here and false for a sign-out, and the call window is closed as
    // well.
    QTest::newRow("do quit") << "do quit" << 0 << QStringList { "slotLogout(true,0)" }
                             << QStringList { "closeCallWindow" };
    // This command and the unknown one below leave the session alone: no sign-out, no call to the
    // application controller, picture and lists kept.
    QTest::newRow("show settings") << "show settings" << 0 << QStringList() << QStringList();
    QTest::newRow("other") << "do something" << 0 << QStringList() << QStringList();
}

void tst_QuickMainCommands::menuCommands()
{
    QFETCH(QString, command);
    QFETCH(int, logoutSignals);
    tovraQuickMain &main = *m_front->main;
    // The lists and the picture are given values first, so that the two checks at the end can tell
    // a command that clears them from one that doesn't.
    main.convoActivator()->setListsReady(true);
    main.dashboardData()->setProfilePic(QStringLiteral("image://imageserver/me_profile?1"));
    QSignalSpy logout(&main, &tovraQuickMain::sigLogout);
    // Invoking a signal by name emits it, so the command takes the same route as a click in the
    // menu: from the main window's root object to the controller.
    QMetaObject::invokeMethod(
        m_front->mainWindow, "optionsMenuItemClicked", Q_ARG(QString, command));
    QCOMPARE(logout.count(), logoutSignals);
    // The arguments exist only if the signal came; at(0) on an empty spy would be out of range in
    // the rows that expect no sign-out.
    if (logoutSignals) {
        QCOMPARE(logout.at(0).at(0).toBool(), false);
        QCOMPARE(logout.at(0).at(1).value<TovraLoginMode::Mode>(), TovraLoginMode::LOGIN_NATIVE);
    }
    QTEST(m_front->app.calls, "appCalls");
    QTEST(calledNames(m_front->callWindow), "callWindow");
    // Signing out and quitting both drop the user's picture and mark the lists as not ready. For
    // the other commands the same two checks prove the opposite.
    const bool acted = command == QLatin1String("do logout") || command == QLatin1String("do quit");
    QCOMPARE(main.dashboardData()->profilePic().isEmpty(), acted);
    QCOMPARE(main.convoActivator()->listsReady(), !acted);
}

void tst_QuickMainCommands::linksOnlyForWebAndMail()
{
    UrlRecorder recorder;
    // The schemes that must be refused get a handler too. If the front end let one through, the
    // recorder would catch it and the desktop would not open it.
    const QStringList schemes { "http", "https", "mailto", "file", "javascript", "smb" };
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    // The last link has its scheme in capitals: the filter must not depend on case. QUrl stores
    // schemes in lower case, so the link still reaches the "http" handler and equals the expected
    // URL.
    const QStringList links { "https://example.com/x", "mailto:ann@example.com",
        "file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "HTTP://example.org" };
    for (const QString &link : links)
        QMetaObject::invokeMethod(m_front->mainWindow, "hyperlinkClicked", Q_ARG(QString, link));
    // Done before the comparison, because a failing QCOMPARE returns from the function at once and
    // would leave the handlers registered, pointing at a local recorder.
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(recorder.opened,
        (QList<QUrl> { QUrl(QStringLiteral("https://example.com/x")),
            QUrl(QStringLiteral("mailto:ann@example.com")),
            QUrl(QStringLiteral("HTTP://example.org")) }));
}

void tst_QuickMainCommands::messageBoxes()
{
    tovraQuickMain &main = *m_front->main;
    UserSelfProvisioningHelper *helper = main.selfProvisioningHelper();
    QSignalSpy status(helper, &UserSelfProvisioningHelper::regStatusChanged);
    // The boxes are not cleared in this case; they pile up in call order and are compared together
    // further down.
    main.slotShowError(QStringLiteral("Room creation failed"));
    main.createAccount(QStringLiteral("ann@example.com"), QString());
    // Nothing was started: the screens waiting for an outcome hear a failure, each time.
    QCOMPARE(helper->regStatus(), 2);
    // The first failure moves the status to 2 with a single change signal.
    QCOMPARE(status.count(), 1);
    main.createAccount(QString(), QStringLiteral("secret"));
    QCOMPARE(helper->regStatus(), 2);
    // The status is already 2 when the second failure comes, and two more signals are emitted, 1 +
    // 2 = 3. A screen that waits for a change thus hears the repeated failure too.
    QCOMPARE(status.count(), 3);
    // On success the message passed in is not shown; a fixed text takes its place. On failure, as
    // in the next call, the passed text is shown as it is.
    main.slotChangePasswordResponseHandler(true, QStringLiteral("ignored"), false);
    main.slotChangePasswordResponseHandler(false, QStringLiteral("Too short"), false);
    main.closeCallWindowWithError(QStringLiteral("Error joining meeting"));
    QCOMPARE(boxes(m_front->mainWindow),
        (QStringList { "|Room creation failed", "|Please enter all fields.",
            "|Please enter all fields.", "|Your password has been changed.", "|Too short",
            "Meeting connection error|Error joining meeting" }));
    // Of the calls above, only the one that reports a connection error touches the call window.
    QCOMPARE(calledNames(m_front->callWindow), QStringList { "closeCallWindow" });
    QCOMPARE(m_front->app.calls, QStringList());

    // Restarts the count, so the check after the last createAccount() sees just the signals of
    // that call.
    status.clear();
    // Past the attempt limit the box is shown, then the user is signed out (as from the menu).
    main.slotChangePasswordResponseHandler(
        false, QStringLiteral("Invalid password attempts has been exceeded"), true);
    QCOMPARE(boxes(m_front->mainWindow).last(),
        QStringLiteral("|Invalid password attempts has been exceeded"));
    QCOMPARE(m_front->app.calls, QStringList { "slotLogout(false,0)" });
    m_front->app.calls.clear();

    main.createAccount(QStringLiteral("ann@example.com"), QStringLiteral("secret"));
    QCOMPARE(status.count(), 0); // the outcome is the application controller's to report
    // With both fields filled in, the request goes to the application controller, which gets the
    // address but no password in this record's text.
    QCOMPARE(m_front->app.calls,
        QStringList { "slotRegisterEnterprise(ann@example.com,true,,true,false,false)" });
}

void tst_QuickMainCommands::offlineMessageCommands()
{
    TovraConvo *bob = oneToOne(contact(QStringLiteral("bob")));
    attachLists();
    tovraQuickMain &main = *m_front->main;
    // The conversation exists and is listed, so the lost connection is the one reason for the
    // refusals that follow.
    main.dashboardData()->setIsServerConnected(false);
    main.slotMessageDeleteMessage(bob->vGroupId(), QStringLiteral("m1"), true);
    main.slotMessageStarTagMessage(bob->vGroupId(), QStringLiteral("m1"), 0, true);
    const QString connection = QStringLiteral(
        "Connection Issue|Currently can not connect to server. Please try again at a later time.");
    // One box for the delete and one for the star: both commands check the connection and share
    // the same title and text.
    QCOMPARE(boxes(m_front->mainWindow), (QStringList { connection, connection }));

    // Online, but no one-to-one manager runs here: the star is reported as failed.
    clearCalls(m_front->mainWindow);
    main.dashboardData()->setIsServerConnected(true);
    main.slotMessageStarTagMessage(bob->vGroupId(), QStringLiteral("m1"), 0, true);
    // An unknown conversation ends in the same failure box as a missing manager, so the user gets
    // an answer either way. The delete further down differs: it stays silent.
    main.slotMessageStarTagMessage(QStringLiteral("no-such-convo"), QStringLiteral("m1"), 0, true);
    const QString failed = QStringLiteral(
        "Could Not Star Message|Encountered issue attempting to star message. Please try again.");
    QCOMPARE(boxes(m_front->mainWindow), (QStringList { failed, failed }));
    // Deleting in an unknown conversation drops silently.
    clearCalls(m_front->mainWindow);
    main.slotMessageDeleteMessage(QStringLiteral("no-such-convo"), QStringLiteral("m1"), false);
    QCOMPARE(calledNames(m_front->mainWindow), QStringList());
}

void tst_QuickMainCommands::sending()
{
    TovraConvo *bob = oneToOne(contact(QStringLiteral("bob")));
    TovraConvo *carol = oneToOne(contact(QStringLiteral("carol")));
    attachLists();
    tovraQuickMain &main = *m_front->main;
    ActiveConvoController *activator = main.convoActivator();
    QSignalSpy cleared(activator, &ActiveConvoController::draftCleared);

    // Carol's draft is typed and then left by closing the conversation. It has to survive
    // everything done in Bob's conversation until the end of the case.
    activator->activateConvo(carol->vGroupId());
    activator->setDraftMessage(QStringLiteral("for carol"));
    activator->deactivateAllConvos();
    QMetaObject::invokeMethod(m_front->mainWindow, "newMessageEntered");
    QCOMPARE(m_front->app.calls, QStringList()); // nothing open: nothing sent
    QCOMPARE(cleared.count(), 0);

    // Without a composer the text cannot leave: the connection box, as for a missing worker. A
    // refused text is never erased: the field keeps it for another try.
    activator->activateConvo(bob->vGroupId());
    activator->setDraftMessage(QStringLiteral("hello bob"));
    clearCalls(m_front->mainWindow);
    QMetaObject::invokeMethod(m_front->mainWindow, "newMessageEntered");
    QCOMPARE(boxes(m_front->mainWindow),
        QStringList { "Connection Issue|Currently can not connect to server. Please try again at "
                      "a later time." });
    QCOMPARE(activator->getDraftMessage(), QStringLiteral("hello bob"));
    // draftCleared is what would empty the input field, so it must not come for a text that was
    // not accepted.
    QCOMPARE(cleared.count(), 0);

    // The composer's refusals reach the user from the front end itself (this one has no service
    // to queue on, so a text that passes every check ends in the connection box); the
    // application controller hears of none of them.
    MessageComposer composer(nullptr);
    tovraQuickMain::Services services;
    services.composer = &composer;
    // From here on the controller has a composer, and a text is checked by it before the missing
    // service can matter.
    main.useServices(services);
    // The longest text that passes has 9999 characters. With five white-space characters at the
    // end, 10004 are typed but 9999 count, and the text passes. With 9997 letters, a space, a line
    // break and one more letter, the white space is inside and counts: 9997 + 2 + 1 = 10000, which
    // is too long.
    const QString x9999(9999, QLatin1Char('x'));
    const QString connection = QStringLiteral(
        "Connection Issue|Currently can not connect to server. Please try again at a later time.");
    const struct
    {
        QString typed;
        QStringList boxes;
    } cases[] = {
        { QStringLiteral(" \n\t "), {} },
        { QString(10000, QLatin1Char('x')), { "|Message too long" } },
        // Only the white space at the very end is left out of the length.
        { x9999 + QStringLiteral(" \n \n\t"), { connection } },
        { x9999.left(9997) + QStringLiteral(" \nx"), { "|Message too long" } },
        { QStringLiteral("hello bob"), { connection } },
    };
    // The cases run in one conversation, each replacing the previous draft. The text left in the
    // field must equal the typed one exactly, including the white space that the length check
    // ignores; text of white space alone is dropped without a box, yet stays in the field.
    for (const auto &c : cases) {
        clearCalls(m_front->mainWindow);
        activator->setDraftMessage(c.typed);
        QMetaObject::invokeMethod(m_front->mainWindow, "newMessageEntered");
        QCOMPARE(boxes(m_front->mainWindow), c.boxes);
        QCOMPARE(activator->getDraftMessage(), c.typed);
    }
    QCOMPARE(cleared.count(), 0);
    QCOMPARE(m_front->app.calls, QStringList());
    activator->activateConvo(carol->vGroupId());
    QCOMPARE(activator->getDraftMessage(), QStringLiteral("for carol")); // other drafts stay
    activator->activateConvo(bob->vGroupId());
    // This is the text of the last case in the table, so a case added after it changes what is
    // expected here.
    QCOMPARE(activator->getDraftMessage(), QStringLiteral("hello bob"));
}

void tst_QuickMainCommands::loginStateAndAnnouncements()
{
    tovraQuickMain &main = *m_front->main;
    DashboardData *dashboard = main.dashboardData();
    ActiveConvoController *activator = main.convoActivator();
    // Nothing is announced before the login completed.
    main.showInboxNotification(nullptr);
    QCOMPARE(m_front->app.calls, QStringList());

    // The load status and the login animation are set to values that completing the login has to
    // change; otherwise the checks below could pass without anything happening.
    main.inviteModel()->setLoadStatus(QStringLiteral("loaded"));
    dashboard->setLoginAnimation(true);
    QSignalSpy pictures(dashboard, &DashboardData::profilePicChanged);
    dashboard->setLoginCompleted(true);
    QVERIFY(activator->listsReady());
    QVERIFY(activator->displayLanding());
    // The list can't be requested without a runtime, and the earlier "loaded" must not stay on as
    // if it were still true.
    QCOMPARE(main.inviteModel()->loadStatus(), QStringLiteral("unavailable"));
    QVERIFY(!dashboard->loginAnimation());
    QCOMPARE(pictures.count(), 1); // no own picture: only the reload announcement

    // Without a message only the unread indication is refreshed.
    main.showInboxNotification(nullptr);
    // The same call with a null message that was dropped before the login now gets through; the
    // completed login is what opens the way.
    QCOMPARE(m_front->app.calls, QStringList { "showMessageNotification(false,false)" });

    // Leaving the logged-in state closes it again: the lists are not ready, and a notification
    // produces no call.
    dashboard->setLoginCompleted(false);
    QVERIFY(!activator->listsReady());
    m_front->app.calls.clear();
    main.showInboxNotification(nullptr);
    QCOMPARE(m_front->app.calls, QStringList());
}

void tst_QuickMainCommands::groupCreation()
{
    TovraUser *bob = contact(QStringLiteral("bob"));
    TovraUser *carol = contact(QStringLiteral("carol"));
    TovraConvo *group
        = groupOrRoom(QStringLiteral("G-existing"), TovraConvo::Group, QString(), { bob, carol });
    // The existing group has to be stored with its members, since the second step below expects it
    // to be found again by its member set.
    QVERIFY(synchronize(group));
    attachLists();
    tovraQuickMain &main = *m_front->main;
    const QString bobId = bob->userId();
    const QString carolId = carol->userId();
    // Empty entries in the member list are skipped, so an empty id would not fail by itself: it
    // would quietly make the member set smaller and change what the steps below test.
    QVERIFY(!bobId.isEmpty() && !carolId.isEmpty());

    // An unknown member ends the create at once, with its id in the message.
    main.slotCreateGroupConvo(bobId + QStringLiteral(",nobody-there"), 3600, 0);
    // The order matters: the box with the reason is shown before the screen is told that the
    // create failed.
    QCOMPARE(calledNames(m_front->mainWindow),
        (QStringList { "showMessageBox", "createConvoCreateFailed" }));
    QCOMPARE(
        boxes(m_front->mainWindow), QStringList { "|Error finding user record for nobody-there" });

    // The same members again (doubled and trailing commas too): the group opens, nothing is
    // asked of the server (which, with no runtime here, would end in "Error verifying users!").
    clearCalls(m_front->mainWindow);
    // The text reads ",carol,,bob,bob,". Without the empty entries and the repeated id it leaves
    // Carol and Bob, the same set as in the existing group although the order is different.
    main.slotCreateGroupConvo(QStringLiteral(",") + carolId + QStringLiteral(",,") + bobId
            + QStringLiteral(",") + bobId + QStringLiteral(","),
        3600, 0);
    QCOMPARE(calledNames(m_front->mainWindow), QStringList { "createConvoCreateSucceeded" });
    // The group that opens is the existing one, not a new one with the same members.
    QCOMPARE(main.convoActivator()->vgroupID(), group->vGroupId());

    // New members need the server's check; it cannot be posted here and the screen is told.
    clearCalls(m_front->mainWindow);
    // Bob alone is a part of the existing group's members, which is not enough for a match: the
    // whole set must agree.
    main.slotCreateGroupConvo(bobId, 3600, 0);
    QCOMPARE(boxes(m_front->mainWindow), QStringList { "|Error verifying users!" });
    QCOMPARE(calledNames(m_front->mainWindow).last(), QStringLiteral("createConvoCreateFailed"));

    // Editing an unknown group reports it.
    clearCalls(m_front->mainWindow);
    main.slotEditGroupConvo(QStringLiteral("no-such-group"), bobId, false, QString());
    QCOMPARE(boxes(m_front->mainWindow), QStringList { "|Failed to retrieve group conversation!" });
    QCOMPARE(calledNames(m_front->mainWindow).last(), QStringLiteral("editConvoEditFailed"));
}

void tst_QuickMainCommands::conversationSettings()
{
    TovraConvo *bob = oneToOne(contact(QStringLiteral("bob")));
    attachLists();
    tovraQuickMain &main = *m_front->main;
    main.convoActivator()->activateConvo(bob->vGroupId());
    // Remembered because the refused change must leave whatever lifetime the conversation started
    // with.
    const qint32 before = bob->destructTime;

    main.slotChangeTTL(bob->vGroupId(), TovraConvo::kMinimumLifetime - 1);
    QCOMPARE(bob->destructTime, before); // below the minimum: refused
    // The conversation itself changes at once, before any queued event is delivered; the open
    // conversation's view is checked separately below.
    main.slotChangeTTL(bob->vGroupId(), 7200);
    QCOMPARE(bob->destructTime, 7200);

    main.slotChangeBOR(bob->vGroupId(), 30);
    QCOMPARE(bob->bor, 30);

    // Makes sure that the mute seen afterwards comes from the call and was not there from the
    // start.
    QVERIFY(!bob->isMuted());
    main.slotSetConvoNotification(bob->vGroupId(), true);
    // The value true mutes, and convoNotifyMe() below also turns true for the muted conversation.
    // Both names read the other way round, so go by the value when changing either.
    QVERIFY(bob->isMuted());
    // The list hears of the change queued; the open conversation shows it then.
    ModelThreads::deliver();
    QTRY_VERIFY(main.convoActivator()->convoNotifyMe());
    QCOMPARE(main.convoActivator()->convoTTL(), 7200);
    QCOMPARE(main.convoActivator()->convoBOR(), 30);

    // Unknown conversations change nothing and do not fail.
    main.slotChangeTTL(QStringLiteral("nope"), 7200);
    main.slotChangeBOR(QStringLiteral("nope"), 7200);
    main.slotSetConvoNotification(QStringLiteral("nope"), true);
    // The record was not cleared in this case, so this also covers the refused lifetime above: it
    // changes nothing and shows no box.
    QCOMPARE(calledNames(m_front->mainWindow), QStringList());
}

void tst_QuickMainCommands::burnOnReadWithinTheNetworksMaximum_data()
{
    QTest::addColumn<int>("networkMaximum"); // 0: the network sets none
    QTest::addColumn<int>("expiry"); // 0: the conversation has none
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("stored");
    // The stored value is the smaller of the choice and the network's maximum: 7200 against 3600
    // gives 3600.
    QTest::newRow("no expiry, above the maximum") << 3600 << 0 << 7200 << 3600;
    // The conversation's own expiry of 86400 would leave room for 7200, but the network's maximum
    // still cuts it to 3600.
    QTest::newRow("expiry, above the maximum") << 3600 << 86400 << 7200 << 3600;
    QTest::newRow("at the maximum") << 3600 << 0 << 3600 << 3600;
    QTest::newRow("below the maximum") << 3600 << 0 << 60 << 60;
    // A maximum of 0 means no limit. Taken as a number, it would cut every choice to 0.
    QTest::newRow("no maximum") << 0 << 0 << 90000 << 90000;
}

void tst_QuickMainCommands::burnOnReadWithinTheNetworksMaximum()
{
    QFETCH(int, networkMaximum);
    QFETCH(int, expiry);
    QFETCH(int, chosen);
    QFETCH(int, stored);
    TovraTestHosts::shared().model.on_maxMessageBOR = [networkMaximum] { return networkMaximum; };
    TovraConvo *bob = oneToOne(contact(QStringLiteral("bob")));
    attachLists();
    bob->destructTime = expiry;
    // A starting value that no row expects, so a command that changed nothing would fail in each
    // row.
    bob->bor = 1;
    m_front->main->slotChangeBOR(bob->vGroupId(), chosen);
    // Reset before the comparison, because a failing QCOMPARE returns at once and the shared host
    // would carry this row's maximum into later cases.
    TovraTestHosts::shared().model.on_maxMessageBOR = nullptr;
    QCOMPARE(bob->bor, stored);
}

void tst_QuickMainCommands::removedConversations_data()
{
    // The row names give the numbers their meaning: 0 is a one-to-one, 1 a room, 2 a group.
    QTest::addColumn<int>("type");
    // The same reason can act differently by type: 2 takes an open room to the landing page but
    // leaves an open group where it is.
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("byThisClient");
    QTest::addColumn<bool>("open");
    // Whether the landing page shows afterwards. In these rows it takes an open conversation and a
    // reason that the front end handles for its type.
    QTest::addColumn<bool>("landing");
    QTest::addColumn<QStringList>("mainCalls");
    const QString deleted = QStringLiteral("showMessageBox");
    // The box is for a user who is looking at the room and did not delete it. The next two rows
    // take away one condition each, and the box goes with it.
    QTest::newRow("room deleted by another moderator while open")
        << 1 << 2 << false << true << true << QStringList { deleted };
    QTest::newRow("room deleted by another moderator, not open")
        << 1 << 2 << false << false << false << QStringList();
    QTest::newRow("room deleted here") << 1 << 2 << true << true << true << QStringList();
    QTest::newRow("removed from the open room")
        << 1 << 3 << false << true << true << QStringList { deleted };
    QTest::newRow("open room left") << 1 << 4 << true << true << true << QStringList();
    // The room was open, yet the front end stays on it: this reason brings neither the landing
    // page nor a box.
    QTest::newRow("room cleaned up locally") << 1 << 1 << true << true << false << QStringList();
    QTest::newRow("open group left") << 2 << 4 << true << true << true << QStringList();
    QTest::newRow("group, other reason") << 2 << 2 << false << true << false << QStringList();
    QTest::newRow("open one-to-one deleted")
        << 0 << 5 << true << true << true << QStringList { "hideSendVerificationVideoFor1to1" };
    // Hiding the verification video does not depend on the conversation being open; moving to the
    // landing page does, as the row above shows.
    QTest::newRow("one-to-one deleted, not open")
        << 0 << 5 << true << false << false << QStringList { "hideSendVerificationVideoFor1to1" };
    QTest::newRow("one-to-one, other reason") << 0 << 1 << true << true << false << QStringList();
}

void tst_QuickMainCommands::removedConversations()
{
    QFETCH(int, type);
    QFETCH(int, reason);
    QFETCH(bool, byThisClient);
    QFETCH(bool, open);
    QFETCH(bool, landing);
    TovraConvo *convo = type == TovraConvo::OneToOne
        ? oneToOne(contact(QStringLiteral("bob")))
        : groupOrRoom(QStringLiteral("X-removed"), type, QStringLiteral("Lobby"),
            { contact(QStringLiteral("bob")) });
    // A one-to-one needs no synchronizing here; the short circuit skips it, so only rooms and
    // groups are stored with their members.
    QVERIFY(type == TovraConvo::OneToOne || synchronize(convo));
    attachLists();
    tovraQuickMain &main = *m_front->main;
    if (open)
        main.convoActivator()->activateConvo(convo->vGroupId());
    // The landing page must be hidden before the removal, or a row that expects it would pass
    // without the slot doing anything.
    QVERIFY(!main.convoActivator()->displayLanding());
    // The deletion record as the managers leave it; the list row itself stays.
    convo->deleteReason = reason;
    convo->deleteSilently = byThisClient;
    // The caller says whether the conversation was open. The argument has to match what was really
    // activated above, so both come from the same column.
    main.slotConvoDeleted(convo, open);
    QCOMPARE(main.convoActivator()->displayLanding(), landing);
    QTEST(calledNames(m_front->mainWindow), "mainCalls");
    // The rows above only name the call, so these two checks tell the texts apart: a deleted room
    // and a removed member both end in showMessageBox.
    if (type == TovraConvo::Room && reason == 2 && !byThisClient && open)
        QCOMPARE(boxes(m_front->mainWindow), QStringList { "|This room has been deleted" });
    if (type == TovraConvo::Room && reason == 3)
        QCOMPARE(boxes(m_front->mainWindow), QStringList { "|You've been removed from this room" });
}

void tst_QuickMainCommands::callCommandsWithoutCallManager()
{
    tovraQuickMain &main = *m_front->main;
    QObject *call = m_front->callWindow;
    // No call manager: the call button, accepting and joining do nothing.
    QMetaObject::invokeMethod(m_front->mainWindow, "signalAudioVideoButtonPress");
    main.handleAcceptCall();
    main.handleJoinMeeting(QStringLiteral("c"), QByteArray("k"), QStringLiteral("u"),
        QStringLiteral("v"), QStringLiteral("s"), QStringLiteral("m"), QStringList());
    // Without a manager the call window must not even open, since nothing could later close it
    // with a result.
    QCOMPARE(calledNames(call), QStringList());
    QCOMPARE(calledNames(m_front->mainWindow), QStringList());

    // The mirrors reach the call window with their values.
    main.updateAudioMuteState(true);
    main.updateCameraMuteState(false);
    main.showCallInviteNotificationToast(QStringLiteral("bob"), { QStringLiteral("carol") });
    QCOMPARE(calledNames(call),
        (QStringList {
            "updateAudioMuteState", "updateCameraMuteState", "showInviteNotificationToast" }));
    // value(0) is the first recorded call and holds its list of arguments; for the toast below,
    // value(1) picks that call's second argument, the invited names.
    QCOMPARE(
        calledArgs(call, QStringLiteral("updateAudioMuteState")).value(0), QVariantList { true });
    QCOMPARE(calledArgs(call, QStringLiteral("showInviteNotificationToast")).value(0).value(1),
        QVariant(QStringList { QStringLiteral("carol") }));

    // Hanging up without a call leaves no call behind.
    clearCalls(call);
    // A call is noted in the dashboard by hand, so that hanging up has something to clear even
    // though no manager is there to end it.
    main.dashboardData()->setCall(true, QStringLiteral("v"));
    QMetaObject::invokeMethod(call, "signalStopAudioVideoSession");
    QVERIFY(!main.dashboardData()->inCall());
    QCOMPARE(main.dashboardData()->callID(), QString());

    // A screen share asks for the floating controls and makes their native window; with no
    // screens offered yet the index past the list shares id 0, which nothing sends.
    QQuickWindow floating;
    // Set before the share starts. The native handle checked below shows that this very window is
    // the one the front end was given.
    FrontTest::callLog(call)->setProperty("floating", QVariant::fromValue<QObject *>(&floating));
    QMetaObject::invokeMethod(call, "signalStartScreenShare", Q_ARG(int, 3), Q_ARG(bool, false));
    // The record was last cleared before the hang-up, so this also shows that hanging up called
    // nothing on the call window.
    QCOMPARE(calledNames(call), QStringList { "getFloatingCallControlsWindow" });
    // A QWindow has no platform handle until it is created natively. The window is not shown here,
    // so the handle can only come from the front end's request.
    QVERIFY(floating.handle());
}

void tst_QuickMainCommands::screenShareNamesTheOfferedScreen()
{
    // One desktop of our layer for the one offscreen screen: the chooser offers index 0.
    QCOMPARE(KaloAVSetDevices("screen:640x480 desk"), 0);
    // Taken from the engine's root context, so the case refreshes the same provider that the
    // screens use. A missing property or another type gives null and stops at the check below.
    auto *screens = qobject_cast<ScreenCaptureImageProvider *>(
        m_front->main->engine()
            ->rootContext()
            ->contextProperty(QStringLiteral("screenCaptureImageProvider"))
            .value<QObject *>());
    QVERIFY(screens);
    // Must follow the change of devices: the offered list is read again here, and the indexes used
    // below refer to it.
    screens->refresh();
    QCOMPARE(screens->numImages(), 1);

    QObject *call = m_front->callWindow;
    QQuickWindow floating;
    FrontTest::callLog(call)->setProperty("floating", QVariant::fromValue<QObject *>(&floating));
    // The excluded window is global state. Starting from null makes the first check speak for the
    // two refused shares alone.
    setExcludedShareWindow(nullptr);
    // Past the list, or a window while none is offered: nothing is shared, nothing left out.
    QMetaObject::invokeMethod(call, "signalStartScreenShare", Q_ARG(int, 1), Q_ARG(bool, false));
    QMetaObject::invokeMethod(call, "signalStartScreenShare", Q_ARG(int, 0), Q_ARG(bool, true));
    QCOMPARE(excludedShareWindow().data(), nullptr);
    // The offered screen: the floating controls stay out of its pictures.
    QMetaObject::invokeMethod(call, "signalStartScreenShare", Q_ARG(int, 0), Q_ARG(bool, false));
    // Index 0 was refused above when a window was asked for and is accepted now for a screen: the
    // index counts within the kind that the second argument selects.
    QCOMPARE(excludedShareWindow().data(), &floating);
    // The floating window is a local object, so the global must let go of it before the function
    // ends; the devices are put back for later cases as well.
    setExcludedShareWindow(nullptr);
    QCOMPARE(KaloAVSetDevices(nullptr), 0);
}

void tst_QuickMainCommands::configurationFileRefusals()
{
    tovraQuickMain &main = *m_front->main;
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.cfg"));
    const QString garbage = dir.filePath(QStringLiteral("garbage.cfg"));
    {
        // Opening for writing is enough to create the file with zero bytes. The inner block closes
        // both files, so the garbage text is on disk before the slot reads it.
        QFile file(empty);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QFile other(garbage);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("not a configuration");
    }
    // Not a local file, missing, empty: a box that says so and names the file.
    const QString missing = dir.filePath(QStringLiteral("missing"));
    main.slotLoadBootStrapFile(QStringLiteral("https://example.com/boot.cfg"), QStringLiteral("p"));
    main.slotLoadBootStrapFile(garbage, QStringLiteral("p")); // a path, not a file URL
    main.slotLoadBootStrapFile(QUrl::fromLocalFile(missing).toString(), QString());
    main.slotLoadBootStrapFile(QUrl::fromLocalFile(empty).toString(), QString());
    // Neither opened by the passphrase nor plain JSON, and plain text: no configuration.
    main.slotLoadBootStrapFile(QUrl::fromLocalFile(garbage).toString(), QStringLiteral("p"));
    const QString title = QStringLiteral("Configuration file error|");
    // The first two names appear just as they were passed in, because they were not accepted as
    // local files. For real file URLs the path is shown with the platform's own separators, hence
    // the conversion in the other three.
    QCOMPARE(boxes(m_front->mainWindow),
        (QStringList { title
                + "The configuration file https://example.com/boot.cfg is not a file on this "
                  "computer.",
            title + "The configuration file " + garbage + " is not a file on this computer.",
            title + "The configuration file " + QDir::toNativeSeparators(missing)
                + " does not exist.",
            title + "The configuration file " + QDir::toNativeSeparators(empty) + " is empty.",
            title + "The file " + QDir::toNativeSeparators(garbage)
                + " is not a valid configuration file." }));
    // None of the refused files may count as a finished registration: the screens must not move
    // on.
    QCOMPARE(calledArgs(m_front->mainWindow, QStringLiteral("registrationComplete")).size(), 0);
}

QTEST_MAIN(tst_QuickMainCommands)
#include "tst_QuickMainCommands.moc"
