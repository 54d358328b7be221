// Two people read each other in the real message list: both programs sign in through the sign-in
// screen on the loopback deployment; the first makes a room with the second and mentions him from
// the mention popup in a text with a web link and a file link; he (automatic unlocking off)
// unlocks it through the cover, reads it, follows the links and replies; she stars the reply; he
// copies both bubbles with a drag and Ctrl+C; she recalls her message and it leaves his list;
// she writes lines with "&", "<", ">" and quotes, he uncovers them and finds each through the
// search field by the text he reads, never by the markup they are stored as.
// Links are recorded by the program's test build instead of reaching the desktop. A failed step
// saves both windows and all logs under failures/<test function>/<step> in the build folder. With
// TOVRA_SHOT_DIR set, both windows at the end are saved there ("conversation-a.png", "-b.png").

#include "E2eDriver.h"
#include "E2eFiles.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRect>
#include <QTest>

#include <functional>

namespace {

using e2e::kActivator;
using e2e::kInput;
using e2e::kMessages;
using e2e::kPopup;
using e2e::kSessionMs;
using e2e::kStepMs;
using e2e::texts;

// The row of a message in the list, and a part of it by its id in the row's QML file.
QString rowPath(const QString &msgId, const QString &part = QString())
{
    const QString row = QStringLiteral("messages/*[@msgId=%1]").arg(msgId);
    return part.isEmpty() ? row : row + QStringLiteral("/#") + part;
}

// Her lines for the search: stored escaped, as display text. The first holds "amp", "lt", "gt" and
// "quot" as letters of its words; the others hold them only in their stored markup.
const QString kWords = QStringLiteral("Stamp the salt, length and quota");
const QString kAmpersand = QStringLiteral("Fish & chips");
const QString kAngles = QStringLiteral("a < b, b > c");
const QString kQuotes = QStringLiteral("say \"hi\"");

// A piece of a hit as the search panel shows it: in the highlight colour.
QString marked(const QString &shown)
{
    return QStringLiteral("<font color=\"#F39200\">") + shown + QStringLiteral("</font>");
}

struct SearchCase
{
    QString keywords; // as typed into the search field
    QString line; // the one line it finds
    QString hit; // that line in the hits: escaped, the match marked
};

const QList<SearchCase> kSearches {
    { QStringLiteral("amp"), kWords,
        QStringLiteral("St") + marked(QStringLiteral("amp"))
            + QStringLiteral(" the salt, length and quota") },
    { QStringLiteral("lt"), kWords,
        QStringLiteral("Stamp the sa") + marked(QStringLiteral("lt"))
            + QStringLiteral(", length and quota") },
    { QStringLiteral("gt"), kWords,
        QStringLiteral("Stamp the salt, len") + marked(QStringLiteral("gt"))
            + QStringLiteral("h and quota") },
    { QStringLiteral("quot"), kWords,
        QStringLiteral("Stamp the salt, length and ") + marked(QStringLiteral("quot"))
            + QStringLiteral("a") },
    { QStringLiteral("chips"), kAmpersand,
        QStringLiteral("Fish &amp; ") + marked(QStringLiteral("chips")) },
    { QStringLiteral("&"), kAmpersand,
        QStringLiteral("Fish ") + marked(QStringLiteral("&amp;")) + QStringLiteral(" chips") },
    { QStringLiteral("<"), kAngles,
        QStringLiteral("a ") + marked(QStringLiteral("&lt;")) + QStringLiteral(" b, b &gt; c") },
    { QStringLiteral(">"), kAngles,
        QStringLiteral("a &lt; b, b ") + marked(QStringLiteral("&gt;")) + QStringLiteral(" c") },
    { QStringLiteral("\"hi\""), kQuotes,
        QStringLiteral("say ") + marked(QStringLiteral("&quot;hi&quot;")) },
};

} // namespace

class tst_TwoClientConversation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void bothOpenTheRoom();
    void mentionFromThePopupAndSend();
    void unlockedReadAndMentioned();
    void onlyTheWebLinkOpens();
    void replyStarred();
    void dragAcrossBothAndCopy();
    void recalledMessageLeavesTheOtherList();
    void searchFindsTheTextNotItsMarkup();

