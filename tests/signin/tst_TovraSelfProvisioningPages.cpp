// The self-registration helper's page history, fields and the recorder's work files: what the
// screens see before any server step.

#include "SelfProvisioningTestSupport.h"
#include "core/api/TovraRequestContext.h"
#include "core/runtime/TovraDirectories.h"
#include "signin/TovraRecorderWorkFiles.h"
#include "signin/UserSelfProvisioningHelper.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Checks what a UserSelfProvisioningHelper does by itself, with no server behind it. makeHelper()
// gives it a poster that counts a request in m_posted, discards it and reports success, so no
// reply ever comes back. The tests therefore read what the helper does inside the call: its page
// history, stored fields, signals, and the calls recorded in m_controllers. initTestCase() must
// first point the runtime directories at m_dir, because two tests use real files or file names of
// the recorder. init() clears the recorded state before each test function and each data row.
class tst_TovraSelfProvisioningPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void newHelperIsOnFirstPage();
    void setPageCutsHistoryBack_data();
    void setPageCutsHistoryBack();
    void goBackStopsAtFirstPage();
    void clearEmptiesFieldsAndHistory();
    void writersSignalOnlyOnChange();
    void beginsNeedTheirFields();
    void stepsBeforeAnyReplySendNothing();
    void videoFilenameDropsFileScheme_data();
    void videoFilenameDropsFileScheme();
    void recordingShowsWordsAndCamera();
    void recorderWorkFiles_data();
    void recorderWorkFiles();
    void goingBackRemovesOnlyWorkFiles();

private:
    std::unique_ptr<UserSelfProvisioningHelper> makeHelper();

    // Root of the runtime directories for the whole run. QTemporaryDir removes it together with
    // the test object.
    QTemporaryDir m_dir;
    RecordingControllers m_controllers;
    // Requests the helper has handed to the poster since init().
    int m_posted = 0;
};

void tst_TovraSelfProvisioningPages::initTestCase()
{
    // Comes first so that standard locations resolve to Qt's test paths and the user's own files
    // stay untouched.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    runtimeSetupDirectories(m_dir.path());
    // mkpath(".") creates the verify folder itself with its parents.
    // goingBackRemovesOnlyWorkFiles() opens files in it directly and would fail without it.
    QVERIFY(runtimeVerifyDir().mkpath(QStringLiteral(".")));
}

void tst_TovraSelfProvisioningPages::init()
{
    // Assigning a new object drops the calls recorded by the previous row, while the address that
    // makeHelper() passes on stays the same.
    m_controllers = RecordingControllers();
    m_posted = 0;
}

std::unique_ptr<UserSelfProvisioningHelper> tst_TovraSelfProvisioningPages::makeHelper()
{
    // The helper receives a pointer to m_controllers and the lambda captures this, so a helper has
    // to be gone before the test object is. The unique_ptr held by each test sees to that.
    return std::make_unique<UserSelfProvisioningHelper>(
        &m_controllers, nullptr, [this](TovraRequestContext *context) {
            ++m_posted;
            // The request is never run. deleteLater() leaves the context valid until control is
            // back in the event loop, so the helper can still touch it after the poster returns.
            context->deleteLater();
            return true;
        });
}

void tst_TovraSelfProvisioningPages::newHelperIsOnFirstPage()
{
    auto helper = makeHelper();
    QCOMPARE(helper->page(), 0);
    // The history is never empty at the start: the first page is already its one entry.
    QCOMPARE(helper->pageHistory(), QList<int> { 0 });
    QVERIFY(!helper->inRegistrationProcess());
}

