// The search thread over a temporary encrypted store: the three kinds of search and the older
// body-text search, read messages only and newest first, the display entries of a hit (escaping,
// highlighting, files and voice memos), the result columns, only the newest of quick requests
// running, a newer request or shutdown cutting a running search short, and the thread starting
// only with the first search.

#include "SearchTestSupport.h"
#include "ui/models/SearchModel.h"
#include "ui/models/TovraSearchService.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace SearchTest;

namespace {

// Runs searches through TovraSearchService against a small message store and compares the reported
// hits, their texts and the order of events. init() opens the database and stores the same ten
// messages before every test row, and cleanup() closes it again. A typical test creates the
// service, attaches a Run to it before asking, sends the request and waits in a QTRY macro, whose
// event loop lets the reports from the search thread arrive. The interruption tests hold the
// search thread at a known point, so that the next request meets a search in progress.
// highlighted() and durationText() are called directly, without a service.
const QString kSource = QStringLiteral("Tovra_Message");
const QString kField = QStringLiteral("bodyText");
// Expected texts fill in the mark with arg() first and append the rest afterwards, so a "%1" in
// the appended text stays as it is.
const QString kMark = QStringLiteral("<font color=\"#F39200\">%1</font>");

// kind 0 is the older body-text search.
void request(TovraSearchService &service, int kind, const QString &keywords)
{
    // The callers pass plain numbers from their data rows: 1 is keywords, 2 starred, 3 starred and
    // keywords. A starred search drops the keywords, and a number not listed here ends up in the
    // default branch as starred and keywords.
    switch (kind) {
    case 0:
        service.searchKeywords(keywords, kSource, kField, false);
        break;
    case SearchAction::kKeywords:
        service.searchKeywords(keywords, kSource, kField, true);
        break;
    case SearchAction::kStarred:
        service.searchStar();
        break;
    default:
        service.searchStarAndKeywords(keywords, kSource, kField);
        break;
    }
}

// Search threads of this process as the system names them (cut to 15 bytes).
int runningSearchThreads()
{
    // Linux lists one folder per thread of the process here, with the thread's name in its comm
    // file. On a system without /proc the count stays 0.
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // The name in comm ends with a line feed, hence the trim. A thread that ends between the
        // listing and the open has no file left and is not counted.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "TovraSearchThre")
            ++count;
    }
    return count;
}

// What the service reported of a run, in order.
struct Run
{
    // Must be built before the request is sent, since signals emitted earlier are not recorded.
    // The lambdas have the service as context object, so they run in the service's thread and
    // append to the list one at a time.
    explicit Run(TovraSearchService &service)
        : results(&service, &TovraSearchService::signalSearchResult)
        , roles(&service, &TovraSearchService::signalRoleNames)
    {
        QObject::connect(&service, &TovraSearchService::signalSearchStarting, &service,
            [this] { events.append(QStringLiteral("starting")); });
        // A hit is logged by its message id between the markers, so one list shows the whole run,
        // for example "starting", "m-hello-new", "interrupted", "complete".
        QObject::connect(&service, &TovraSearchService::signalSearchResult, &service,
            [this](const SearchItem &item) { events.append(item.msgID); });
        QObject::connect(&service, &TovraSearchService::signalSearchInterrupted, &service,
            [this] { events.append(QStringLiteral("interrupted")); });
        QObject::connect(&service, &TovraSearchService::signalSearchComplete, &service,
            [this] { events.append(QStringLiteral("complete")); });
    }
    int count(const QString &event) const { return events.count(event); }
    // Gives an empty SearchItem when the message was not among the hits, so callers check the ids
    // before they trust the fields.
    SearchItem hit(const QString &msgId) const
    {
        for (const QList<QVariant> &args : results) {
            const SearchItem item = args.at(0).value<SearchItem>();
            if (item.msgID == msgId)
                return item;
        }
        return {};
    }
    // Uses the latest report of role names, whose first argument is the role table and whose
    // second is the column count. Without a report the table is empty and a column lookup in it
    // finds nothing.
    QHash<int, QByteArray> roleNames() const
    {
        return roles.isEmpty() ? QHash<int, QByteArray>()
                               : roles.last().at(0).value<QHash<int, QByteArray>>();
    }

    QSignalSpy results;
    QSignalSpy roles;
    QStringList events;
};

} // namespace