private:
    bool step(const QString &name, const std::function<bool(QString *)> &body);
    e2e::Client &a() { return m_run.client(0); }
    e2e::Client &b() { return m_run.client(1); }
    QString nameOf(int i) { return m_run.deployment().accounts().at(i); }
    int waitMs(int ms) const { return e2e::scaledMs(ms); }
    // The id of the newest row of the open conversation for which accept(row) holds.
    QString newestRow(e2e::Client &client,
        const std::function<bool(const QJsonArray &types, const QJsonArray &texts,
            const QJsonArray &inbox, int row)> &accept,
        QString *error);
    // The id of one's own sent text: a sent row takes the server's id when the server answers.
    QString sentRow(e2e::Client &client, const QString &text, QString *error);
    // Clicks the text of a row at the middle of a character: the list opens what lies there.
    bool clickCharacter(e2e::Client &client, const QString &msgId, int position, QString *error);
    // The keywords typed into his search field (emptied first); true once the search lists the
    // one hit with that text (escaped, the match marked) and his window shows it highlighted.
    bool searchFindsOne(const QString &keywords, const QString &hit, QString *error);

    e2e::Run m_run;
    QString m_room;
    QString m_sent; // the text as typed
    QString m_aMsgA; // her message, in her list and in his
    QString m_aMsgB;
    QString m_reply = QStringLiteral("Got it, thanks");
    QString m_replyA; // his reply, in her list and in his
    QString m_replyB;
};

bool tst_TwoClientConversation::step(
    const QString &name, const std::function<bool(QString *)> &body)
{
    return m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
}

QString tst_TwoClientConversation::newestRow(e2e::Client &client,
    const std::function<bool(const QJsonArray &, const QJsonArray &, const QJsonArray &, int)>
        &accept,
    QString *error)
{
    QString found;
    const bool reached = QTest::qWaitFor(
        [&] {
            error->clear();
            const QJsonArray ids = client.rows(kMessages, QStringLiteral("msgId"), error);
            const QJsonArray types = client.rows(kMessages, QStringLiteral("msgType"), error);
            const QJsonArray plain
                = client.rows(kMessages, QStringLiteral("plainMessageText"), error);
            const QJsonArray inbox = client.rows(kMessages, QStringLiteral("msgInbox"), error);
            if (!error->isEmpty())
                return false;
            for (int row = 0; row < ids.size(); ++row) { // row 0 is the newest
                if (accept(types, plain, inbox, row)) {
                    found = ids.at(row).toString();
                    return true;
                }
            }
            return false;
        },
        waitMs(kSessionMs));
    if (!reached && error->isEmpty())
        *error = client.name() + QStringLiteral(": no such message arrived");
    return found;
}

QString tst_TwoClientConversation::sentRow(e2e::Client &client, const QString &text, QString *error)
{
    QString id;
    const bool sent = QTest::qWaitFor(
        [&] {
            error->clear();
            const QJsonArray ids = client.rows(kMessages, QStringLiteral("msgId"), error);
            const QJsonArray plain
                = client.rows(kMessages, QStringLiteral("plainMessageText"), error);
            const QJsonArray done = client.rows(kMessages, QStringLiteral("sentMsg"), error);
            for (int row = 0; row < ids.size() && error->isEmpty(); ++row) {
                if (plain.at(row).toString() == text && done.at(row).toBool()) {
                    id = ids.at(row).toString();
                    return true;
                }
            }
            return false;
        },
        waitMs(kSessionMs));
    if (!sent && error->isEmpty())
        *error = client.name() + QStringLiteral(": \"%1\" was not sent").arg(text);
    return id;
}

bool tst_TwoClientConversation::clickCharacter(
    e2e::Client &client, const QString &msgId, int position, QString *error)
{
    const QString text = rowPath(msgId, QStringLiteral("idNormalMsgtxt"));
    const QJsonObject left = client
                                 .call(text, QStringLiteral("positionToRectangle"),
                                     { QString::number(position) }, error)
                                 .toObject();
    const QJsonObject right = client
                                  .call(text, QStringLiteral("positionToRectangle"),
                                      { QString::number(position + 1) }, error)
                                  .toObject();
    if (!error->isEmpty())
        return false;
    if (left.isEmpty() || right.isEmpty()) {
        *error = QStringLiteral("no rectangle for position %1").arg(position);
        return false;
    }
    // Between the two cursor positions when on one line: the character itself.
    const double lx = left.value(QStringLiteral("x")).toDouble();
    const double ly = left.value(QStringLiteral("y")).toDouble();
    const double x = right.value(QStringLiteral("y")).toDouble() == ly
        ? (lx + right.value(QStringLiteral("x")).toDouble()) / 2
        : lx + 2;
    const double y = ly + left.value(QStringLiteral("height")).toDouble() / 2;
    return client.mouse(QStringLiteral("click"), text, x, y, error);
}