void tst_TovraSelfProvisioningPages::setPageCutsHistoryBack_data()
{
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<QList<int>>("history");
    QTest::addColumn<int>("announced");
    // The first 3 extends {0} to {0, 3} and signals; the second 3 is already the current page and
    // changes nothing.
    QTest::newRow("same page twice signals once")
        << QList<int> { 3, 3 } << QList<int> { 0, 3 } << 1;
    // The history grows to {0, 1, 2, 3}. The last 1 is found at the second place and what follows
    // it is dropped, leaving {0, 1}. All four calls changed the page, hence four signals.
    QTest::newRow("page reached again cuts back")
        << QList<int> { 1, 2, 3, 1 } << QList<int> { 0, 1 } << 4;
    // 4 and 5 give {0, 4, 5}, then 0 cuts back to {0}: three changes.
    QTest::newRow("back to the first page") << QList<int> { 4, 5, 0 } << QList<int> { 0 } << 3;
    QTest::newRow("current page again") << QList<int> { 0 } << QList<int> { 0 } << 0;
}

void tst_TovraSelfProvisioningPages::setPageCutsHistoryBack()
{
    QFETCH(QList<int>, pages);
    QFETCH(QList<int>, history);
    QFETCH(int, announced);
    auto helper = makeHelper();
    QSignalSpy changed(helper.get(), &UserSelfProvisioningHelper::pageChanged);
    for (int page : pages)
        helper->setPage(page);
    QCOMPARE(helper->pageHistory(), history);
    QCOMPARE(changed.size(), announced);
    // The current page is the last entry of the history; the two must not drift apart.
    QCOMPARE(helper->page(), history.last());
}

void tst_TovraSelfProvisioningPages::goBackStopsAtFirstPage()
{
    auto helper = makeHelper();
    helper->setPage(1);
    helper->setPage(2);
    // Created after the two setPage() calls so that it counts the steps back alone.
    QSignalSpy changed(helper.get(), &UserSelfProvisioningHelper::pageChanged);
    helper->goBackOneStep();
    QCOMPARE(helper->page(), 1);
    helper->goBackOneStep();
    // The calls go 2 to 1, 1 to 0, and then find nothing before page 0. The third one neither
    // moves nor signals, which leaves two signals.
    helper->goBackOneStep();
    QCOMPARE(helper->page(), 0);
    QCOMPARE(changed.size(), 2);
}

void tst_TovraSelfProvisioningPages::clearEmptiesFieldsAndHistory()
{
    auto helper = makeHelper();
    helper->setEmail(QStringLiteral("a@b.com"));
    helper->setCellphone(QStringLiteral("+15550100"));
    helper->setPassword(QStringLiteral("kept-pass"));
    helper->setFlagImg(QStringLiteral("flag.png"));
    helper->setValidEmail(true);
    helper->setNetworkName(QStringLiteral("Acme"));
    helper->setPage(4);
    QSignalSpy cleared(helper.get(), &UserSelfProvisioningHelper::clearAll);
    QSignalSpy finished(helper.get(), &UserSelfProvisioningHelper::processFinished);
    helper->clear();
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(finished.size(), 1);
    // A cleared helper reports -1, not 0: it is on no page until setPage() is called again, as the
    // end of this test does.
    QCOMPARE(helper->page(), -1);
    QVERIFY(helper->email().isEmpty());
    QVERIFY(helper->cellphone().isEmpty());
    QVERIFY(!helper->validEmail());
    QVERIFY(helper->networkName().isEmpty());
    // The kept password goes too; only the flag image outlives a clear.
    QVERIFY(helper->password().isEmpty());
    QCOMPARE(helper->flagImg(), QStringLiteral("flag.png"));
    helper->setPage(0);
    QCOMPARE(helper->page(), 0);
}

