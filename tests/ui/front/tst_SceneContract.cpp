// The scene contract: the two real scenes, loaded by the front-end controller with its own engine
// set-up, declare every root function (with its argument count), root signal and root property
// that the scene headers name, and wiring them logs nothing missing; a tile the call window makes
// has the tile functions the call client calls. A name renamed on one side only fails here
// instead of warning at run time.

#include "RecordingAppControl.h"
#include "calls/CallWindowScene.h"
#include "calls/KaloVideoWindow.h"
#include "core/api/TovraTaskService.h"
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/control/TovraOneToOneMgr.h"
#include "core/control/TovraSecureRoomMgr.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraSwitchboardService.h"
#include "transfer/TovraFileTransferService.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/tovraQuickMain.h"

#include <QMetaMethod>
#include <QQuickWindow>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

QStringList s_log;

void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    s_log << message;
}

// What is missing of the listed functions in a scene object, one line each.
template <size_t F>
QStringList missingFunctions(const QObject *object, const SceneFunction (&functions)[F])
{
    QStringList missing;
    const QMetaObject *meta = object->metaObject();
    for (const SceneFunction &function : functions) {
        // Script functions take untyped arguments: they reach the meta-object as QVariants.
        QByteArray signature = QByteArray(function.name) + '(';
        for (int i = 0; i < function.arity; ++i)
            signature += i ? ",QVariant" : "QVariant";
        signature += ')';
        const int index = meta->indexOfMethod(signature);
        if (index < 0 || meta->method(index).methodType() == QMetaMethod::Signal)
            missing << QStringLiteral("function %1").arg(QString::fromLatin1(signature));
    }
    return missing;
}

// What is missing of the listed functions, signals and properties in a scene root, one line each.
template <size_t F, size_t S, size_t P>
QStringList missingIn(const QObject *root, const SceneFunction (&functions)[F],
    const SceneSignal (&signalList)[S], const SceneProperty (&properties)[P])
{
    QStringList missing = missingFunctions(root, functions);
    const QMetaObject *meta = root->metaObject();
    for (const SceneSignal &signal : signalList) {
        if (meta->indexOfSignal(QMetaObject::normalizedSignature(signal.signature)) < 0)
            missing << QStringLiteral("signal %1").arg(QString::fromLatin1(signal.signature));
    }
    for (const SceneProperty &property : properties) {
        if (meta->indexOfProperty(property.name) < 0)
            missing << QStringLiteral("property %1").arg(QString::fromLatin1(property.name));
    }
    return missing;
}

// The signals a scene declares itself, change notifications of its properties aside.
QSet<QByteArray> declaredSignals(const QObject *root)
{
    QSet<QByteArray> found;
    const QMetaObject *meta = root->metaObject();
    for (int i = meta->superClass()->methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && !method.name().endsWith("Changed"))
            found.insert(method.methodSignature());
    }
    return found;
}

template <size_t S> QSet<QByteArray> listedSignals(const SceneSignal (&signalList)[S])
{
    QSet<QByteArray> listed;
    for (const SceneSignal &signal : signalList)
        listed.insert(QMetaObject::normalizedSignature(signal.signature));
    return listed;
}

} // namespace

class tst_SceneContract : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void scenesLoadAndWireWithoutAMissingName();
    void mainWindowHasEveryListedName();
    void callWindowHasEveryListedName();
    void callTileHasEveryListedFunction();
    void scenesDeclareNoUnlistedSignal();
    void wrongArgumentCountIsRefused();

private:
    TovraSwitchboardService m_switchboard;
    TovraMessageService m_messages;
    TovraTaskService m_tasks;
    TovraFileTransferService m_files;
    TovraCore::TovraSecureRoomMgr m_rooms;
    TovraCore::TovraOneToOneMgr m_oneToOne;
    TovraCore::TovraAudioVideoControlMgr m_calls;
    std::unique_ptr<RecordingAppControl> m_app;
    std::unique_ptr<tovraQuickMain> m_front;
    QtMessageHandler m_previousHandler = nullptr;
};

