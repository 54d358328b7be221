// The storage client against the deployment's object store: signed requests, streamed uploads and
// downloads, listings, refusals, and the sizes of files past 2 GiB.

#include "core/api/TovraCertificatePins.h"
#include "support/LoopbackHttpServer.h"
#include "support/deployment/TovraDeploymentStorage.h"
#include "transfer/HmacSHA.h"
#include "transfer/QCloudItem.h"
#include "transfer/QCloudResponse.h"
#include "transfer/QS3Connection.h"
#include "transfer/TovraStorageXml.h"

#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QtTest>

#include <memory>
#include <signal.h>
#include <sys/resource.h>

using tovratest::TovraDeploymentStorage;

namespace {

// Filled by keepLog while storeRefusals has it installed, and cleared there first, so that each
// row judges only the lines of its own requests.
QStringList g_log;

// Stands in for Qt's message output: while installed, lines are collected instead of printed. The
// type and the context are dropped because the check looks at the text alone.
void keepLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_log.append(text);
}

} // namespace

// Qt Test runs the slots in the order declared here, and they share one store and one folder. The
// object obj-roundtrip is uploaded by objectTravelsBothWays and asked for again by the refusal,
// pin and abort tests, so what one test leaves behind is still there for the next. A slot ending
// in _data supplies the rows for the test of the same name.
class tst_QS3Connection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void requestAddress_data();
    void requestAddress();
    void signatureCoversVerbExpiryAndResource_data();
    void signatureCoversVerbExpiryAndResource();
    void signatureCharactersAreEscaped();
    void putOfNothingCarriesNoLength();
    void objectTravelsBothWays();
    void listingsAndBuckets();
    void storeRefusals_data();
    void storeRefusals();
    void unpinnedStoreIsNotTrusted();
    void abortingUnknownTransferDoesNothing();
    void sizesPastTwoGibibytes();
    void listingTexts_data();
    void listingTexts();
    void oversizedListingReplyFails();
    void downloadThatCannotBeWrittenFails();
    void cancelledDownloadLeavesNothingForTheRetry();
    void bodyTarget_data();
    void bodyTarget();

private:
    // An empty secret means the store's own, so that requests verify; any other value signs with a
    // key the store does not share.
    std::unique_ptr<QS3Connection> connection(const QString &secret = QString());
    QString path(const QString &name) const { return m_dir.filePath(name); }

    TestCertificate m_certificate;
    std::unique_ptr<TovraDeploymentStorage> m_store;
    // Holds the sources of uploads and the targets of downloads, and is deleted with the test
    // object. File names are shared across tests, so each test that checks for absence uses a name
    // of its own.
    QTemporaryDir m_dir;
};

void tst_QS3Connection::initTestCase()
{
    m_certificate = makeTestCertificate(QStringLiteral("localhost"), true);
    QVERIFY(m_certificate.isValid());
    QVERIFY(m_dir.isValid());
    m_store = std::make_unique<TovraDeploymentStorage>(m_certificate);
    QVERIFY(m_store->start());
    // A signal argument of this enum type can be recorded by a QSignalSpy, or cross a queued
    // connection, only once the type is registered.
    qRegisterMetaType<QNetworkReply::NetworkError>();
}

// The pins are set through a static call and belong to the process, not to a connection, so they
// are emptied once the last test is done.
void tst_QS3Connection::cleanupTestCase()
{
    TovraCertificatePins::setPins({});
}

// Runs before every data row, not just every test. Resetting here rather than at the end of a test
// matters because a failed QVERIFY returns at once: the emptied pins of unpinnedStoreIsNotTrusted
// and the shifted clock of storeRefusals are undone either way.
void tst_QS3Connection::init()
{
    TovraCertificatePins::setPins({ m_certificate.certificate });
    m_store->setClock([] { return QDateTime::currentSecsSinceEpoch(); });
}

std::unique_ptr<QS3Connection> tst_QS3Connection::connection(const QString &secret)
{
    return std::make_unique<QS3Connection>(new QNetworkAccessManager,
        m_store->accessKeyId().toUtf8(), (secret.isEmpty() ? m_store->secret() : secret).toUtf8(),
        m_store->url());
}