void tst_TwoClientConversation::initTestCase()
{
    if (!m_run.startSignedIn(QStringLiteral(TOVRA_E2E_FAILURE_DIR),
            QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 2))
        return;
    // She unlocks automatically, he by the cover.
    step(QStringLiteral("automatic unlocking: on for her, off for him"), [&](QString *error) {
        return !a().call(QStringLiteral("@tovraSettings"), QStringLiteral("setAutoUnlockMessages"),
                       { QStringLiteral("true") }, error)
                    .isUndefined()
            && !b().call(QStringLiteral("@tovraSettings"), QStringLiteral("setAutoUnlockMessages"),
                       { QStringLiteral("false") }, error)
                    .isUndefined()
            && a().waitFor(QStringLiteral("@tovraSettings"), QStringLiteral("isAutoUnlockMessages"),
                QStringLiteral("true"), waitMs(kStepMs), error)
            && b().waitFor(QStringLiteral("@tovraSettings"), QStringLiteral("isAutoUnlockMessages"),
                QStringLiteral("false"), waitMs(kStepMs), error);
    });
}

void tst_TwoClientConversation::cleanupTestCase()
{
    QString error;
    for (int i = 0; i < m_run.clientCount(); ++i) {
        const QString name = QStringLiteral("conversation-%1").arg(QLatin1Char(char('a' + i)));
        if (m_run.client(i).isRunning() && !m_run.client(i).shot(name, &error))
            qWarning("%s", qPrintable(error));
    }
    m_run.stop();
}

void tst_TwoClientConversation::bothOpenTheRoom()
{
    QString bId;
    if (!step(QStringLiteral("she finds him"), [&](QString *error) {
            bId = a().findUser(nameOf(1), error);
            return !bId.isEmpty();
        }))
        return;
    if (!step(QStringLiteral("she makes the room with him"), [&](QString *error) {
            m_room = a().createRoom({ bId }, QStringLiteral("Two clients"),
                QStringLiteral("Message list checks"), error);
            return !m_room.isEmpty();
        }))
        return;
    step(QStringLiteral("he opens the room"),
        [&](QString *error) { return b().openConvo(m_room, error); });
}

void tst_TwoClientConversation::mentionFromThePopupAndSend()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the step before");
    const QString him = nameOf(1);
    const QString typed = QStringLiteral("Hi @") + him.left(2);
    if (!step(QStringLiteral("the popup lists him, and a click picks him"), [&](QString *error) {
            return a().click(kInput, error) && a().type(typed, error)
                && a().waitFor(kInput, QStringLiteral("text"), typed, waitMs(kStepMs), error)
                && a().waitFor(kPopup, QStringLiteral("popupOpen"), QStringLiteral("true"),
                    waitMs(kStepMs), error)
                && a().waitForRows(
                    kPopup, QStringLiteral("userName"),
                    [&](const QJsonArray &rows) { return texts(rows).contains(him); },
                    waitMs(kStepMs), error)
                && a().click(
                    QStringLiteral("atMentionPopup/rowMouseArea[@userName=%1]").arg(him), error)
                && a().waitFor(kInput, QStringLiteral("text"),
                    QStringLiteral("Hi @") + him + QLatin1Char(' '), waitMs(kStepMs), error)
                && a().waitFor(kPopup, QStringLiteral("popupOpen"), QStringLiteral("false"),
                    waitMs(kStepMs), error);
        }))
        return;

    m_sent = QStringLiteral("Hi @") + him
        + QStringLiteral(" see https://example.org and file:///etc/passwd");
    const QString rest = m_sent.mid(QStringLiteral("Hi @").size() + him.size() + 1);
    step(QStringLiteral("Return sends the text"), [&](QString *error) {
        if (!(a().type(rest, error)
                && a().waitFor(kInput, QStringLiteral("text"), m_sent, waitMs(kStepMs), error)
                && a().key(QStringLiteral("Return"), error)
                && a().waitFor(kInput, QStringLiteral("text"), QString(), waitMs(kStepMs), error)))
            return false;
        // Found again on every turn: the row takes the server's id once the server answers.
        const bool shown = QTest::qWaitFor(
            [&] {
                error->clear();
                m_aMsgA = sentRow(a(), m_sent, error);
                return !m_aMsgA.isEmpty()
                    && a().read(rowPath(m_aMsgA), QStringLiteral("visible"), error)
                    == QLatin1String("true");
            },
            waitMs(kSessionMs));
        if (!shown && error->isEmpty())
            *error = QStringLiteral("her message is not shown in her list");
        return shown;
    });
}