void tst_TovraSelfProvisioningPages::writersSignalOnlyOnChange()
{
    auto helper = makeHelper();
    QSignalSpy email(helper.get(), &UserSelfProvisioningHelper::emailChanged);
    QSignalSpy name(helper.get(), &UserSelfProvisioningHelper::networkNameChanged);
    QSignalSpy admin(helper.get(), &UserSelfProvisioningHelper::networkAdminEmailChanged);
    QSignalSpy logo(helper.get(), &UserSelfProvisioningHelper::networkLogoChanged);
    QSignalSpy domain(helper.get(), &UserSelfProvisioningHelper::invalidEmailDomainChanged);
    // Both rounds write the same values. A writer that compares first signals once, one that does
    // not signals twice.
    for (int i = 0; i < 2; ++i) {
        helper->setEmail(QStringLiteral("a@b.com"));
        helper->setNetworkName(QStringLiteral("Acme"));
        helper->setNetworkAdminEmail(QStringLiteral("admin@acme.com"));
        helper->setNetworkLogo(QStringLiteral("image://imageserver/invite_1"));
        helper->setInvalidEmail(true);
    }
    QCOMPARE(email.size(), 1);
    QCOMPARE(logo.size(), 1);
    QCOMPARE(domain.size(), 1);
    // The network's name and administrator are announced on every write.
    QCOMPARE(name.size(), 2);
    QCOMPARE(admin.size(), 2);
}

void tst_TovraSelfProvisioningPages::beginsNeedTheirFields()
{
    auto helper = makeHelper();
    QSignalSpy email(helper.get(), &UserSelfProvisioningHelper::emailChanged);
    // Each of these three calls lacks a required text. They must return before posting and before
    // storing the address, which is why the emailChanged spy stays at zero too.
    helper->cloudBegin(QStringLiteral("a@b.com"), QString());
    helper->cloudBegin(QString(), QStringLiteral("CODE"));
    helper->forgotPasswordBegin(QString());
    QCOMPARE(m_posted, 0);
    QCOMPARE(email.size(), 0);
    // Blanks around the address and the code are cut off before they are stored.
    helper->cloudBegin(QStringLiteral("  a@b.com "), QStringLiteral(" CODE "));
    QCOMPARE(m_posted, 1);
    QCOMPARE(helper->email(), QStringLiteral("a@b.com"));
    QCOMPARE(helper->invitecode(), QStringLiteral("CODE"));
    QCOMPARE(helper->step(), 1);
    helper->onPremBegin(QStringLiteral(" bob "), QStringLiteral(" pw "), QStringLiteral(" tok "));
    QCOMPARE(helper->username(), QStringLiteral("bob"));
    // Unlike the user name and the token, a password is not trimmed, since blanks can belong to
    // it.
    QCOMPARE(helper->password(), QStringLiteral(" pw ")); // as given
    QCOMPARE(helper->regToken(), QStringLiteral("tok"));
    QCOMPARE(helper->step(), 0);
    helper->forgotPasswordBegin(QStringLiteral("a@b.com"));
    QCOMPARE(helper->step(), 6);
    // One request for each of the three complete begins. An earlier begin that is still unanswered
    // does not hold back the next.
    QCOMPARE(m_posted, 3);
}

void tst_TovraSelfProvisioningPages::stepsBeforeAnyReplySendNothing()
{
    auto helper = makeHelper();
    helper->setCellphone(QStringLiteral("+15550100"));
    helper->setVerificationCodeCell(QStringLiteral("123456"));
    // The phone number and the code are both set, so the missing server reply is what stops these
    // calls. The page must stay as well, although sendPhoneVerification() normally moves to page 3
    // at once.
    helper->sendPhoneVerification();
    helper->testEnteredSMSCode();
    QCOMPARE(m_posted, 0);
    QCOMPARE(helper->page(), 0);
    // No address and no user name: nothing for the controller to register.
    helper->registerWithPassword(QStringLiteral("pw-1234"));
    QCOMPARE(m_controllers.resets, 0);
    QVERIFY(m_controllers.registrations.isEmpty());
}

void tst_TovraSelfProvisioningPages::videoFilenameDropsFileScheme_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("stored");
    QTest::newRow("unix path") << QStringLiteral("file:///tmp/v.mp4")
                               << QStringLiteral("/tmp/v.mp4");
    QTest::newRow("windows path keeps its slash")
        << QStringLiteral("file:///C:/v.mp4") << QStringLiteral("/C:/v.mp4");
    // The scheme is compared with its case, so this text is stored whole.
    QTest::newRow("capital scheme stays")
        << QStringLiteral("FILE:///tmp/v.mp4") << QStringLiteral("FILE:///tmp/v.mp4");
    QTest::newRow("plain path") << QStringLiteral("/tmp/v.mp4") << QStringLiteral("/tmp/v.mp4");
}

