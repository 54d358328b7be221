// The own verification video replaced end to end: a recording compressed by Debian's ffmpeg,
// uploaded for the signed-in account of the loopback deployment and fetched back, then shown.

#include "ApiTestSupport.h"
#include "core/api/TovraVerifyContexts.h"
#include "support/world/World.h"
#include "ui/front/Recorder.h"
#include "ui/front/SecurityVideoHelper.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>
#include <QtTest>

namespace {

// Limit in milliseconds for each slow step: making the clip, replacing the video and fetching it.
constexpr int kTimeoutMs = 90000;

// Returns width and height of the first video stream as "w,h", for example "160,160". The text is
// empty when ffprobe gives no output, so a comparison with a real size then fails.
QString probeStream(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
            QStringLiteral("v:0"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=width,height"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
            path });
    probe.waitForFinished(30000);
    return QString::fromLatin1(probe.readAllStandardOutput().trimmed());
}

} // namespace

class tst_SecurityVideoRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ownVideoReplacedAndFetchedBack();

private:
    tovratest::World m_fixture;
};

void tst_SecurityVideoRoad::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        QSKIP("ffmpeg or ffprobe is not installed");
    QVERIFY(m_fixture.setUpSignedIn({}));
    QVERIFY(m_fixture.open());
}

void tst_SecurityVideoRoad::cleanupTestCase()
{
    // Qt Test runs this even after initTestCase() skipped or failed, when there may be no session
    // to close.
    if (m_fixture.session)
        m_fixture.close();
}

void tst_SecurityVideoRoad::ownVideoReplacedAndFetchedBack()
{
    // Declared before the helper, which holds a pointer to it, so it is destroyed after the
    // helper.
    Recorder recorder;
    SecurityVideoHelper::Hooks hooks;
    hooks.postRequest = [this](TovraRequestContext *context) {
        return m_fixture.service->postRequest(context, false, 0);
    };
    SecurityVideoHelper helper(&recorder, hooks);
    QVERIFY(!helper.hasSelfVideo());

    QProcess make;
    // A generated one-second clip of ten frames, 96x64, takes the place of a camera recording at
    // the path the recorder names.
    make.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=s=96x64:d=1:r=10"), recorder.uncompressedVideoPath() });
    QVERIFY(make.waitForFinished(kTimeoutMs));
    QCOMPARE(make.exitCode(), 0);

    // Both spies exist before the call, so a signal sent during it is counted too.
    QSignalSpy complete(&helper, &SecurityVideoHelper::replaceSelfVideoComplete);
    QSignalSpy failed(&helper, &SecurityVideoHelper::replaceSelfVideoError);
    helper.replaceSelfVideo(QString());
    // Waiting for either signal lets an error end the wait at once instead of after 90 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!complete.isEmpty() || !failed.isEmpty(), kTimeoutMs);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(complete.count(), 1);
    QVERIFY(!m_fixture.deployment->accounts().verifyInfoText(QStringLiteral("alice")).isEmpty());
    QVERIFY(helper.hasSelfVideo());

    // The fetched video is the square clip, shown through a fresh copy.
    QSignalSpy shown(&helper, &SecurityVideoHelper::selfVideoUrlChanged);
    helper.fetchSelfVideo();
    // The default still stands right after the call, because the fetched video arrives later
    // through the event loop.
    QCOMPARE(helper.selfVideoUrl(), SecurityVideoHelper::kDefaultSelfVideoUrl);
    QTRY_VERIFY_WITH_TIMEOUT(
        helper.selfVideoUrl() != SecurityVideoHelper::kDefaultSelfVideoUrl, kTimeoutMs);
    const QString copy = helper.selfVideoUrl();
    QVERIFY2(copy.endsWith(QStringLiteral(".wmv")) && QFile::exists(copy), qPrintable(copy));
    // The upload was 96x64, so a square size shows that the compressed video came back, not the
    // raw clip.
    QCOMPARE(probeStream(copy), QStringLiteral("160,160"));
}

QTEST_MAIN(tst_SecurityVideoRoad)
#include "tst_SecurityVideoRoad.moc"
