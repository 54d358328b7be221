// A callpeer in window mode: the real call window scene as the call client's window, wired as
// the front end wires it, in a call with a plain peer; the window can be photographed.

#include "PeerChecks.h"
#include "PeerDriver.h"
#include "support/callpeer/CallPeerProtocol.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace peerchecks;

class tst_PeerWindow : public QObject
{
    Q_OBJECT
private slots:
    void callWithTheRealWindow();
};

void tst_PeerWindow::callWithTheRealWindow()
{
    PeerDriver driver;
    QVERIFY2(driver.isValid(), qPrintable(driver.error()));
    PeerPairOptions options;
    options.aliceWindow = true;
    PeerPair pair;
    // The call runs from the window's side too: each sees the other, and hears the other.
    QVERIFY(driver.startPair(&pair, options));
    PeerProcess *alice = pair.alice;
    PeerProcess *bob = pair.bob;
    QVERIFY(
        bob->waitAudio([](const QJsonArray &s) { return hears(s, QStringLiteral("alice"), 440); }));
    QVERIFY(
        alice->waitAudio([](const QJsonArray &s) { return hears(s, QStringLiteral("bob"), 880); }));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("call.png"));
    QVERIFY(alice->command(QLatin1String(callpeer::cmd::kShot), { { "file", file } }));
    const QImage picture(file);
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() >= 320 && picture.height() >= 240);
    // Without a window there is nothing to photograph.
    QVERIFY(!bob->command(QLatin1String(callpeer::cmd::kShot), { { "file", file + "2" } }));
}

QTEST_GUILESS_MAIN(tst_PeerWindow)
#include "tst_PeerWindow.moc"
