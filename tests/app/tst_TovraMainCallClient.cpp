// The call client in the program: the controller's start-up makes the session adapter and its host,
// hands the adapter to call control and logs the conferencing layer's version; its end takes both
// back. The host's own picture for the relay stays within its cap.

#include "app/AppCallHost.h"
#include "app/support/TovraMainWorld.h"
#include "calls/KaloProxyAdapter.h"
#include "core/control/TovraAudioVideoControlMgr.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTest>

using namespace TovraMainTest;

class tst_TovraMainCallClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void startUpMakesTheCallClient();
    void endTakesItBack();
    void avatarWithinItsCap_data();
    void avatarWithinItsCap();

private:
    World m_world;
};

void tst_TovraMainCallClient::initTestCase()
{
    QVERIFY(m_world.setUp("tst_TovraMainCallClient"));
}

void tst_TovraMainCallClient::cleanupTestCase()
{
    m_world.tearDown();
}

void tst_TovraMainCallClient::startUpMakesTheCallClient()
{
    World::clearLog();
    tovraMain *main = m_world.start();
    QVERIFY(main);
    KaloProxyAdapter *adapter = main->callAdapter();
    QVERIFY(adapter);
    QCOMPARE(adapter->parent(), static_cast<QObject *>(main));
    QVERIFY(!adapter->isRunning());
    TovraCore::TovraAudioVideoControlMgr *calls = runtimeAudioVideoControlMgr();
    QVERIFY(calls);
    QCOMPARE(
        calls->sessionManager(), static_cast<TovraCore::TovraAudioVideoSessionManager *>(adapter));
    QVERIFY(dynamic_cast<AppCallHost *>(CallHost::current()));
    // Nobody is signed in yet.
    QVERIFY(!CallHost::current()->selfUser().isValid());
    QCOMPARE(World::logged(QStringLiteral("kalo ver/revision: Kalo 1.0")), 1);
}

void tst_TovraMainCallClient::endTakesItBack()
{
    QVERIFY(m_world.main);
    m_world.stop();
    QVERIFY(!CallHost::current());
    TovraCore::TovraAudioVideoControlMgr *calls = runtimeAudioVideoControlMgr();
    QVERIFY(calls);
    QVERIFY(!calls->sessionManager());

    // A controller made anew hands call control its own adapter.
    tovraMain *main = m_world.start();
    QVERIFY(main && main->callAdapter());
    QCOMPARE(calls->sessionManager(),
        static_cast<TovraCore::TovraAudioVideoSessionManager *>(main->callAdapter()));
}

void tst_TovraMainCallClient::avatarWithinItsCap_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("cap");
    QTest::addColumn<bool>("scaled");
    QTest::newRow("small picture: as it is") << QSize(64, 48) << 64 * 1024 << false;
    QTest::newRow("large noisy picture: scaled down") << QSize(1600, 1200) << 64 * 1024 << true;
    QTest::newRow("no picture") << QSize() << 64 * 1024 << false;
    QTest::newRow("no room at all") << QSize(64, 48) << 0 << false;
}

void tst_TovraMainCallClient::avatarWithinItsCap()
{
    QFETCH(QSize, size);
    QFETCH(int, cap);
    QFETCH(bool, scaled);
    QImage picture;
    if (size.isValid()) {
        // Noise compresses badly: the cap, not the size, decides.
        picture = QImage(size, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, random.generate() | 0xff000000u);
    }
    const QByteArray jpeg = AppCallHost::jpegWithin(picture, cap);
    if (picture.isNull() || cap <= 0) {
        QVERIFY(jpeg.isEmpty());
        return;
    }
    QVERIFY(!jpeg.isEmpty());
    QVERIFY(jpeg.size() <= cap);
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QSize sent = reader.size();
    if (scaled) {
        QVERIFY(sent.width() < size.width());
        // The shape is kept.
        QVERIFY(qAbs(double(sent.width()) / sent.height() - 4.0 / 3.0) < 0.02);
    } else {
        QCOMPARE(sent, size);
    }
}

QTEST_MAIN(tst_TovraMainCallClient)
#include "tst_TovraMainCallClient.moc"