void tst_TwoClientConversation::unlockedReadAndMentioned()
{
    QVERIFY2(!m_sent.isEmpty(), "nothing was sent in the step before");
    if (!step(QStringLiteral("her message reaches him under the cover"), [&](QString *error) {
            m_aMsgB = newestRow(
                b(),
                [](const QJsonArray &types, const QJsonArray &, const QJsonArray &inbox, int row) {
                    return types.at(row).toInt() == 2 && inbox.at(row).toBool();
                },
                error);
            return !m_aMsgB.isEmpty()
                && b().waitFor(rowPath(m_aMsgB, QStringLiteral("bubbleLock")),
                    QStringLiteral("visible"), QStringLiteral("true"), waitMs(kStepMs), error);
        }))
        return;
    // The cover hides the text; a click on it unlocks the message.
    if (!step(QStringLiteral("a click on the cover unlocks it"), [&](QString *error) {
            return b().click(rowPath(m_aMsgB, QStringLiteral("bubbleLock")), error)
                && b().waitFor(rowPath(m_aMsgB, QStringLiteral("bubbleLock")),
                    QStringLiteral("visible"), QStringLiteral("false"), waitMs(kStepMs), error)
                && b().waitForRows(
                    kMessages, QStringLiteral("isReadMsg"),
                    [&](const QJsonArray &read) {
                        QString ignored;
                        const QStringList ids
                            = texts(b().rows(kMessages, QStringLiteral("msgId"), &ignored));
                        const int row = ids.indexOf(m_aMsgB);
                        return row >= 0 && read.at(row).toBool();
                    },
                    waitMs(kStepMs), error);
        }))
        return;
    QString error;
    QCOMPARE(b().read(rowPath(m_aMsgB, QStringLiteral("idNormalMsgtxt")), QStringLiteral("text"),
                 &error),
        m_sent);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QJsonObject stored = b().message(m_aMsgB, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(stored.value(QStringLiteral("inbox")).toBool(), true);
    QCOMPARE(stored.value(QStringLiteral("mentionsMe")).toBool(), true);
}

void tst_TwoClientConversation::onlyTheWebLinkOpens()
{
    QVERIFY2(!m_aMsgB.isEmpty(), "no message from the step before");
    const int web = m_sent.indexOf(QStringLiteral("example.org")) + 3;
    const int file = m_sent.indexOf(QStringLiteral("file:")) + 2;
    QString error;
    QCOMPARE(b().opened(&error), QStringList());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The file link first, then the web link twice: the program handles the clicks in order, so
    // once the second web link is recorded, whatever the file link did is recorded before it.
    step(QStringLiteral("the file link opens nothing, the web link opens"), [&](QString *error) {
        if (!(clickCharacter(b(), m_aMsgB, file, error) && clickCharacter(b(), m_aMsgB, web, error)
                && clickCharacter(b(), m_aMsgB, web, error)))
            return false;
        QStringList opened;
        const bool both = QTest::qWaitFor(
            [&] {
                opened = b().opened(error);
                return opened.size() >= 2 || !error->isEmpty();
            },
            waitMs(kStepMs));
        if (!both || !error->isEmpty()) {
            if (error->isEmpty())
                *error = QStringLiteral("opened: %1").arg(opened.join(QLatin1Char(' ')));
            return false;
        }
        for (const QString &url : opened) {
            if (!url.startsWith(QLatin1String("https://example.org"))) {
                *error = QStringLiteral("opened %1").arg(url);
                return false;
            }
        }
        if (opened.size() != 2) {
            *error = QStringLiteral("opened %1 links").arg(opened.size());
            return false;
        }
        return true;
    });
}

void tst_TwoClientConversation::replyStarred()
{
    QVERIFY2(!m_aMsgB.isEmpty(), "no message from the step before");
    if (!step(QStringLiteral("he replies"), [&](QString *error) {
            if (!(b().click(kInput, error) && b().type(m_reply, error)
                    && b().waitFor(kInput, QStringLiteral("text"), m_reply, waitMs(kStepMs), error)
                    && b().key(QStringLiteral("Return"), error)))
                return false;
            const auto isReply = [&](const QJsonArray &types, const QJsonArray &plain,
                                     const QJsonArray &, int row) {
                return types.at(row).toInt() == 2 && plain.at(row).toString() == m_reply;
            };
            m_replyB = sentRow(b(), m_reply, error);
            if (m_replyB.isEmpty())
                return false;
            m_replyA = newestRow(a(), isReply, error);
            return !m_replyA.isEmpty()
                && a().waitFor(rowPath(m_replyA, QStringLiteral("starControl")),
                    QStringLiteral("visible"), QStringLiteral("true"), waitMs(kStepMs), error);
        }))
        return;

    const auto role = [&](const QString &name, QString *error) {
        const QStringList ids = texts(a().rows(kMessages, QStringLiteral("msgId"), error));
        const QJsonArray values = a().rows(kMessages, name, error);
        const int row = ids.indexOf(m_replyA);
        return row >= 0 ? values.at(row).toBool() : false;
    };
    step(QStringLiteral("she stars the reply: busy, then starred"), [&](QString *error) {
        if (role(QStringLiteral("isStarred"), error)) {
            *error = QStringLiteral("starred before the click");
            return false;
        }
        // The click marks the row busy at once; on the loopback deployment the star's request
        // may come back before a separate read, so the busy mark is read in the click's turn.
        QString busy;
        if (!a().clickAndRead(rowPath(m_replyA, QStringLiteral("starControl")),
                rowPath(m_replyA, QStringLiteral("busyInd")), QStringLiteral("visible"), &busy,
                error))
            return false;
        if (busy != QLatin1String("true")) {
            *error = QStringLiteral("the row was not busy after the click");
            return false;
        }
        const bool starred = QTest::qWaitFor(
            [&] {
                return role(QStringLiteral("isStarred"), error)
                    && !role(QStringLiteral("processing"), error);
            },
            waitMs(kSessionMs));
        if (!starred) {
            if (error->isEmpty())
                *error = QStringLiteral("not starred");
            return false;
        }
        return a().waitFor(rowPath(m_replyA, QStringLiteral("starControl")),
                   QStringLiteral("visible"), QStringLiteral("true"), waitMs(kStepMs), error)
            && a().waitFor(rowPath(m_replyA, QStringLiteral("busyInd")), QStringLiteral("visible"),
                QStringLiteral("false"), waitMs(kStepMs), error);
    });
}

void tst_TwoClientConversation::dragAcrossBothAndCopy()
{
    QVERIFY2(!m_replyB.isEmpty(), "no reply from the step before");
    QString expected;
    if (!step(QStringLiteral("the copy's blocks, from the model"), [&](QString *error) {
            m_replyB = sentRow(b(), m_reply, error);
            const QStringList ids = texts(b().rows(kMessages, QStringLiteral("msgId"), error));
            const QStringList senders
                = texts(b().rows(kMessages, QStringLiteral("senderUserId"), error));
            const QStringList times
                = texts(b().rows(kMessages, QStringLiteral("timeStamp"), error));
            const QStringList plain
                = texts(b().rows(kMessages, QStringLiteral("plainMessageText"), error));
            const int upper = ids.indexOf(m_aMsgB);
            const int lower = ids.indexOf(m_replyB);
            if (upper != lower + 1) {
                *error = QStringLiteral("rows %1 and %2 are not neighbours").arg(upper).arg(lower);
                return false;
            }
            // Screen order: her message above his reply.
            expected = QStringLiteral("%1, at %2:\n%3\n\n%4, at %5:\n%6")
                           .arg(senders.at(upper), times.at(upper), plain.at(upper),
                               senders.at(lower), times.at(lower), plain.at(lower));
            return error->isEmpty();
        }))
        return;
    step(QStringLiteral("a drag across both bubbles and Ctrl+C"), [&](QString *error) {
        const QString from = rowPath(m_aMsgB, QStringLiteral("idNormalMsgtxt"));
        const QString to = rowPath(m_replyB, QStringLiteral("idNormalMsgtxt"));
        const double fromWidth = b().read(from, QStringLiteral("width"), error).toDouble();
        const double toWidth = b().read(to, QStringLiteral("width"), error).toDouble();
        const double toHeight = b().read(to, QStringLiteral("height"), error).toDouble();
        if (!error->isEmpty())
            return false;
        if (!(b().mouse(QStringLiteral("press"), from, 2, 4, error)
                && b().mouse(QStringLiteral("move"), from, 20, 6, error)
                && b().mouse(QStringLiteral("move"), from, fromWidth / 2, 8, error)
                && b().mouse(QStringLiteral("move"), to, toWidth / 2, toHeight / 2, error)
                && b().mouse(QStringLiteral("move"), to, toWidth - 2, toHeight - 2, error)
                && b().mouse(QStringLiteral("release"), to, toWidth - 2, toHeight - 2, error)
                && b().key(QStringLiteral("Ctrl+C"), error)))
            return false;
        QString copied;
        const bool done = QTest::qWaitFor(
            [&] {
                copied = b().call(QStringLiteral("@clipboard"), QStringLiteral("text"), {}, error)
                             .toString();
                return copied == expected || !error->isEmpty();
            },
            waitMs(kStepMs));
        if (!done || copied != expected) {
            if (error->isEmpty())
                *error = QStringLiteral("copied \"%1\", not \"%2\"").arg(copied, expected);
            return false;
        }
        return true;
    });
}

void tst_TwoClientConversation::recalledMessageLeavesTheOtherList()
{
    QVERIFY2(!m_aMsgA.isEmpty() && !m_aMsgB.isEmpty(), "no message from the steps before");
    step(QStringLiteral("she recalls her message from his list"), [&](QString *error) {
        m_aMsgA = sentRow(a(), m_sent, error);
        m_replyB = sentRow(b(), m_reply, error);
        const QString recall = rowPath(m_aMsgA) + QStringLiteral("/*[text=&Recall Message]");
        return !m_aMsgA.isEmpty()
            && a().waitFor(
                recall, QStringLiteral("visible"), QStringLiteral("true"), waitMs(kStepMs), error)
            && a().emitOn(recall, QStringLiteral("triggered"), {}, error)
            && a().waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                QStringLiteral("true"), waitMs(kStepMs), error)
            && a().click(QStringLiteral("messageBox/button0"), error) // "Yes"
            && b().waitForRows(
                kMessages, QStringLiteral("msgId"),
                [&](const QJsonArray &ids) { return !texts(ids).contains(m_aMsgB); },
                waitMs(kSessionMs), error)
            && b().waitForRows(
                kMessages, QStringLiteral("msgId"),
                [&](const QJsonArray &ids) { return texts(ids).contains(m_replyB); },
                waitMs(kStepMs), error);
    });
    QString error;
    QVERIFY(!b().read(rowPath(m_aMsgB), QStringLiteral("visible"), &error).size());
}

