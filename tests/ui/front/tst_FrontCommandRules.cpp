// The front-end commands' small decisions: sign-in download progress, the picture crop, the
// invitation address, member lists and moderators, the tray notification of an incoming message,
// the shared screen's id and the links handed to the desktop.

#include "ui/front/FrontCommandRules.h"

#include <QImage>
#include <QtTest>

#include <climits>

using namespace FrontCommandRules;

// Checks free functions that turn plain values into a decision, with no window, server or
// application object behind them. Apart from shareId, each test reads one row of its _data table,
// calls the function under test and compares the result with the row's expected columns. No state
// passes between tests, so rows can be added or reordered freely.
class tst_FrontCommandRules : public QObject
{
    Q_OBJECT
private slots:
    void downloadProgress_data();
    void downloadProgress();
    void centredSquare_data();
    void centredSquare();
    void profilePicture_data();
    void profilePicture();
    void inviteAddress_data();
    void inviteAddress();
    void ids_data();
    void ids();
    void inboxNotification_data();
    void inboxNotification();
    void shareId();
    void openableLinks_data();
    void openableLinks();
};

void tst_FrontCommandRules::downloadProgress_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    // An empty optional is mapped to -1 by the test, so "no update" fits in an int column.
    QTest::addColumn<int>("percent"); // -1: the progress stays

    // The threshold lies between 100 and 101 messages: a total of 100 gives no progress even when
    // all are done, while 101 does.
    QTest::newRow("batch of 100 never moves") << 50 << 100 << -1;
    QTest::newRow("batch of 100, all done") << 100 << 100 << -1;
    // 50 * 100 / 101 is about 49.5 and rounds to 50.
    QTest::newRow("batch of 101 moves") << 50 << 101 << 50;
    QTest::newRow("batch of 101, first message") << 1 << 101 << 1;
    QTest::newRow("batch of 101, all done") << 101 << 101 << 100;
    // Zero done gives no value at all, not 0 percent.
    QTest::newRow("nothing done yet") << 0 << 500 << -1;
    QTest::newRow("half rounds up (0.5)") << 1 << 200 << 1;
    QTest::newRow("half rounds up (1.5)") << 6 << 400 << 2;
    // 10 of 400 is 2.5 percent. Rounding to even would give 2, so this row tells the two methods
    // apart.
    QTest::newRow("half rounds up, not to even (2.5)") << 10 << 400 << 3;
    QTest::newRow("below a half rounds down") << 249 << 1000 << 25;
    // INT_MAX / 2 times 100 does not fit in an int, so the calculation needs a wider type. The
    // exact share is just under 50 and rounds to it.
    QTest::newRow("large counts do not overflow") << INT_MAX / 2 << INT_MAX << 50;
}

void tst_FrontCommandRules::downloadProgress()
{
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(int, percent);
    // The namespace must be spelled out: inside this member function the bare name finds the test
    // slot, which hides the free function despite the using directive.
    const std::optional<int> result = FrontCommandRules::downloadProgress(done, total);
    QCOMPARE(result.value_or(-1), percent);
}

void tst_FrontCommandRules::centredSquare_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("square");
    // The side is the shorter edge, 200, and the offset is half the difference: (300 - 200) / 2 =
    // 50.
    QTest::newRow("300 x 200: from x = 50") << QSize(300, 200) << QRect(50, 0, 200, 200);
    QTest::newRow("100 x 300: from y = 100") << QSize(100, 300) << QRect(0, 100, 100, 100);
    // (201 - 100) / 2 is 50.5 and is cut to 50, leaving the spare column on the right.
    QTest::newRow("odd difference, integer division") << QSize(201, 100) << QRect(50, 0, 100, 100);
    QTest::newRow("already square") << QSize(64, 64) << QRect(0, 0, 64, 64);
}

void tst_FrontCommandRules::centredSquare()
{
    QFETCH(QSize, size);
    QTEST(FrontCommandRules::centredSquare(size), "square");
}

