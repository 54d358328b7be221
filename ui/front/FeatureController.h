#pragma once

#include "ui/front/FrontScene.h"
#include "ui/front/FrontServices.h"

#include <QList>
#include <QMetaObject>
#include <QObject>

// What the front end's feature controllers share: the scenes they call through the scene headers'
// names, the services they read when they need them, and the connections they make with the current
// main scene, dropped when another scene is wired. Lives on the GUI thread.
class FeatureController : public QObject
{
    Q_OBJECT

public:
    ~FeatureController() override;

    // Connects the controller's root signals of a newly wired main scene (never null).
    virtual void connectMainRoot(QObject *root);
    // Drops the connections made with the previous main scene.
    void dropWired();

protected:
    // services: null for a controller that reaches none.
    FeatureController(FrontScene *scene, const FrontServiceSource *services, QObject *parent);

    FrontScene *scene() const { return m_scene; }
    // The services as they are now; none without a source.
    FrontServices services() const { return m_services ? m_services->current() : FrontServices(); }
    bool invokeMainRoot(const SceneFunction &function, const QVariantList &args = {},
        QVariant *result = nullptr) const;
    bool invokeCallRoot(const SceneFunction &function, const QVariantList &args = {},
        QVariant *result = nullptr) const;
    QObject *callRoot() const { return m_scene->callWindow(); }
    void messageBox(const QString &msg, const QString &title, const QVariantList &buttons = {},
        FrontScene::MessageBoxCallback callback = {}) const;
    void showMessageBox(const QString &msg, const QString &title, const QVariantList &buttons = {},
        FrontScene::MessageBoxCallback callback = {}) const
    {
        messageBox(msg, title, buttons, std::move(callback));
    }
    void newMessageBox(const QString &msg, const QString &title, const QVariantList &buttons,
        int primaryIndex, FrontScene::MessageBoxCallback callback = {}) const;
    // An error a service or the application controller reports: logged and shown.
    void showError(const QString &msg) const;

    QList<QMetaObject::Connection> m_wired;

private:
    FrontScene *m_scene; // not owned; outlives the controller
    const FrontServiceSource *m_services; // not owned; outlives the controller
};