void tst_QS3Connection::requestAddress_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("expected");
    // An endpoint without a scheme gets https and keeps its port; one that names a scheme keeps
    // it, as the other two rows show.
    QTest::newRow("host only") << "files.example:8443"
                               << "https://files.example:8443/b/obj-1";
    QTest::newRow("https") << "https://files.example"
                           << "https://files.example/b/obj-1";
    QTest::newRow("plain http kept") << "http://files.example"
                                     << "http://files.example/b/obj-1";
}

void tst_QS3Connection::requestAddress()
{
    QFETCH(QString, endpoint);
    QS3Connection s3(new QNetworkAccessManager, "AKID", "secret", endpoint);
    // Only the address of the built request is read; nothing is sent, so the host need not exist.
    const QUrl url
        = s3.buildRequest({ { "verb", "GET" }, { "bucket", "b" }, { "filename", "obj-1" } }).url();
    // The query is left out because it holds an expiry and a signature that change with the
    // current time; no clock is set in this test.
    QTEST(url.toString(QUrl::RemoveQuery), "expected");
}

void tst_QS3Connection::signatureCoversVerbExpiryAndResource_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("resource");
    QTest::newRow("object") << "GET"
                            << "b"
                            << "obj-1" << QByteArray("/b/obj-1");
    QTest::newRow("upload") << "PUT"
                            << "b"
                            << "obj-1" << QByteArray("/b/obj-1");
    // A listing signs the bucket with a trailing slash, "/b/", and a request without a bucket
    // signs "/" alone. A missing slash would give a different signature.
    QTest::newRow("bucket listing") << "GET"
                                    << "b" << QString() << QByteArray("/b/");
    QTest::newRow("service") << "GET" << QString() << QString() << QByteArray("/");
}

void tst_QS3Connection::signatureCoversVerbExpiryAndResource()
{
    QFETCH(QString, verb);
    QFETCH(QString, bucket);
    QFETCH(QString, name);
    QFETCH(QByteArray, resource);
    QS3Connection s3(new QNetworkAccessManager, "AKID", "s3cr3t", "files.example");
    // The clock is fixed so that the expiry is known: 1700000000 plus a lifetime of 200 seconds
    // gives the 1700000200 expected below.
    s3.setClock([] { return qint64(1700000000); });
    // The size and the content type go in for every verb, to show that neither changes what is
    // signed.
    QHash<QString, QString> params { { "verb", verb }, { "filesize", "12" },
        { "Content-Type", "text/plain" } };
    // An absent bucket or name is left out of the parameters altogether, not passed as an empty
    // string.
    if (!bucket.isEmpty())
        params.insert("bucket", bucket);
    if (!name.isEmpty())
        params.insert("filename", name);
    const QUrlQuery query(s3.buildRequest(params).url());
    QCOMPARE(query.queryItemValue("Expires"), QStringLiteral("1700000200"));
    QCOMPARE(query.queryItemValue("AWSAccessKeyId"), QStringLiteral("AKID"));
    // The string to sign has five lines: verb, content hash, content type, expiry and resource.
    // The second and third stay empty even for the upload row, whose request does name a content
    // type. The object row gives "GET", two empty lines, "1700000200", "/b/obj-1".
    const QByteArray toSign = verb.toLatin1() + "\n\n\n1700000200\n" + resource;
    // The expected value comes from Qt's own HMAC rather than from HmacSHA, so an error in that
    // class cannot cancel itself out.
    const QByteArray expected
        = QMessageAuthenticationCode::hash(toSign, "s3cr3t", QCryptographicHash::Sha1).toBase64();
    // Base64 may hold "+", "/" and "=", which can be escaped in the address; decoding fully gives
    // back the text to compare.
    QCOMPARE(query.queryItemValue("Signature", QUrl::FullyDecoded).toLatin1(), expected);
}