void tst_FrontCommandRules::profilePicture_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("kept"); // the part painted green; the rest is red
    QTest::newRow("300 x 200") << QSize(300, 200) << QRect(50, 0, 200, 200);
    // The kept square is 100 pixels wide and must be doubled to reach 200.
    QTest::newRow("100 x 300, scaled up") << QSize(100, 300) << QRect(0, 100, 100, 100);
    QTest::newRow("800 x 600, scaled down") << QSize(800, 600) << QRect(100, 0, 600, 600);
}

// Only the centred square survives, 200 pixels high and as wide.
void tst_FrontCommandRules::profilePicture()
{
    QFETCH(QSize, size);
    QFETCH(QRect, kept);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // QRect's bottom() and right() name the last pixel inside the rectangle, hence <= in both
    // loops.
    for (int y = kept.top(); y <= kept.bottom(); ++y) {
        for (int x = kept.left(); x <= kept.right(); ++x)
            picture.setPixelColor(x, y, Qt::green);
    }
    const QImage square = squareProfilePicture(picture);
    QCOMPARE(square.size(), QSize(200, 200));
    // A crop that is shifted or too large brings red into at least one corner.
    for (const QPoint &p :
        { QPoint(0, 0), QPoint(199, 0), QPoint(0, 199), QPoint(199, 199), QPoint(100, 100) }) {
        const QColor c = square.pixelColor(p);
        // The limits leave room for small colour changes from scaling, which an exact comparison
        // with pure green would not.
        QVERIFY2(c.green() > 200 && c.red() < 60, qPrintable(c.name()));
    }
}

void tst_FrontCommandRules::inviteAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("self");
    QTest::addColumn<QString>("sent"); // empty: nothing is sent
    // Spaces and the tab are trimmed at both ends, and the rest is lowered.
    QTest::newRow("spaces and capitals") << "  Ann.Lee@Example.COM \t"
                                         << "alice"
                                         << "ann.lee@example.com";
    QTest::newRow("own user name") << "alice"
                                   << "alice"
                                   << "";
    // Trimming and lowering the typed text is not enough here: self has a capital too, so the
    // comparison must ignore case on both sides.
    QTest::newRow("own user name, other letter case") << " ALICE "
                                                      << "Alice"
                                                      << "";
    QTest::newRow("empty") << ""
                           << "alice"
                           << "";
    QTest::newRow("blank") << "   "
                           << "alice"
                           << "";
    // An empty self must not block an ordinary address.
    QTest::newRow("no signed-in user") << "bob@example.com"
                                       << ""
                                       << "bob@example.com";
}

void tst_FrontCommandRules::inviteAddress()
{
    QFETCH(QString, typed);
    QFETCH(QString, self);
    QTEST(FrontCommandRules::inviteAddress(typed, self), "sent");
}

// One table feeds two functions: split is what splitIds makes of the text, and moderators is what
// withSelf makes of that list.
void tst_FrontCommandRules::ids_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("self");
    QTest::addColumn<QStringList>("split");
    QTest::addColumn<QStringList>("moderators");
    QTest::newRow("plain") << "a1,b2"
                           << "me" << QStringList { "a1", "b2" }
                           << QStringList { "a1", "b2", "me" };
    // Empty parts between commas are dropped, so no empty id gets into the list.
    QTest::newRow("doubled and trailing commas")
        << ",a1,,b2,"
        << "me" << QStringList { "a1", "b2" } << QStringList { "a1", "b2", "me" };
    // An id already listed keeps its place and is not added twice.
    QTest::newRow("self already listed")
        << "me,a1"
        << "me" << QStringList { "me", "a1" } << QStringList { "me", "a1" };
    // A plain text search would find "me" inside "mendel" and leave the creator out.
    QTest::newRow("self inside another id")
        << "mendel,a1"
        << "me" << QStringList { "mendel", "a1" } << QStringList { "mendel", "a1", "me" };
    // Ids differ by letter case, unlike the user names in inviteAddress, so "me" is still
    // appended.
    QTest::newRow("case kept") << "ME"
                               << "me" << QStringList { "ME" } << QStringList { "ME", "me" };
    // Empty text gives an empty list, not a list with one empty id.
    QTest::newRow("empty") << ""
                           << "me" << QStringList() << QStringList { "me" };
}