// init() and cleanup() run around every data row, not just every slot. The _data slots run before
// init(), so rows can name messages by id but must not use m_convo.
class tst_TovraSearchThread : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void kinds_data();
    void kinds();
    void bodyEntries_data();
    void bodyEntries();
    void matchesWhatTheUserReads_data();
    void matchesWhatTheUserReads();
    void fileHits_data();
    void fileHits();
    void highlighting_data();
    void highlighting();
    void durationText_data();
    void durationText();
    void columnsAndRoleNames();
    void fieldNotAColumn_data();
    void fieldNotAColumn();
    void quickRequestsRunOnlyTheNewest();
    void newerRequestInterruptsRunningSearch();
    void stopRequestInterruptsRunningSearch();
    void shutdownStopsRunningSearchBeforeItsNextRow();
    void threadStartsWithFirstSearchOnly_data();
    void threadStartsWithFirstSearchOnly();
    void unusedServiceDeletesItsWorker();

private:
    ModelTest::Fixture m_fixture;
    TovraConvo *m_convo = nullptr;
    // Filled by store() and emptied in cleanup(); messages that a test adds itself go in here too,
    // so that they are deleted with the common ones.
    QList<TovraMessage *> m_owned;
};

void tst_TovraSearchThread::initTestCase()
{
    // The fixture is set up once for the whole class; just the database is opened and closed for
    // each row.
    QVERIFY(m_fixture.setUp());
}

void tst_TovraSearchThread::cleanupTestCase()
{
    m_fixture.tearDown();
}

void tst_TovraSearchThread::init()
{
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraCore::TovraUser::getSelfUser());
    m_convo = new TovraConvo(
        QStringLiteral("Gsearch"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    QVERIFY(m_convo->id != -1);
    // The times are not in list order, so hits come out newest first only if the search sorts
    // them. "m-hello-unread" is the newest and is starred: if unread messages were not left out,
    // it would head both the "hello" and the starred results. The file messages have an empty text
    // and can be found by file name alone. The body of "m-broken" cannot be read as file details,
    // though its name is stored.
    const QList<Stored> messages {
        { QStringLiteral("m-hello-old"), QStringLiteral("Hello world"), 1000 },
        { QStringLiteral("m-hello-new"), QStringLiteral("hello again & <b>more</b>"), 3000, true,
            true },
        { QStringLiteral("m-hello-unread"), QStringLiteral("hello unread"), 4000, false, true },
        { QStringLiteral("m-other"), QStringLiteral("other text"), 2000, true, true },
        { QStringLiteral("m-apostrophe"), QStringLiteral("don't forget"), 500 },
        { QStringLiteral("m-report"), QString(), 2500, true, false,
            fileBody(QStringLiteral("report.pdf"), QStringLiteral("application/pdf"), 1536),
            QStringLiteral("report.pdf") },
        { QStringLiteral("m-memo"), QString(), 1500, true, true,
            fileBody(QStringLiteral("recording.wav"), QStringLiteral("audio/wav"), 1000, 65000),
            QStringLiteral("recording.wav") },
        { QStringLiteral("m-photo"), QString(), 1200, true, false,
            fileBody(QStringLiteral("photo.png"), QStringLiteral("image/png"), 2000, 0, 1200, 800),
            QStringLiteral("photo.png") },
        { QStringLiteral("m-broken"), QString(), 1100, true, false, QByteArray("\xff\xff\xff"),
            QStringLiteral("broken.bin") },
        { QStringLiteral("m-markup-file"), QString(), 2600, true, false,
            fileBody(
                QStringLiteral("<i>notes</i> &amp; %1.pdf"), QStringLiteral("application/pdf"), 10),
            QStringLiteral("<i>notes</i> &amp; %1.pdf") },
    };
    for (const Stored &s : messages)
        QVERIFY2(store(m_convo, s, &m_owned), qPrintable(s.id));
}

void tst_TovraSearchThread::cleanup()
{
    qDeleteAll(m_owned);
    // The list outlives the row, so pointers left in it would be deleted a second time by the next
    // cleanup().
    m_owned.clear();
    m_fixture.closeDatabase();
}

void tst_TovraSearchThread::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QStringList>("expected");

    // "m-hello-new" has time 3000 and "m-hello-old" 1000, so the newer one leads although it was
    // stored second.
    const QStringList hellos { "m-hello-new", "m-hello-old" };
    QTest::newRow("keywords, read only, newest first") << 1 << "hello" << hellos;
    QTest::newRow("keywords in another case") << 1 << "HELLO" << hellos;
    QTest::newRow("keywords in a file name") << 1 << "report" << QStringList { "m-report" };
    QTest::newRow("keywords found nowhere") << 1 << "zebra" << QStringList();
    // The percent sign stands for "lo " here, so "hel%again" finds "hello again".
    QTest::newRow("percent sign is a wildcard")
        << 1 << "hel%again" << QStringList { "m-hello-new" };
    // Times 3000, 2000 and 1500 give the order. The unread starred message at 4000 is missing.
    QTest::newRow("starred, keywords ignored")
        << 2 << "" << QStringList { "m-hello-new", "m-other", "m-memo" };
    QTest::newRow("starred and keywords") << 3 << "hello" << QStringList { "m-hello-new" };
    QTest::newRow("starred and keywords in a file name")
        << 3 << "recording" << QStringList { "m-memo" };
    // "report" does match a file name, but "m-report" is not starred; both conditions must hold.
    QTest::newRow("starred and keywords, match not starred") << 3 << "report" << QStringList();
    QTest::newRow("older body-text search") << 0 << "hello" << hellos;
    QTest::newRow("older body-text search skips file names") << 0 << "report" << QStringList();
    // Bodies are stored escaped; what was typed is found.
    QTest::newRow("typed markup") << 1 << "& <b>more" << QStringList { "m-hello-new" };
    QTest::newRow("apostrophe") << 1 << "don't" << QStringList { "m-apostrophe" };
    QTest::newRow("older body-text search, typed markup")
        << 0 << "<b>" << QStringList { "m-hello-new" };
    // The text of "m-hello-new" is stored with "&lt;" for "<", so a plain comparison with the
    // stored form would wrongly find it. The user sees "<b>" there and has not read "&lt;"
    // anywhere.
    QTest::newRow("an entity's name is not typed text") << 1 << "&lt;" << QStringList();
}

