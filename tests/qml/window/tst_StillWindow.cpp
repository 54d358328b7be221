// The main window sitting still at the sign-in screen: once drawn it draws nothing more (the text
// cursor's blink is switched off here, it is the one thing allowed to redraw), and no multimedia
// module or back end is loaded until a sound first plays.
#include "qml/support/QmlTestEnvironment.h"

#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QtTest>

#include <memory>

namespace {

// The multimedia pieces mapped into this process now, by the part of their path that names them.
QStringList mappedMultimedia()
{
    const QString plugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
    const QStringList pieces { QStringLiteral("declarative_multimedia"),
        plugins + QStringLiteral("/mediaservice/"), plugins + QStringLiteral("/audio/"),
        QStringLiteral("libgstreamer") };
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return { QStringLiteral("<maps unreadable>") };
    const QString mapped = QString::fromLocal8Bit(maps.readAll());
    QStringList found;
    for (const QString &piece : pieces) {
        if (mapped.contains(piece))
            found << piece;
    }
    return found;
}

} // namespace

class tst_StillWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signInScreenDrawsNoMoreFrames();
    void soundModuleLoadsOnFirstPlay();

private:
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;
    QQuickWindow *m_window = nullptr;
};

void tst_StillWindow::initTestCase()
{
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    installQmlTestEnvironment(&m_engine);
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/main.qml")));
    m_root.reset(component.create());
    QVERIFY2(m_root, qPrintable(component.errorString()));
    m_window = qobject_cast<QQuickWindow *>(m_root.get());
    QVERIFY(m_window);
}

void tst_StillWindow::signInScreenDrawsNoMoreFrames()
{
    QSignalSpy frames(m_window, &QQuickWindow::frameSwapped);
    m_window->show();
    m_window->requestActivate();
    QVERIFY(frames.count() > 0 || frames.wait());
    auto *login = m_root->findChild<QQuickItem *>(QStringLiteral("loginScreen"));
    QVERIFY(login);
    QVERIFY(login->isVisible());

    // Start-up settles: a whole second without a frame comes before 30 more frames are drawn. A
    // running animation, even on a hidden item, keeps asking for frames and never lets it settle.
    int quietWaits = 0;
    while (frames.wait(1000) && ++quietWaits < 30) { }
    QVERIFY2(quietWaits < 30, "the sign-in screen keeps redrawing");

    // And it stays still.
    frames.clear();
    QVERIFY2(!frames.wait(2000), "the still sign-in screen drew a frame");
    QCOMPARE(mappedMultimedia(), QStringList());
}

void tst_StillWindow::soundModuleLoadsOnFirstPlay()
{
    QVERIFY(QMetaObject::invokeMethod(m_root.get(), "playRingbackSound", Q_ARG(QVariant, false)));
    QCOMPARE(mappedMultimedia(), QStringList());
    QVERIFY(QMetaObject::invokeMethod(m_root.get(), "playRingbackSound", Q_ARG(QVariant, true)));
    QVERIFY(mappedMultimedia().contains(QStringLiteral("declarative_multimedia")));
    QVERIFY(QMetaObject::invokeMethod(m_root.get(), "playRingbackSound", Q_ARG(QVariant, false)));
}

QTEST_MAIN(tst_StillWindow)

#include "tst_StillWindow.moc"