void tst_TovraSelfProvisioningPages::videoFilenameDropsFileScheme()
{
    QFETCH(QString, url);
    QFETCH(QString, stored);
    auto helper = makeHelper();
    helper->setVideoFilename(url);
    QCOMPARE(helper->videoFilename(), stored);
}

void tst_TovraSelfProvisioningPages::recordingShowsWordsAndCamera()
{
    auto helper = makeHelper();
    QSignalSpy camera(helper.get(), &UserSelfProvisioningHelper::turnOnCamera);
    helper->setPage(4);
    helper->beginRecording();
    QCOMPARE(m_controllers.renewals, 1);
    // One call with both words in one list, not one call for each word.
    const QList<QStringList> shown { { QStringLiteral("amber"), QStringLiteral("harbor") } };
    QCOMPARE(m_controllers.shownWords, shown);
    QCOMPARE(helper->page(), 5);
    QCOMPARE(camera.size(), 1);
}

void tst_TovraSelfProvisioningPages::recorderWorkFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("workFile");
    QTest::newRow("microphone") << QStringLiteral("audio.wav") << true;
    // Frame names need at least three digits: 000 and 1000 count as frames, while 01 further down
    // does not.
    QTest::newRow("frame") << QStringLiteral("image_000.jpg") << true;
    QTest::newRow("frame 1000") << QStringLiteral("image_1000.jpg") << true;
    QTest::newRow("raw video") << QStringLiteral("video_uncompressed.wmv") << true;
    QTest::newRow("raw video mp4") << QStringLiteral("video_uncompressed.mp4") << true;
    QTest::newRow("compressed") << QStringLiteral("video_compressed.mp4") << true;
    // A name in UUID form with .mp4 is a work file. The contact files below share the extension
    // and differ by their 64-character base name.
    QTest::newRow("copy for the screen")
        << QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e.mp4") << true;
    const QString hash(64, QLatin1Char('a'));
    QTest::newRow("contact video") << hash + QStringLiteral(".wmv") << false;
    QTest::newRow("contact download") << hash + QStringLiteral(".mp4") << false;
    QTest::newRow("contact version") << hash + QStringLiteral(".vdata_ver") << false;
    QTest::newRow("short frame number") << QStringLiteral("image_01.jpg") << false;
    // The whole name has to match; ending in a known name is not enough.
    QTest::newRow("lookalike") << QStringLiteral("xaudio.wav") << false;
}

void tst_TovraSelfProvisioningPages::recorderWorkFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, workFile);
    QCOMPARE(TovraRecorderWorkFiles::isWorkFile(name), workFile);
}

void tst_TovraSelfProvisioningPages::goingBackRemovesOnlyWorkFiles()
{
    const QDir verify = runtimeVerifyDir();
    const QString contactVideo = verify.absoluteFilePath(QString(64, QLatin1Char('b')) + ".wmv");
    const QStringList work { verify.absoluteFilePath("audio.wav"),
        verify.absoluteFilePath("image_000.jpg"), verify.absoluteFilePath("video_compressed.mp4") };
    // Each QFile closes at the end of its round, so no handle is open when the helper deletes the
    // files.
    for (const QString &path : work + QStringList { contactVideo }) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    auto helper = makeHelper();
    // The helper is still on page 0, so there is no page to go back to, yet the work files are
    // removed all the same.
    helper->goBackOneStep();
    for (const QString &path : work)
        QVERIFY2(!QFile::exists(path), qPrintable(path));
    QVERIFY(QFile::exists(contactVideo));
}

QTEST_MAIN(tst_TovraSelfProvisioningPages)
#include "tst_TovraSelfProvisioningPages.moc"