void tst_TovraSearchThread::kinds()
{
    QFETCH(int, kind);
    QFETCH(QString, keywords);
    QFETCH(QStringList, expected);

    TovraSearchService service;
    Run run(service);
    request(service, kind, keywords);
    // A finished run is the point after which no more hits of this search are due, so the list can
    // be compared as a whole.
    QTRY_COMPARE(run.count(QStringLiteral("complete")), 1);
    QCOMPARE(ids(run.results), expected);
    QCOMPARE(run.count(QStringLiteral("starting")), 1);
    QCOMPARE(run.count(QStringLiteral("interrupted")), 0);
    for (const QList<QVariant> &args : run.results) {
        const SearchItem item = args.at(0).value<SearchItem>();
        QCOMPARE(item.vGroupID, m_convo->vGroupID);
        // A starred search is asked for without a source, and its hits carry an empty one.
        QCOMPARE(item.source, kind == SearchAction::kStarred ? QString() : kSource);
    }
}

void tst_TovraSearchThread::bodyEntries_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("msgId");
    QTest::addColumn<QString>("entry"); // the hit's "bodyText" entry

    // The text reads "Hello world", but the mark holds the keywords as typed, so the entry shows
    // "hello". The next row gets "HeLLo" from the same message.
    QTest::newRow("matched text takes the keywords' case")
        << 1 << "hello"
        << "m-hello-old" << kMark.arg("hello") + " world";
    QTest::newRow("keywords as typed") << 1 << "HeLLo"
                                       << "m-hello-old" << kMark.arg("HeLLo") + " world";
    QTest::newRow("typed markup stays text")
        << 1 << "hello"
        << "m-hello-new" << kMark.arg("hello") + " again &amp; &lt;b&gt;more&lt;/b&gt;";
    // The match is found in the readable text and escaped when it is put inside the mark. Marking
    // after escaping the whole text could split "&amp;" or put tags inside it.
    QTest::newRow("ampersand highlights escaped")
        << 1 << "&"
        << "m-hello-new"
        << "hello again " + kMark.arg("&amp;") + " &lt;b&gt;more&lt;/b&gt;";
    QTest::newRow("tag-like keywords highlight escaped")
        << 3 << "<b>"
        << "m-hello-new"
        << "hello again &amp; " + kMark.arg("&lt;b&gt;") + "more&lt;/b&gt;";
    QTest::newRow("starred search highlights nothing")
        << 2 << ""
        << "m-hello-new"
        << "hello again &amp; &lt;b&gt;more&lt;/b&gt;";
    QTest::newRow("older search highlights") << 0 << "world"
                                             << "m-hello-old"
                                             << "Hello " + kMark.arg("world");
    QTest::newRow("apostrophe") << 1 << "don't"
                                << "m-apostrophe" << kMark.arg("don't") + " forget";
    QTest::newRow("older search, typed markup")
        << 0 << "more"
        << "m-hello-new"
        << "hello again &amp; &lt;b&gt;" + kMark.arg("more") + "&lt;/b&gt;";
    // The keywords match the name "recording.wav", but the entry of a voice memo shows its length
    // instead: 65000 ms gives "1:05". With no name shown, there is nothing to highlight.
    QTest::newRow("voice memo") << 1 << "recording"
                                << "m-memo"
                                << "Voice Memo - 1:05";
    QTest::newRow("voice memo, starred") << 2 << ""
                                         << "m-memo"
                                         << "Voice Memo - 1:05";
    // The type label stays outside the mark; the highlight applies to the file name after it.
    QTest::newRow("other file: type and name") << 1 << "report"
                                               << "m-report"
                                               << "PDF - " + kMark.arg("report") + ".pdf";
    QTest::newRow("picture") << 1 << "photo.png"
                             << "m-photo"
                             << "PNG - " + kMark.arg("photo.png");
    // The name literally contains "&amp;", so escaping turns it into "&amp;amp;". It also contains
    // "%1", which must survive: filling a template with arg() after the name has gone in would
    // replace it.
    QTest::newRow("file name with markup: escaped around the match")
        << 1 << "notes"
        << "m-markup-file"
        << "PDF - &lt;i&gt;" + kMark.arg("notes") + "&lt;/i&gt; &amp;amp; %1.pdf";
    // The message is found by its stored name, but type and name in the entry come from the body.
    // With that unreadable, the separator alone is left.
    QTest::newRow("unreadable file body") << 1 << "broken"
                                          << "m-broken"
                                          << " - ";
}

