// What every feature controller shares: the connections it keeps with a main scene's services end
// when the next scene is wired and when the controller goes, even where the service is their
// context; what they show reaches the scene the controller was given (a stand-in here).

#include "ui/front/FeatureController.h"
#include "ui/front/MainWindowScene.h"

#include <QTest>

#include <memory>

namespace {

class StandInScene : public FrontScene
{
public:
    mutable QStringList calls;

    bool callMain(const SceneFunction &function, const QVariantList &, QVariant *) const override
    {
        calls << QString::fromLatin1(function.name);
        return true;
    }
    bool callCallWindow(
        const SceneFunction &function, const QVariantList &, QVariant *) const override
    {
        calls << QStringLiteral("call:") + QString::fromLatin1(function.name);
        return true;
    }
    QObject *callWindow() const override { return nullptr; }
    bool isMainActive() const override { return false; }
    void showBox(const QString &msg, const QString &title, const QVariantList &,
        MessageBoxCallback) const override
    {
        calls << QStringLiteral("box:") + title + QLatin1Char('|') + msg;
    }
    void showNewBox(const QString &msg, const QString &title, const QVariantList &, int,
        MessageBoxCallback) const override
    {
        calls << QStringLiteral("newbox:") + title + QLatin1Char('|') + msg;
    }
};

// A controller that keeps one connection to a service, as the feature controllers do.
class ServiceListener : public FeatureController
{
public:
    ServiceListener(FrontScene *scene, int *heard)
        : FeatureController(scene, nullptr, nullptr)
        , m_heard(heard)
    { }
    // The service is the connection's context, as with a direct service row: only the kept
    // connection ties the callback to this controller.
    void listenTo(QObject *service)
    {
        m_wired << connect(service, &QObject::objectNameChanged, service, [this] {
            ++*m_heard;
            showError(QStringLiteral("heard"));
        });
    }

private:
    int *m_heard;
};

} // namespace

class tst_FeatureController : public QObject
{
    Q_OBJECT

private slots:
    void keptConnectionsEnd_data();
    void keptConnectionsEnd();
};

void tst_FeatureController::keptConnectionsEnd_data()
{
    QTest::addColumn<bool>("deleteController");
    QTest::newRow("new scene wired") << false;
    QTest::newRow("controller gone") << true;
}

void tst_FeatureController::keptConnectionsEnd()
{
    QFETCH(bool, deleteController);
    StandInScene scene;
    QObject service;
    int heard = 0;
    auto controller = std::make_unique<ServiceListener>(&scene, &heard);
    controller->listenTo(&service);
    service.setObjectName(QStringLiteral("first"));
    QCOMPARE(heard, 1);

    if (deleteController)
        controller.reset();
    else
        controller->dropWired();
    service.setObjectName(QStringLiteral("second"));
    QCOMPARE(heard, 1);
    QCOMPARE(scene.calls, QStringList { QStringLiteral("box:|heard") });
}

QTEST_GUILESS_MAIN(tst_FeatureController)
#include "tst_FeatureController.moc"