bool tst_TwoClientConversation::searchFindsOne(
    const QString &keywords, const QString &hit, QString *error)
{
    const QString field = QStringLiteral("searchInput");
    const QString model = QStringLiteral("@searchModel");
    // The field searches as it changes: the last search is for the whole text, and the hits of
    // the searches before it (for its first letters) never hold its mark.
    if (!b().read(field, QStringLiteral("text"), error).isEmpty()
        && !(b().click(QStringLiteral("searchResetButton"), error)
            && b().waitFor(field, QStringLiteral("text"), QString(), waitMs(kStepMs), error)))
        return false;
    if (!error->isEmpty() || !b().typeInto(field, keywords, error))
        return false;
    QStringList hits;
    const bool found = QTest::qWaitFor(
        [&] {
            error->clear();
            hits = texts(b().rows(model, QStringLiteral("bodyText"), error));
            return hits == QStringList { hit }
            && b().read(model, QStringLiteral("searching"), error) == QLatin1String("false");
        },
        waitMs(kStepMs));
    if (!found) {
        if (error->isEmpty())
            *error = QStringLiteral("%1 hits: %2")
                         .arg(hits.size())
                         .arg(hits.join(QStringLiteral(" | ")));
        return false;
    }

    // Shown: the hit's text in his window, the match in the highlight colour.
    const QString shown = QStringLiteral("searchResult0/messageContent");
    if (!b().waitFor(shown, QStringLiteral("text"), hit, waitMs(kStepMs), error))
        return false;
    const QJsonObject box = b().find(shown, error);
    const QString file = QDir(m_run.folder()).filePath(QStringLiteral("search.png"));
    if (box.isEmpty() || !b().grab(file, error))
        return false;
    const QImage window(file);
    // The grab is in device pixels; the item's box is in the window's units.
    const double scale = window.width()
        / b().read(QStringLiteral("window"), QStringLiteral("width"), error).toDouble();
    if (!error->isEmpty())
        return false;
    const QRect area = QRect(int(box.value(QStringLiteral("x")).toDouble() * scale),
        int(box.value(QStringLiteral("y")).toDouble() * scale),
        int(box.value(QStringLiteral("width")).toDouble() * scale),
        int(box.value(QStringLiteral("height")).toDouble() * scale))
                           .intersected(window.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (e2e::nearColour(window.pixel(x, y), qRgb(0xF3, 0x92, 0x00)))
                return true;
        }
    }
    *error = QStringLiteral("no highlight in the hit's text");
    return false;
}