void tst_TovraSearchThread::bodyEntries()
{
    QFETCH(int, kind);
    QFETCH(QString, keywords);
    QFETCH(QString, msgId);
    QFETCH(QString, entry);

    TovraSearchService service;
    Run run(service);
    request(service, kind, keywords);
    QTRY_COMPARE(run.count(QStringLiteral("complete")), 1);
    // Some keywords hit more than one message, so the wanted id is looked for among the hits. The
    // list of ids is printed on failure.
    QVERIFY2(ids(run.results).contains(msgId), qPrintable(ids(run.results).join(',')));
    // The position of "bodyText" among the values is taken from the reported role names, so the
    // test does not depend on the column order of the table.
    const int column = columnOf(run.roleNames(), kField);
    QVERIFY(column >= 0);
    QCOMPARE(run.hit(msgId).values.value(column), entry);
}

// Bodies are stored escaped, so "&", "<", ">" and quotes put letters such as "amp" or "quot" into
// the database that nobody typed. These rows pair messages that hold such a character with one
// that holds the same letters in real words, and expect the search to tell them apart.
void tst_TovraSearchThread::matchesWhatTheUserReads_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QStringList>("expected");

    // Besides the common messages: m-hello-new reads "hello again & <b>more</b>", and the file
    // m-markup-file is named "<i>notes</i> &amp; %1.pdf" (a name is shown as it is). Newest first.
    const QStringList words { "r-words" };
    // "r-words" matches through "ample", and the file because its name really shows "&amp;".
    // "r-amp" reads "Tom & Jerry" and must not be found.
    QTest::newRow("amp: a word, not the escape of &")
        << 1 << "amp" << QStringList { "r-words", "m-markup-file" };
    QTest::newRow("lt") << 1 << "lt" << words;
    // The match is inside "length". Likewise "lt" is found in "salt" and "quot" in "quotas".
    QTest::newRow("gt") << 1 << "gt" << words;
    QTest::newRow("quot") << 1 << "quot" << words;
    QTest::newRow("apos: only the escape holds it") << 1 << "apos" << QStringList();
    // The file with "&amp;" in its name drops out because it is not starred; in the older search
    // below it drops out because file names are not searched.
    QTest::newRow("amp, starred and keywords") << 3 << "amp" << words;
    QTest::newRow("amp, older body-text search") << 0 << "amp" << words;
    QTest::newRow("lt, older body-text search") << 0 << "lt" << words;
    // Times 5000, 3000 and 2600 set the order. The file is found by its name, the other two by
    // their text.
    QTest::newRow("&") << 1 << "&" << QStringList { "r-amp", "m-hello-new", "m-markup-file" };
    QTest::newRow("<") << 1 << "<" << QStringList { "r-lt", "m-hello-new", "m-markup-file" };
    QTest::newRow(">") << 1 << ">" << QStringList { "r-gt", "m-hello-new", "m-markup-file" };
    QTest::newRow("quote") << 1 << "\"" << QStringList { "r-quot" };
    QTest::newRow("& in a phrase") << 1 << "tom & j" << QStringList { "r-amp" };
    // The underscore stands for exactly one character, the space in "a < b". The "<" after it has
    // to match its stored escape.
    QTest::newRow("wildcard next to an escape") << 1 << "a_<" << QStringList { "r-lt" };
    // The percent sign covers "lt, " in "salt, quotas". "r-quot" must stay out: it reads say "hi",
    // and the stored escape of its quote would otherwise supply the "quo".
    QTest::newRow("wildcard across words") << 1 << "sa%quo" << words;
}

