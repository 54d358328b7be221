#pragma once

#include "ui/front/FrontScene.h"

class QMutex;
class QQuickWindow;

// The process's two scene roots and the calls into them: the main scene's root window, the call
// window's root (with the guarded copy the call client's threads read under callRootLock()), and
// the main scene's message boxes, of which one waits for its answer at a time. The references are
// process-wide so that native code without the front end reaches them; an instance sets them and
// clears its own when it goes. Lives on the GUI thread.
class FrontScenes final : public FrontScene
{
public:
    FrontScenes() = default;
    ~FrontScenes() override;
    FrontScenes(const FrontScenes &) = delete;
    FrontScenes &operator=(const FrontScenes &) = delete;

    static QQuickWindow *mainRoot();
    static QObject *callRoot();
    static QMutex *callRootLock();
    static QObject *lockedCallRoot();

    // Calls a root function by name; nothing when the root is missing or lacks it.
    static bool invokeMainRoot(
        const SceneFunction &function, const QVariantList &args = {}, QVariant *result = nullptr);
    static void messageBox(const QString &msg, const QString &title, const QVariantList &buttons,
        MessageBoxCallback callback);
    static void newMessageBox(const QString &msg, const QString &title, const QVariantList &buttons,
        int primaryIndex, MessageBoxCallback callback);

    // The main root is taken only when it is a window; false when it is the one set already.
    bool setMainRoot(QObject *root);
    void setCallRoot(QObject *root);
    QObject *ownCallRoot() const { return m_callRoot; }
    // Clears the guarded reference first: the call client's threads must not read a root that goes.
    void releaseCallRoot();

    bool callMain(
        const SceneFunction &function, const QVariantList &args, QVariant *result) const override;
    bool callCallWindow(
        const SceneFunction &function, const QVariantList &args, QVariant *result) const override;
    QObject *callWindow() const override { return m_callRoot; }
    bool isMainActive() const override;
    void showBox(const QString &msg, const QString &title, const QVariantList &buttons,
        MessageBoxCallback callback) const override;
    void showNewBox(const QString &msg, const QString &title, const QVariantList &buttons,
        int primaryIndex, MessageBoxCallback callback) const override;

private:
    QObject *m_callRoot = nullptr;
    QObject *m_mainRootSet = nullptr;
};
