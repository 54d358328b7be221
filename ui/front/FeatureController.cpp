/*
 * Gives the feature controllers one way to reach the scene: calls into the main and call windows,
 * message boxes and errors all pass through m_scene. Derived classes connect in connectMainRoot
 * and keep the handles in m_wired; dropWired has to run before the next scene is wired, or the old
 * connections stay active.
 */
#include "ui/front/FeatureController.h"

#include "ui/TovraUiLog.h"

FeatureController::FeatureController(
    FrontScene *scene, const FrontServiceSource *services, QObject *parent)
    : QObject(parent)
    , m_scene(scene)
    , m_services(services)
{ }

// Connections kept in m_wired may have a service as their context: they go with the controller.
FeatureController::~FeatureController()
{
    dropWired();
}

// Does nothing by default, for controllers that listen to no root signals.
void FeatureController::connectMainRoot(QObject *root)
{
    Q_UNUSED(root)
}

void FeatureController::dropWired()
{
    // A handle whose sender or context is already gone is no problem: disconnect just returns
    // false.
    for (const QMetaObject::Connection &connection : qAsConst(m_wired))
        disconnect(connection);
    m_wired.clear();
}

bool FeatureController::invokeMainRoot(
    const SceneFunction &function, const QVariantList &args, QVariant *result) const
{
    return m_scene->callMain(function, args, result);
}

bool FeatureController::invokeCallRoot(
    const SceneFunction &function, const QVariantList &args, QVariant *result) const
{
    return m_scene->callCallWindow(function, args, result);
}

void FeatureController::messageBox(const QString &msg, const QString &title,
    const QVariantList &buttons, FrontScene::MessageBoxCallback callback) const
{
    m_scene->showBox(msg, title, buttons, std::move(callback));
}

void FeatureController::newMessageBox(const QString &msg, const QString &title,
    const QVariantList &buttons, int primaryIndex, FrontScene::MessageBoxCallback callback) const
{
    m_scene->showNewBox(msg, title, buttons, primaryIndex, std::move(callback));
}

void FeatureController::showError(const QString &msg) const
{
    qCWarning(lcUi) << msg;
    showMessageBox(msg, QString());
}