void tst_TovraSearchThread::matchesWhatTheUserReads()
{
    QFETCH(int, kind);
    QFETCH(QString, keywords);
    QFETCH(QStringList, expected);

    // Times from 4600 up make these newer than the common read messages, so they come first in the
    // expected lists. They are added after init() and cleaned up with the rest through m_owned.
    const QList<Stored> bodies {
        { QStringLiteral("r-amp"), QStringLiteral("Tom & Jerry"), 5000, true, true },
        { QStringLiteral("r-lt"), QStringLiteral("a < b"), 4900 },
        { QStringLiteral("r-gt"), QStringLiteral("c > d"), 4800 },
        { QStringLiteral("r-quot"), QStringLiteral("say \"hi\""), 4700 },
        { QStringLiteral("r-words"), QStringLiteral("ample salt, quotas at length"), 4600, true,
            true },
    };
    for (const Stored &s : bodies)
        QVERIFY2(store(m_convo, s, &m_owned), qPrintable(s.id));

    TovraSearchService service;
    Run run(service);
    request(service, kind, keywords);
    QTRY_COMPARE(run.count(QStringLiteral("complete")), 1);
    const QStringList found = ids(run.results);
    QCOMPARE(found, expected);
    // Every hit shows where the keywords are.
    const int column = columnOf(run.roleNames(), kField);
    // A missing column would turn the entry into an empty string and hide the real cause in the
    // check below.
    QVERIFY(column >= 0);
    for (const QString &id : found) {
        const QString entry = run.hit(id).values.value(column);
        QVERIFY2(entry.contains(QStringLiteral("<font color=\"#F39200\">")),
            qPrintable(id + QStringLiteral(": ") + entry));
    }
}

void tst_TovraSearchThread::fileHits_data()
{
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("msgId");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("basicType");
    // Height comes before width here, whereas fileBody() is given 1200 and then 800 for the photo.
    // The expected row therefore reads 800, 1200.
    QTest::addColumn<int>("previewHeight");
    QTest::addColumn<int>("previewWidth");
    QTest::addColumn<qint64>("audioDuration");
    QTest::addColumn<QString>("previewImg");

    // A voice memo is recognised as type 3 with its own length, takes the 80 by 50 bounds and has
    // no preview picture.
    QTest::newRow("voice memo") << "recording"
                                << "m-memo" << 3 << "audio" << 80 << 50 << qint64(65000) << "";
    QTest::newRow("picture: its own size")
        << "photo"
        << "m-photo" << 2 << "image" << 800 << 1200 << qint64(0) << "guid-photo.png";
    QTest::newRow("other file: the thumbnail bounds")
        << "report"
        << "m-report" << 1 << "file" << 80 << 50 << qint64(0) << "guid-report.pdf";
    // A body that cannot be read leaves the file fields at their defaults, the same values as in
    // the text message row: type 0, height 0 and width 360.
    QTest::newRow("unreadable body: no file details")
        << "broken"
        << "m-broken" << 0 << "" << 0 << 360 << qint64(0) << "";
    QTest::newRow("text message") << "other"
                                  << "m-other" << 0 << "" << 0 << 360 << qint64(0) << "";
}

void tst_TovraSearchThread::fileHits()
{
    QFETCH(QString, keywords);
    QFETCH(QString, msgId);
    QFETCH(int, fileType);
    QFETCH(QString, basicType);
    QFETCH(int, previewHeight);
    QFETCH(int, previewWidth);
    QFETCH(qint64, audioDuration);
    QFETCH(QString, previewImg);

    TovraSearchService service;
    Run run(service);
    service.searchKeywords(keywords, kSource, kField, true);
    QTRY_COMPARE(run.count(QStringLiteral("complete")), 1);
    // The keywords of every row must hit exactly one common message. A new message in init() that
    // contains "photo" or "other", for example, would break this comparison.
    QCOMPARE(ids(run.results), QStringList { msgId });
    const SearchItem hit = run.hit(msgId);
    QCOMPARE(hit.fileType, fileType);
    QCOMPARE(hit.fileDetails.basicType, basicType);
    QCOMPARE(hit.fileDetails.previewImgHeight, previewHeight);
    QCOMPARE(hit.fileDetails.previewImgWidth, previewWidth);
    QCOMPARE(hit.fileDetails.audioDuration, audioDuration);
    QCOMPARE(hit.fileDetails.previewImg, previewImg);
}