void tst_QS3Connection::signatureCharactersAreEscaped()
{
    // Find an expiry whose signature holds both "/" and "+".
    qint64 now = 1700000000;
    QString signature;
    // A 20-byte digest makes 28 Base64 characters, and roughly one signature in nine holds both,
    // so the search ends after a few steps. Key and start are fixed, which makes it stop at the
    // same second on every run.
    for (;; ++now) {
        // This must be the very text buildRequest signs for the request below: same verb, bucket
        // and name, and an expiry 200 seconds after the clock. Change the lifetime there and this
        // line has to follow.
        signature
            = HmacSHA::hash(false, "GET\n\n\n" + QByteArray::number(now + 200) + "\n/b/x", "k");
        if (signature.contains('/') && signature.contains('+'))
            break;
    }
    QS3Connection s3(new QNetworkAccessManager, "AKID", "k", "files.example");
    s3.setClock([now] { return now; });
    // The encoded form is what goes over the wire. An unescaped "+" in a query is read as a space
    // by many servers, and the signature would then not match.
    const QByteArray encoded
        = s3.buildRequest({ { "verb", "GET" }, { "bucket", "b" }, { "filename", "x" } })
              .url()
              .toEncoded();
    QString escaped = signature;
    // The "=" that pads the Base64 text is expected to stay as it is. The "&" in the check below
    // makes sure the whole value was matched, not just its beginning.
    escaped.replace('/', "%2F").replace('+', "%2B");
    QVERIFY2(encoded.contains("Signature=" + escaped.toLatin1() + "&"), encoded.constData());
}

void tst_QS3Connection::putOfNothingCarriesNoLength()
{
    QS3Connection s3(new QNetworkAccessManager, "AKID", "k", "files.example");
    // Returns the names of the query items in the order they stand in the address, so the
    // comparisons below fix the order as well as the set.
    const auto items = [&s3](const QString &size) {
        QStringList names;
        const QUrlQuery query(
            s3.buildRequest({ { "verb", "PUT" }, { "bucket", "b" }, { "filename", "x" },
                                { "filesize", size }, { "Content-Type", "text/plain" } })
                .url());
        for (const auto &item : query.queryItems())
            names.append(item.first);
        return names;
    };
    // With a size of 0 the content type goes away together with the length, although it was passed
    // in; with 12 both are present.
    QCOMPARE(items("0"), QStringList({ "AWSAccessKeyId", "Signature", "Expires" }));
    QCOMPARE(items("12"),
        QStringList(
            { "AWSAccessKeyId", "Signature", "Content-Type", "Content-Length", "Expires" }));
}