void tst_FrontCommandRules::ids()
{
    QFETCH(QString, text);
    QFETCH(QString, self);
    QFETCH(QStringList, split);
    QCOMPARE(splitIds(text), split);
    // withSelf receives the expected list and not the result of splitIds, so a fault in one does
    // not disturb the check of the other.
    QTEST(withSelf(split, self), "moderators");
}

void tst_FrontCommandRules::inboxNotification_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("message");
    QTest::addColumn<bool>("sameConvo");
    QTest::addColumn<bool>("windowActive");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("call");
    QTest::addColumn<bool>("show");

    // The message is already in view, so neither flag is set.
    QTest::newRow("open convo, window active: nothing")
        << true << true << true << true << true << false << false;
    // The same conversation counts as unseen once the window is inactive.
    QTest::newRow("open convo, window inactive")
        << true << true << true << false << true << true << true;
    QTest::newRow("other convo, window active")
        << true << true << false << true << true << true << true;
    // With a message but unready lists, call is false as well, so nothing is passed on.
    QTest::newRow("other convo, lists not ready")
        << true << true << false << true << false << false << false;
    QTest::newRow("no open convo") << false << true << false << true << true << true << true;
    QTest::newRow("no open convo, lists not ready")
        << false << true << false << true << false << false << false;
    QTest::newRow("no message, open convo: unread count only")
        << true << false << false << true << true << true << false;
    // Without a message, unready lists do not matter: call stays true and show stays false.
    QTest::newRow("no message, no convo: unread count only")
        << false << false << false << true << false << true << false;
}

void tst_FrontCommandRules::inboxNotification()
{
    QFETCH(bool, active);
    QFETCH(bool, message);
    QFETCH(bool, sameConvo);
    QFETCH(bool, windowActive);
    QFETCH(bool, ready);
    const InboxNotification n
        = FrontCommandRules::inboxNotification(active, message, sameConvo, windowActive, ready);
    QTEST(n.call, "call");
    QTEST(n.show, "show");
}

void tst_FrontCommandRules::shareId()
{
    const QList<quint64> screens { 11, 22 };
    QCOMPARE(FrontCommandRules::shareId(screens, 0), quint64(11));
    QCOMPARE(FrontCommandRules::shareId(screens, 1), quint64(22));
    // Index 2 equals the list's size and is the first one past the end. Such an index, a negative
    // one and an empty list give 0 instead of reading outside the list.
    QCOMPARE(FrontCommandRules::shareId(screens, 2), quint64(0));
    QCOMPARE(FrontCommandRules::shareId(screens, -1), quint64(0));
    QCOMPARE(FrontCommandRules::shareId(QList<quint64>(), 0), quint64(0));
}

// Web and mail schemes are accepted and the others here refused, so a link from a message cannot
// open a local file or run a script.
void tst_FrontCommandRules::openableLinks_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://example.com/a?b=c" << true;
    // Schemes are case-insensitive, so capitals must not cause a refusal.
    QTest::newRow("http, capital scheme") << "HTTP://example.com" << true;
    QTest::newRow("mailto") << "mailto:ann@example.com" << true;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("custom scheme") << "smb://host/share" << false;
    // A bare host name has no scheme to check and is refused, not completed to a web address.
    QTest::newRow("no scheme") << "example.com" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_FrontCommandRules::openableLinks()
{
    QFETCH(QString, url);
    QTEST(isOpenableLink(url), "opened");
}

// No application object is created; the functions under test, including the QImage work, have to
// manage without one.
QTEST_APPLESS_MAIN(tst_FrontCommandRules)
#include "tst_FrontCommandRules.moc"