void tst_TovraSearchThread::highlighting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no match: escaped") << "a < b"
                                       << "zebra"
                                       << "a &lt; b";
    // Both words are marked, and both marks show the typed "hello", whatever the case in the text.
    QTest::newRow("every occurrence, any case")
        << "Hello HELLO"
        << "hello" << kMark.arg("hello") + " " + kMark.arg("hello");
    QTest::newRow("ampersand") << "Tom & Jerry"
                               << "&"
                               << "Tom " + kMark.arg("&amp;") + " Jerry";
    QTest::newRow("markup typed by the user") << "x <i>y</i>"
                                              << "<i>"
                                              << "x " + kMark.arg("&lt;i&gt;") + "y&lt;/i&gt;";
    // Escaped, the text is "a &amp;amp; amp" in neither reading: the "&" becomes "&amp;", and the
    // letters "amp" in that escape stay unmarked, while the typed word at the end is marked.
    QTest::newRow("keywords inside an escape are not matched") << "a & amp"
                                                               << "amp"
                                                               << "a &amp; " + kMark.arg("amp");
    QTest::newRow("quote in the keywords") << "say \"hi\""
                                           << "\"hi\""
                                           << "say " + kMark.arg("&quot;hi&quot;");
    QTest::newRow("whole text") << "abc"
                                << "ABC" << kMark.arg("ABC");
    // "%" and "_" match as in the query; the mark then shows the text they matched.
    QTest::newRow("wildcard: the matched text") << "a < b and a<b"
                                                << "A_B"
                                                << "a &lt; b and " + kMark.arg("a&lt;b");
    // The mark runs from "hel" to "again" and stops there; a wildcard that ran on would pull " &
    // more" into it.
    QTest::newRow("percent: the shortest run")
        << "hello again & more"
        << "hel%again" << kMark.arg("hello again") + " &amp; more";
}

void tst_TovraSearchThread::highlighting()
{
    QFETCH(QString, text);
    QFETCH(QString, keywords);
    QFETCH(QString, expected);
    QCOMPARE(TovraSearchThread::highlighted(text, keywords), expected);
}

void tst_TovraSearchThread::durationText_data()
{
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0:00";
    QTest::newRow("under a second") << qint64(999) << "0:00";
    // 65000 ms are 65 seconds, so one minute and 5 seconds, padded to two digits.
    QTest::newRow("65 s") << qint64(65000) << "1:05";
    // Fractions of a second are cut off, not rounded; rounding 59.999 s would give "1:00".
    QTest::newRow("59.999 s") << qint64(59999) << "0:59";
    // Minutes are not carried over into hours: 3600 seconds give 60 minutes and "60:00".
    QTest::newRow("one hour") << qint64(3600000) << "60:00";
}

void tst_TovraSearchThread::durationText()
{
    QFETCH(qint64, milliseconds);
    QFETCH(QString, text);
    QCOMPARE(TovraSearchThread::durationText(milliseconds), text);
}

void tst_TovraSearchThread::columnsAndRoleNames()
{
    TovraSearchService service;
    Run run(service);
    service.searchKeywords(QStringLiteral("text"), kSource, kField, true);
    QTRY_COMPARE(run.count(QStringLiteral("complete")), 1);
    // One search reports its role names once, together with the column count read below.
    QCOMPARE(run.roles.count(), 1);
    const auto roles = run.roles.first().at(0).value<QHash<int, QByteArray>>();
    const int colCount = run.roles.first().at(1).toInt();

    // Every message column, then every conversation column.
    QStringList expectedNames;
    for (const QString &table : { TovraSchema::Message::table, TovraSchema::Convo::table }) {
        // The query is declared after the locker, so it is destroyed before the database mutex is
        // released. The lock covers one table at a time.
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery info(TovraDBAdapter::database());
        // SQLite returns one row per column, in table order, with the name at index 1. Reading the
        // names from the database keeps the test right when a column is added to the schema.
        QVERIFY(info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
        while (info.next())
            expectedNames.append(info.value(1).toString());
    }
    QCOMPARE(colCount, expectedNames.size());
    // The role table consists of 26 fixed roles and one role per database column. The fixed ones
    // run from 257 to 282, which is 26 numbers.
    QCOMPARE(roles.size(), 26 + colCount);
    // Column i of the joined list has the role FirstColumnRole + i, the same i that indexes the
    // values of a hit.
    for (int i = 0; i < colCount; ++i)
        QCOMPARE(
            QString::fromUtf8(roles.value(SearchModel::FirstColumnRole + i)), expectedNames.at(i));
    const QHash<int, QByteArray> fixed = SearchModel::fixedRoleNames();
    QCOMPARE(fixed.size(), 26);
    for (int role = 257; role <= 282; ++role)
        QCOMPARE(roles.value(role), fixed.value(role));
    QCOMPARE(roles.value(257), QByteArray("urls"));
    QCOMPARE(roles.value(282), QByteArray("isScreenshot"));
    // Names of both tables are served twice.
    QCOMPARE(roles.keys(QByteArray("_id")).size(), 2);
    QCOMPARE(roles.keys(QByteArray("vGroupID")).size(), 2);

    const SearchItem hit = run.hit(QStringLiteral("m-other"));
    // A hit carries one value per column, so an index found through the role names is valid in its
    // values. This holds for columns whose content is withheld, too.
    QCOMPARE(hit.values.size(), colCount);
    QCOMPARE(hit.values.value(columnOf(roles, QStringLiteral("msgID"))), QStringLiteral("m-other"));
    QCOMPARE(hit.values.value(columnOf(roles, QStringLiteral("vGroupID"))), m_convo->vGroupID);
    QCOMPARE(
        hit.values.value(columnOf(roles, QStringLiteral("timestamp"))), QStringLiteral("2000"));
    // The stored message key is never handed to the screens.
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT bodyKey FROM Tovra_Message WHERE msgID = ?"),
                 { QStringLiteral("m-other") })
                 .toByteArray(),
        QByteArray("message-key"));
    // The check before this proves that the key is in the database, so the empty value shows that
    // it was held back and not just missing.
    QCOMPARE(hit.values.value(columnOf(roles, QStringLiteral("bodyKey"))), QString());
    QCOMPARE(hit.isstarred, true);
    // The expected texts are made with the same local-time conversion, so the test does not depend
    // on the time zone of the machine.
    QCOMPARE(hit.date, QDateTime::fromSecsSinceEpoch(2000).toString(QStringLiteral("MMM dd")));
    QCOMPARE(hit.time, QDateTime::fromSecsSinceEpoch(2000).toString(QStringLiteral("h:mm AP")));
}