void tst_QS3Connection::objectTravelsBothWays()
{
    // The length, 307205 bytes, is no multiple of a usual block size, and the content is random,
    // so a lost tail, a repeated chunk or a text conversion would show in the comparison.
    QByteArray bytes(300 * 1024 + 5, '\0');
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    {
        // The block closes the file, and so flushes it, before the upload opens it.
        QFile out(path("upload.bin"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    auto s3 = connection();
    QSignalSpy finished(s3.get(), &QS3Connection::uploadFinished);
    QSignalSpy progress(s3.get(), &QS3Connection::progressChanged);
    QCloudFile file(path("upload.bin"));
    // name() gives a reference to assign through. The object's name in the store is set apart from
    // the file's name on disk, and all signals report the former.
    file.name() = QStringLiteral("obj-roundtrip");
    QVERIFY(s3->putFile(&file, m_store->bucket()));
    // The transfer is listed as soon as putFile returns; its end arrives later through the event
    // loop.
    QVERIFY(s3->hasUpload("obj-roundtrip"));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().at(0).toString(), QStringLiteral("obj-roundtrip"));
    QVERIFY(!s3->hasUpload("obj-roundtrip"));
    QCOMPARE(m_store->object(m_store->bucket(), "obj-roundtrip"), bytes);
    QVERIFY(!progress.isEmpty());
    // The arguments of progressChanged are the name, the bytes done, the total and whether the
    // transfer has ended. At the end, done equals total.
    QCOMPARE(progress.last().at(1).toLongLong(), progress.last().at(2).toLongLong());

    // Without this the reports left from the upload could satisfy the wait for the download's end.
    progress.clear();
    QCOMPARE(s3->getFile(m_store->bucket(), "obj-roundtrip", path("download.bin")), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(3).toBool(), 10000);
    QCOMPARE(progress.last().at(0).toString(), QStringLiteral("obj-roundtrip"));
    QCOMPARE(progress.last().at(1).toLongLong(), qlonglong(bytes.size()));
    QCOMPARE(progress.last().at(2).toLongLong(), qlonglong(bytes.size()));
    QFile in(path("download.bin"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), bytes);
}

void tst_QS3Connection::listingsAndBuckets()
{
    auto s3 = connection();
    QVERIFY(s3->bucketExists(m_store->bucket()));
    QVERIFY(!s3->bucketExists("not-made"));
    QVERIFY(s3->createBucket("second-bucket"));
    QVERIFY(s3->bucketExists("second-bucket"));
    const QStringList buckets = s3->listBuckets();
    QVERIFY(buckets.contains("second-bucket"));
    QVERIFY(buckets.contains(m_store->bucket()));

    // Opening for writing is enough to create the file, and the temporary closes it at once. The
    // object is therefore empty, and an upload of no bytes must still finish and be listed.
    QVERIFY(QFile(path("a.txt")).open(QIODevice::WriteOnly));
    QCloudFile file(path("a.txt"));
    file.name() = QStringLiteral("listed-1");
    QSignalSpy finished(s3.get(), &QS3Connection::uploadFinished);
    QVERIFY(s3->putFile(&file, "second-bucket"));
    QVERIFY(finished.wait(10000));
    QCOMPARE(s3->listBucket("second-bucket"), QStringList({ "listed-1" }));

    QCloudListResponse *response = s3->listBucketAsync("second-bucket");
    // Attaching the spy after the call is early enough, because the reply is only handled once the
    // event loop runs.
    QSignalSpy listed(response, &QCloudListResponse::finished);
    QVERIFY(listed.wait(10000));
    QCOMPARE(response->names(), QStringList({ "listed-1" }));
}

void tst_QS3Connection::storeRefusals_data()
{
    QTest::addColumn<bool>("expired");
    QTest::addColumn<QByteArray>("code");
    QTest::newRow("past its expiry") << true << QByteArray("AccessDenied");
    QTest::newRow("signed with another secret") << false << QByteArray("SignatureDoesNotMatch");
}

void tst_QS3Connection::storeRefusals()
{
    QFETCH(bool, expired);
    QFETCH(QByteArray, code);
    // A request signed at second T expires at T + 200, while the store's clock then reads T + 201:
    // one second too late.
    if (expired)
        m_store->setClock([] { return QDateTime::currentSecsSinceEpoch() + 201; });
    // Each row has one thing wrong only: the expired row signs with the right secret, and the
    // other row keeps the true time.
    auto s3 = connection(expired ? QString() : QStringLiteral("wrong"));
    QSignalSpy refused(m_store.get(), &TovraDeploymentStorage::refused);
    // Every diagnostic of the failing requests is kept: none may carry a signed address.
    g_log.clear();
    // Debug lines of the transfer category are switched on so that the check covers them too.
    QLoggingCategory::setFilterRules(QStringLiteral("tovra.transfer.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(keepLog);
    // A guard is used because any failed check returns early; the handler and the filter rules
    // would otherwise stay in force for the tests that follow.
    const auto restore = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    });
    QSignalSpy progress(s3.get(), &QS3Connection::progressChanged);
    QSignalSpy uploadError(s3.get(), &QS3Connection::uploadError);
    QSignalSpy uploaded(s3.get(), &QS3Connection::uploadFinished);

    s3->getFile(m_store->bucket(), "obj-roundtrip", path("refused.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(3).toBool(), 10000);
    // A failed download still reports its end, with -1 for both the bytes done and the total, so a
    // caller waiting on the last argument does not wait for ever.
    QCOMPARE(progress.last().at(1).toLongLong(), -1);
    QCOMPARE(progress.last().at(2).toLongLong(), -1);
    QVERIFY(!QFile::exists(path("refused.bin"))); // the error body is not the object

    {
        QFile out(path("up.txt"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("some bytes");
    }
    QCloudFile file(path("up.txt"));
    file.name() = QStringLiteral("never-stored");
    QVERIFY(s3->putFile(&file, m_store->bucket()));
    QVERIFY(uploadError.wait(10000));
    QCOMPARE(uploadError.first().at(0).toString(), QStringLiteral("never-stored"));
    // The error signal may come before the upload is taken off the list, so the check allows it
    // some time in the event loop.
    QVERIFY(!s3->hasUpload("never-stored")
        || QTest::qWaitFor([&] { return !s3->hasUpload("never-stored"); }));
    QVERIFY(uploaded.isEmpty());
    QVERIFY(!m_store->objects(m_store->bucket()).contains("never-stored"));
    // One refusal for the download and one for the upload: neither request is repeated after being
    // turned down.
    QCOMPARE(refused.count(), 2);
    QCOMPARE(refused.at(0).at(0).toByteArray(), code);
    QCOMPARE(refused.at(1).at(0).toByteArray(), code);
    // Without any captured line the loop below would pass having checked nothing.
    QVERIFY(!g_log.isEmpty());
    for (const QString &line : qAsConst(g_log)) {
        QVERIFY2(!line.contains("Signature") && !line.contains("AWSAccessKeyId")
                && !line.contains(m_store->secret()) && !line.contains(m_store->accessKeyId()),
            qPrintable(line));
    }
}

void tst_QS3Connection::unpinnedStoreIsNotTrusted()
{
    TovraCertificatePins::setPins({});
    auto s3 = connection();
    const int before = m_store->requestCount();
    QSignalSpy progress(s3.get(), &QS3Connection::progressChanged);
    s3->getFile(m_store->bucket(), "obj-roundtrip", path("untrusted.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(3).toBool(), 10000);
    QCOMPARE(progress.last().at(1).toLongLong(), -1);
    // An unchanged count means the connection ended before a request was sent, so the signed
    // address did not reach the server either.
    QCOMPARE(m_store->requestCount(), before);
}

void tst_QS3Connection::abortingUnknownTransferDoesNothing()
{
    auto s3 = connection();
    // Aborting a name that has no transfer must be harmless, and the connection must go on
    // working, as the downloads below show.
    s3->abortUpload("nothing-here");
    s3->abortDownload("nothing-here");
    QSignalSpy progress(s3.get(), &QS3Connection::progressChanged);
    s3->getFile(m_store->bucket(), "obj-roundtrip", path("aborted.bin"));
    QVERIFY(s3->hasDownload("obj-roundtrip"));
    // The abort comes before the event loop has run again, and the download is off the list at
    // once, without waiting for the network.
    s3->abortDownload("obj-roundtrip");
    QVERIFY(!s3->hasDownload("obj-roundtrip"));
    // A later download on the same connection ends; the aborted one never reports an end.
    s3->getFile(m_store->bucket(), "obj-roundtrip-2", path("after.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(3).toBool(), 10000);
    for (const auto &args : qAsConst(progress)) {
        if (args.at(3).toBool())
            QCOMPARE(args.at(0).toString(), QStringLiteral("obj-roundtrip-2"));
    }
    QVERIFY(!QFile::exists(path("aborted.bin")));
}

void tst_QS3Connection::sizesPastTwoGibibytes()
{
    // The value is above 2147483647, the largest signed 32-bit number; squeezed into one it would
    // turn into -1610612736. Both the file's size and the length in the address must keep all 64
    // bits.
    const qint64 size = Q_INT64_C(2684354560); // 2.5 GiB, sparse: nothing is written
    {
        QFile sparse(path("huge.bin"));
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        QVERIFY(sparse.resize(size));
    }
    QCloudFile file(path("huge.bin"));
    QCOMPARE(file.size(), size);
    QS3Connection s3(new QNetworkAccessManager, "AKID", "k", "files.example");
    const QUrlQuery query(
        s3.buildRequest(
              { { "verb", "PUT" }, { "bucket", "b" }, { "filename", "huge" },
                  { "filesize", QString::number(file.size()) }, { "Content-Type", "text/plain" } })
            .url());
    QCOMPARE(query.queryItemValue("Content-Length"), QStringLiteral("2684354560"));
    QVERIFY(QFile::remove(path("huge.bin")));
}

void tst_QS3Connection::listingTexts_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("wellFormed");
    QTest::newRow("buckets") << QByteArray("<ListAllMyBucketsResult><Owner><ID>x</ID></Owner>"
                                           "<Buckets><Bucket><Name>one</Name></Bucket><Bucket>"
                                           "<Name>two</Name></Bucket></Buckets>"
                                           "</ListAllMyBucketsResult>")
                             << QStringList({ "one", "two" }) << true;
    // A key takes its place in the list when it opens, and text counts for every key around it.
    // The outer key collects "a" and then "b", giving "ab"; the inner one gives "b" and comes
    // second.
    QTest::newRow("keys at any depth, in order")
        << QByteArray("<L><Contents><Key>a<Key>b</Key></Key></Contents><Key>c</Key></L>")
        << QStringList({ "ab", "b", "c" }) << true;
    QTest::newRow("escaped text") << QByteArray("<L><Key>a&amp;b</Key></L>")
                                  << QStringList({ "a&b" }) << true;
    // The unfinished element is listed with what was read of it before the fault.
    QTest::newRow("cut off") << QByteArray("<L><Key>a</Key><Key>b") << QStringList({ "a", "" })
                             << false;
    QTest::newRow("not xml") << QByteArray("\x01\x02 <<>") << QStringList() << false;
    // An empty body holds no document, so it counts as malformed and not as a listing without
    // entries.
    QTest::newRow("empty") << QByteArray() << QStringList() << false;
    // Refused where the nesting passes the limit: the enclosing keys so far, none of the text.
    const int depth = TovraStorageXml::kMaxListingDepth;
    // The outer L takes up one level, so one key fewer than the limit is listed. With a limit of
    // 4, that would be three keys, each with an empty text.
    QStringList enclosing;
    for (int i = 1; i < depth; ++i)
        enclosing << QString();
    // All tags are closed properly, so the depth is the only reason left to refuse this text.
    QTest::newRow("nested past the limit") << "<L>" + QByteArray("<Key>").repeated(depth * 4) + "x"
            + QByteArray("</Key>").repeated(depth * 4)
            + "</L>" << enclosing << false;
    // The spaces alone fill the limit and the tags push the body over it. The complete key "a" is
    // not listed either: an oversized body yields no names at all.
    QTest::newRow("body past the limit")
        << "<L><Key>a</Key>" + QByteArray(int(TovraStorageXml::kMaxListingBytes), ' ') + "</L>"
        << QStringList() << false;
}

void tst_QS3Connection::listingTexts()
{
    QFETCH(QByteArray, xml);
    // Starts as true, so a row that expects false passes only when elementTexts writes the flag.
    bool wellFormed = true;
    const QStringList texts = TovraStorageXml::elementTexts(
        xml, { QStringLiteral("Name"), QStringLiteral("Key") }, &wellFormed);
    QTEST(texts, "names");
    QTEST(wellFormed, "wellFormed");
}

void tst_QS3Connection::oversizedListingReplyFails()
{
    // A store that answers a listing without end: the reply is cut off, and the listing fails.
    LoopbackHttpServer server(m_certificate);
    QVERIFY(server.start());
    QByteArray endless = "<ListBucketResult>";
    // Adds entries until the body is just past the limit. It is closed properly when the reply is
    // set, so only its size can make the listing fail.
    while (endless.size() <= TovraStorageXml::kMaxListingBytes)
        endless += "<Contents><Key>" + QByteArray::number(endless.size()) + "</Key></Contents>";
    server.setReply("/big/", { 200, endless + "</ListBucketResult>" });
    server.setReply("/small/",
        { 200,
            "<ListBucketResult><Contents><Key>k</Key></Contents>"
            "</ListBucketResult>" });
    QS3Connection s3(new QNetworkAccessManager, "AKID", "secret", server.baseUrl());
    QSignalSpy failed(&s3, &QS3Connection::cloudError);
    // The result is empty, not the names that arrived before the cut, and the failure is told by a
    // single cloudError on the connection.
    QCOMPARE(s3.listBucket("big"), QStringList());
    QCOMPARE(failed.count(), 1);
    // The connection must remain usable after a failed listing.
    QCOMPARE(s3.listBucket("small"), QStringList({ "k" }));

    QCloudListResponse *response = s3.listBucketAsync("big");
    QVERIFY(response);
    // For an asynchronous listing the error comes from the response object, not from the
    // connection as above.
    QSignalSpy refused(response, &QCloudListResponse::cloudError);
    QVERIFY(refused.wait(10000));
    QVERIFY(response->data().isEmpty());
    QVERIFY(response->names().isEmpty());
}

void tst_QS3Connection::downloadThatCannotBeWrittenFails()
{
    // The disk fills up under the download: a process file size limit makes the writes fail as a
    // full disk would, without touching the machine's disks.
    LoopbackHttpServer server(m_certificate);
    QVERIFY(server.start());
    server.setReply("/b/too-big", { 200, QByteArray(512 * 1024, 'z') });
    QS3Connection s3(new QNetworkAccessManager, "AKID", "secret", server.baseUrl());
    QSignalSpy failed(&s3, &QS3Connection::downloadError);
    QSignalSpy progress(&s3, &QS3Connection::progressChanged);
    rlimit limit {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit previous = limit;
    // Passing the file size limit raises SIGXFSZ, which ends the process by default. Once ignored,
    // the write simply returns an error, so this has to come before the limit is lowered.
    const auto previousSignal = signal(SIGXFSZ, SIG_IGN);
    // The limit applies to the whole process, and later tests write files larger than it. Only the
    // soft limit is lowered, so it can be raised again without special rights.
    const auto restore = qScopeGuard([previous, previousSignal] {
        setrlimit(RLIMIT_FSIZE, &previous);
        signal(SIGXFSZ, previousSignal);
    });
    // 64 KiB against a body of 512 KiB: the first part can be written and a later write fails.
    limit.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);

    s3.getFile("b", "too-big", path("full.bin"));
    QVERIFY(failed.wait(10000));
    // The failure is reported once, however many chunks were still to come.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("too-big"));
    QVERIFY(!failed.at(0).at(1).toString().isEmpty());
    QCOMPARE(progress.last().at(1).toLongLong(), -1);
    QVERIFY(progress.last().at(3).toBool());
    QVERIFY(!s3.hasDownload("too-big"));
    // The part already written is removed, so a cut-off file cannot be mistaken for the object.
    QVERIFY(!QFile::exists(path("full.bin")));
}

void tst_QS3Connection::cancelledDownloadLeavesNothingForTheRetry()
{
    QByteArray bytes(8 * 1024 * 1024, '\0');
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    LoopbackHttpServer server(m_certificate);
    QVERIFY(server.start());
    // The first answer slows to a trickle after its first chunks, so the cancel lands mid-download
    // however fast or loaded the machine is; the retry gets the whole body at once.
    int served = 0;
    server.setHandler("/b/obj", [&served, &bytes](const LoopbackHttpServer::Request &) {
        LoopbackHttpServer::Reply reply { 200, bytes };
        // The counter is compared before it is raised, so only the first request sees 0 and
        // trickles after 256 KiB of the 8 MiB.
        if (served++ == 0)
            reply.trickleAfter = 256 * 1024;
        return reply;
    });
    QS3Connection s3(new QNetworkAccessManager, "AKID", "secret", server.baseUrl());
    QSignalSpy progress(&s3, &QS3Connection::progressChanged);
    s3.getFile("b", "obj", path("cancelled.bin"));
    // Some of it has been written when the user cancels (the first chunks, not the end).
    while (progress.isEmpty() || progress.last().at(1).toLongLong() == 0)
        QVERIFY(progress.wait(10000));
    QVERIFY(!progress.last().at(3).toBool());
    s3.abortDownload("obj");
    // The partial file is gone as soon as abortDownload returns, with no turn of the event loop in
    // between.
    QVERIFY(!QFile::exists(path("cancelled.bin")));

    progress.clear();
    // Same object, same path, same connection: anything kept from the first attempt would show as
    // a wrong size or wrong bytes.
    s3.getFile("b", "obj", path("cancelled.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(3).toBool(), 10000);
    QCOMPARE(progress.last().at(1).toLongLong(), qlonglong(bytes.size()));
    QFile in(path("cancelled.bin"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.size(), qint64(bytes.size()));
    QVERIFY(in.readAll() == bytes);
}

void tst_QS3Connection::bodyTarget_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("expected"); // "<folder>" stands for the folder
    // The folder is used only when it exists and a name is given. Without a name the result is the
    // plain "tempfile", with a missing folder the bare name, and with neither an empty path.
    QTest::newRow("name in existing folder") << "n" << true << "<folder>/n";
    QTest::newRow("no name, existing folder") << "" << true << "tempfile";
    QTest::newRow("name, missing folder") << "n" << false << "n";
    QTest::newRow("no name, missing folder") << "" << false << "";
}

void tst_QS3Connection::bodyTarget()
{
    QFETCH(QString, name);
    QFETCH(bool, folderExists);
    QFETCH(QString, expected);
    // The folder "absent" is not created by any test, so it stands for a missing one.
    const QString folder = folderExists ? m_dir.path() : m_dir.filePath("absent");
    expected.replace("<folder>", folder);
    QCOMPARE(QCloudFile::targetPath(name, folder, true), expected);
}

// The main function makes a QCoreApplication, which gives the network code and the spies their
// event loop without needing a display.
QTEST_GUILESS_MAIN(tst_QS3Connection)
#include "tst_QS3Connection.moc"