void tst_SceneContract::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_app = std::make_unique<RecordingAppControl>();
    m_front = std::make_unique<tovraQuickMain>(m_app.get());
    // Every service present, so that every root signal the controller knows gets connected.
    m_front->useServices(
        { &m_switchboard, &m_messages, &m_tasks, &m_files, &m_rooms, &m_oneToOne, &m_calls });
    m_previousHandler = qInstallMessageHandler(&keepMessage);
    m_front->initQmlAndConnections();
    qInstallMessageHandler(m_previousHandler);
    QVERIFY2(tovraQuickMain::mainRoot(), qPrintable(s_log.join(QLatin1Char('\n'))));
    QVERIFY2(tovraQuickMain::callRoot(), qPrintable(s_log.join(QLatin1Char('\n'))));
}

void tst_SceneContract::cleanupTestCase()
{
    m_front.reset();
    m_app.reset();
}

void tst_SceneContract::scenesLoadAndWireWithoutAMissingName()
{
    // A signal the controller connects but the scene lacks, a function it calls but the scene
    // lacks, or a scene that does not compile: each says so in the log.
    QStringList problems;
    for (const QString &line : qAsConst(s_log)) {
        if (line.contains(QLatin1String("cannot connect"))
            || line.contains(QLatin1String("root function"))
            || line.contains(QLatin1String("QML LOAD PROBLEM")))
            problems << line;
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void tst_SceneContract::mainWindowHasEveryListedName()
{
    const QStringList missing = missingIn(tovraQuickMain::mainRoot(), MainWindowScene::fn::kAll,
        MainWindowScene::sig::kAll, MainWindowScene::prop::kAll);
    QVERIFY2(missing.isEmpty(),
        qPrintable(QStringLiteral("main.qml lacks: ") + missing.join(QStringLiteral(", "))));
}

void tst_SceneContract::callWindowHasEveryListedName()
{
    const QStringList missing = missingIn(tovraQuickMain::callRoot(), CallWindowScene::fn::kAll,
        CallWindowScene::sig::kAll, CallWindowScene::prop::kAll);
    QVERIFY2(missing.isEmpty(),
        qPrintable(QStringLiteral("CallGrid.qml lacks: ") + missing.join(QStringLiteral(", "))));
}

void tst_SceneContract::callTileHasEveryListedFunction()
{
    // A tile as the call window makes one for a participant who joins.
    QObject *root = tovraQuickMain::callRoot();
    QVERIFY(QMetaObject::invokeMethod(
        root, "createCallTile", Q_ARG(QVariant, QStringLiteral("contract-tile"))));
    KaloVideoWindow *tile = nullptr;
    QTRY_VERIFY([&] {
        for (KaloVideoWindow *candidate : root->findChildren<KaloVideoWindow *>())
            if (candidate->userId() == QLatin1String("contract-tile"))
                tile = candidate;
        return tile != nullptr;
    }());
    const QStringList missing = missingFunctions(tile, CallWindowScene::tile::kAll);
    delete tile;
    QVERIFY2(missing.isEmpty(),
        qPrintable(QStringLiteral("CallCell.qml lacks: ") + missing.join(QStringLiteral(", "))));
}

void tst_SceneContract::scenesDeclareNoUnlistedSignal()
{
    // A root signal the headers do not list is one nothing native can connect.
    QCOMPARE(
        declaredSignals(tovraQuickMain::mainRoot()), listedSignals(MainWindowScene::sig::kAll));
    QCOMPARE(
        declaredSignals(tovraQuickMain::callRoot()), listedSignals(CallWindowScene::sig::kAll));
}

void tst_SceneContract::wrongArgumentCountIsRefused()
{
    // A call with another count than the listed one never reaches the scene.
    QVERIFY(!tovraQuickMain::invokeMainRoot(MainWindowScene::fn::processShortcut));
    QVERIFY(!tovraQuickMain::invokeMainRoot(MainWindowScene::fn::updateProfilePic, { 1 }));
    QVERIFY(tovraQuickMain::invokeMainRoot(MainWindowScene::fn::updateProfilePic));
}

QTEST_MAIN(tst_SceneContract)

#include "tst_SceneContract.moc"