void tst_TovraSearchThread::fieldNotAColumn_data()
{
    QTest::addColumn<bool>("useNew");
    QTest::addColumn<QStringList>("events");
    // A field that is not a column ends the search with "interrupted" and no hits. The current
    // search reports "complete" after that, the older one does not.
    QTest::newRow("current search")
        << true << QStringList { "starting", "interrupted", "complete" };
    QTest::newRow("older search") << false << QStringList { "starting", "interrupted" };
}

void tst_TovraSearchThread::fieldNotAColumn()
{
    QFETCH(bool, useNew);
    QFETCH(QStringList, events);
    TovraSearchService service;
    Run run(service);
    service.searchKeywords(
        QStringLiteral("hello"), kSource, QStringLiteral("bodyText FROM x; --"), useNew);
    // The whole list is awaited because the older search reports no "complete" here that could be
    // waited for.
    QTRY_COMPARE(run.events, events);
    // A later search still runs.
    service.searchKeywords(QStringLiteral("other"), kSource, kField, true);
    // Waiting for the second start first keeps the next line from being satisfied by the
    // "complete" of the failed search.
    QTRY_COMPARE(run.events.count(QStringLiteral("starting")), 2);
    QTRY_COMPARE(run.events.last(), QStringLiteral("complete"));
    // The spy has been recording since the first request, so this also shows that the failed
    // search delivered no hits.
    QCOMPARE(ids(run.results), QStringList { "m-other" });
}

void tst_TovraSearchThread::quickRequestsRunOnlyTheNewest()
{
    TovraSearchService service;
    Run run(service);
    // The search thread is held while three requests queue up; the hold is queued first and the
    // first request starts the thread.
    QSemaphore held, resume;
    // The thread is not running yet, so this call waits in the worker's queue ahead of the first
    // request.
    QMetaObject::invokeMethod(
        service.worker(),
        [&] {
            held.release();
            resume.acquire();
        },
        Qt::QueuedConnection);
    service.searchKeywords(QStringLiteral("zebra"), kSource, kField, true);
    // Once this returns, the thread is blocked in the lambda. The two requests below are then
    // certain to arrive before it can look at the first.
    QVERIFY(held.tryAcquire(1, 30000));
    service.searchStar();
    service.searchKeywords(QStringLiteral("hello"), kSource, kField, true);
    resume.release();
    QTRY_COMPARE(run.count(QStringLiteral("complete")), 1);
    // Neither the "zebra" nor the starred request leaves an event: a request that was overtaken
    // before it ran is dropped silently, without "starting" or "complete".
    QCOMPARE(run.events, (QStringList { "starting", "m-hello-new", "m-hello-old", "complete" }));
    QCOMPARE(run.roles.count(), 1);
}