void tst_TwoClientConversation::searchFindsTheTextNotItsMarkup()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the steps before");
    // The search lists only what he has read: each line is uncovered.
    if (!step(QStringLiteral("she writes lines with &, <, > and quotes; he uncovers each"),
            [&](QString *error) {
                for (const QString &line : { kWords, kAmpersand, kAngles, kQuotes }) {
                    if (!a().sendText(line, error))
                        return false;
                    const QString id
                        = b().waitForRow(
                                 kMessages,
                                 { QStringLiteral("plainMessageText"), QStringLiteral("msgInbox"),
                                     QStringLiteral("msgId") },
                                 [&](const QJsonObject &row) {
                                     return row.value(QStringLiteral("msgInbox")).toBool()
                                         && row.value(QStringLiteral("plainMessageText")).toString()
                                         == line;
                                 },
                                 waitMs(kSessionMs), error)
                              .value(QStringLiteral("msgId"))
                              .toString();
                    // A line that came within the second of his last unlock comes uncovered.
                    if (id.isEmpty()
                        || !b().waitFor(rowPath(id), QStringLiteral("visible"),
                            QStringLiteral("true"), waitMs(kStepMs), error)
                        || !e2e::uncover(b(), id, waitMs(kStepMs), error))
                        return false;
                    // Read in his list once the store has it so.
                    if (b().waitForRow(
                               kMessages, { QStringLiteral("msgId"), QStringLiteral("isReadMsg") },
                               [&](const QJsonObject &row) {
                                   return row.value(QStringLiteral("msgId")).toString() == id
                                       && row.value(QStringLiteral("isReadMsg")).toBool();
                               },
                               waitMs(kStepMs), error)
                            .isEmpty())
                        return false;
                }
                return true;
            }))
        return;
    if (!step(QStringLiteral("he opens the search field"), [&](QString *error) {
            return b().click(QStringLiteral("mouseAreaMg"), error)
                && b().waitFor(QStringLiteral("searchInput"), QStringLiteral("activeFocus"),
                    QStringLiteral("true"), waitMs(kStepMs), error);
        }))
        return;
    for (const SearchCase &search : kSearches) {
        if (!step(QStringLiteral("\"%1\" finds \"%2\" alone, highlighted")
                      .arg(search.keywords, search.line),
                [&](QString *error) { return searchFindsOne(search.keywords, search.hit, error); }))
            return;
    }
}

QTEST_GUILESS_MAIN(tst_TwoClientConversation)
#include "tst_TwoClientConversation.moc"