void tst_TovraSearchThread::newerRequestInterruptsRunningSearch()
{
    TovraSearchService service;
    Run run(service);
    FirstHitGate gate(service.worker());
    service.searchKeywords(QStringLiteral("hello"), kSource, kField, true);
    // The second request must not be sent before the first search has reached a hit. Sent earlier,
    // it could replace the first request before it ran, as in the test above.
    QVERIFY(gate.waitReached());
    service.searchKeywords(QStringLiteral("other"), kSource, kField, true);
    gate.release();
    // An interrupted search reports "complete" as well, so two runs give two completions.
    QTRY_COMPARE(run.count(QStringLiteral("complete")), 2);
    // The older search stops before its second row; the newer one runs whole.
    QCOMPARE(run.events,
        (QStringList { "starting", "m-hello-new", "interrupted", "complete", "starting", "m-other",
            "complete" }));
}

void tst_TovraSearchThread::stopRequestInterruptsRunningSearch()
{
    TovraSearchService service;
    Run run(service);
    FirstHitGate gate(service.worker());
    service.searchStar();
    QVERIFY(gate.waitReached());
    // The stop is asked while the search thread is held at its first hit and takes effect once the
    // gate opens. Two more starred messages would follow without it.
    service.stopSearch();
    gate.release();
    QTRY_COMPARE(run.count(QStringLiteral("complete")), 1);
    QCOMPARE(run.events, (QStringList { "starting", "m-hello-new", "interrupted", "complete" }));
    // Nothing else runs afterwards.
    service.searchKeywords(QStringLiteral("other"), kSource, kField, true);
    QTRY_COMPARE(run.count(QStringLiteral("complete")), 2);
    // Two starts for two searches: the stop itself did not start a run.
    QCOMPARE(run.count(QStringLiteral("starting")), 2);
}

// There is no Run here, since the service is gone before its event list could be compared. The
// gate counts the hits on the worker's side instead.
void tst_TovraSearchThread::shutdownStopsRunningSearchBeforeItsNextRow()
{
    auto service = std::make_unique<TovraSearchService>();
    FirstHitGate gate(service->worker());
    service->searchStar();
    QVERIFY(gate.waitReached());
    QPointer<TovraSearchThread> worker = service->worker();
    // The stop has to be set before the gate opens, otherwise the search could reach its next row
    // first. The gate in turn has to open before the service is destroyed, because a search thread
    // held in it could not finish.
    service->worker()->requestStop();
    gate.release();
    service.reset();
    // QPointer turns null when its object is deleted, so this shows that the worker is already
    // gone when the service's destructor returns.
    QVERIFY(worker.isNull());
    // Three starred messages match; a count of 1 means that the second and third were not
    // reported.
    QCOMPARE(gate.seen(), 1);
}

void tst_TovraSearchThread::threadStartsWithFirstSearchOnly_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("keywords") << int(SearchAction::kKeywords);
    QTest::newRow("older body-text search") << 0;
    QTest::newRow("starred") << int(SearchAction::kStarred);
    QTest::newRow("starred and keywords") << int(SearchAction::kStarredAndKeywords);
}

void tst_TovraSearchThread::threadStartsWithFirstSearchOnly()
{
    QFETCH(int, kind);
    // Threads are counted for the whole process, so this also fails if an earlier test left a
    // search thread running.
    QCOMPARE(runningSearchThreads(), 0);
    TovraSearchService service;
    Run run(service);
    QCOMPARE(runningSearchThreads(), 0);
    // Nothing to stop yet: no thread for it.
    service.stopSearch();
    QVERIFY(!service.worker()->threadStarted());
    QCOMPARE(runningSearchThreads(), 0);

    request(service, kind, QStringLiteral("hello"));
    // Holds as soon as the request returns, without waiting for events.
    QVERIFY(service.worker()->threadStarted());
    QTRY_COMPARE(run.count(QStringLiteral("complete")), 1);
    QVERIFY(!run.results.isEmpty());
    // Counted after a completed run, because a thread that has just been started may not carry its
    // name yet.
    QCOMPARE(runningSearchThreads(), 1);

    // Later stops and searches reuse the one thread.
    service.stopSearch();
    request(service, kind, QStringLiteral("hello"));
    QTRY_COMPARE(run.count(QStringLiteral("complete")), 2);
    QCOMPARE(runningSearchThreads(), 1);
}

// Without a search the thread has not run, so no event loop of its own could carry out a deferred
// deletion. The worker must still be gone when the service is, even after a stop was asked.
void tst_TovraSearchThread::unusedServiceDeletesItsWorker()
{
    auto service = std::make_unique<TovraSearchService>();
    QPointer<TovraSearchThread> worker = service->worker();
    service->stopSearch();
    service.reset();
    QVERIFY(worker.isNull());
    QCOMPARE(runningSearchThreads(), 0);
}

// The guiless main creates a QCoreApplication, which is enough for the event loop and queued
// signals, so the tests need no display.
QTEST_GUILESS_MAIN(tst_TovraSearchThread)
#include "tst_TovraSearchThread.moc"
