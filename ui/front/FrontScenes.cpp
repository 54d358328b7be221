/*
 * Keeps process-wide references to the main window and the call window's root, and calls QML
 * functions on them by name. Calls into either scene end in invokeRoot(), which checks the
 * argument count, finds the method and invokes it with variants. Message boxes first pass through
 * callbackVariant(), which settles the box still waiting before the new one is shown. An instance
 * registers the roots and clears just its own on destruction, while the static functions work
 * without one.
 */
#include "ui/front/FrontScenes.h"

#include "ui/TovraUiLog.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/ModalMessageCallbackWrapper.h"

#include <QMetaMethod>
#include <QMutex>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {

// Becomes null by itself when the window is destroyed, which the calls below treat as a missing
// scene.
QPointer<QQuickWindow> s_mainRoot;
// Read by the call client's threads under s_callRootLock; the plain copy by the screen-share code.
QMutex s_callRootLock;
// A plain pointer that does not clear itself, so releaseCallRoot() has to run before the root is
// deleted.
QObject *s_callRootGuarded = nullptr;
QPointer<QObject> s_callRootPlain;
// The box the scene shows now; a newer box replaces it and it is answered with -1.
QPointer<ModalMessageCallbackWrapper> s_pendingBox;

// The method of a root object (QML function or slot) by name; an invalid method when absent.
QMetaMethod rootMethod(QObject *root, const char *name)
{
    const QMetaObject *meta = root->metaObject();
    // Searches from the end, because methods of the most derived class, such as functions declared
    // in QML, come after inherited ones. A QML function thus wins over a base method of the same
    // name.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal && method.name() == name)
            return method;
    }
    return {};
}

// False means that nothing was called: no root, a wrong argument count, no such method, or an
// invocation Qt refused.
bool invokeRoot(QObject *root, const SceneFunction &function, const QVariantList &args,
    QVariant *result, Qt::ConnectionType type)
{
    if (!root)
        return false;
    // Caught here so that a caller out of step with the scene header is logged with both counts.
    if (args.size() != function.arity) {
        qCWarning(lcUi) << "root function" << function.name << "takes" << function.arity
                        << "arguments, not" << args.size();
        return false;
    }
    const QMetaMethod method = rootMethod(root, function.name);
    if (!method.isValid() || args.size() > 10) {
        qCWarning(lcUi) << "root function missing:" << function.name;
        return false;
    }
    // Ten is the most that QMetaMethod::invoke() accepts. Entries left empty mark the end: with 3
    // arguments, a[3] to a[9] are ignored. The filled ones point into args, which lives through
    // the call.
    QGenericArgument a[10];
    for (int i = 0; i < args.size(); ++i)
        a[i] = Q_ARG(QVariant, args.at(i));
    QVariant ignored;
    QVariant *ret = result ? result : &ignored;
    // A QML function always returns a variant; a native slot may return nothing.
    const bool returnsVariant = method.returnType() == QMetaType::QVariant;
    // Qt cannot return a value from a queued call, so the result is requested for other connection
    // types alone. Otherwise *result keeps what the caller put there.
    if (returnsVariant && type != Qt::QueuedConnection)
        return method.invoke(root, type, Q_RETURN_ARG(QVariant, *ret), a[0], a[1], a[2], a[3], a[4],
            a[5], a[6], a[7], a[8], a[9]);
    return method.invoke(root, type, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
}

// Runs the old box's callback with -1 before the new box is shown, even if the new one has no
// callback. An already answered box is not called again. An empty callback gives an invalid
// variant, and no box is then remembered as waiting.
QVariant callbackVariant(FrontScene::MessageBoxCallback callback)
{
    // A box still waiting for its answer is replaced now: the scene will never call it.
    if (s_pendingBox && !s_pendingBox->answered())
        s_pendingBox->msgBoxCallback(-1);
    s_pendingBox = nullptr;
    if (!callback)
        return QVariant();
    auto *wrapper = new ModalMessageCallbackWrapper(std::move(callback));
    // Keeps the QML garbage collector from deleting the wrapper while the scene still holds it for
    // the answer.
    QQmlEngine::setObjectOwnership(wrapper, QQmlEngine::CppOwnership);
    s_pendingBox = wrapper;
    return QVariant::fromValue<QObject *>(wrapper);
}

} // namespace

// Clears a shared reference only while it still names this instance's root, so roots set later by
// another instance survive.
FrontScenes::~FrontScenes()
{
    releaseCallRoot();
    if (s_mainRoot && s_mainRoot == m_mainRootSet)
        s_mainRoot = nullptr;
    if (s_callRootPlain == m_callRoot)
        s_callRootPlain = nullptr;
}

QQuickWindow *FrontScenes::mainRoot()
{
    return s_mainRoot.data();
}

QObject *FrontScenes::callRoot()
{
    return s_callRootPlain.data();
}

// The caller must hold callRootLock() while fetching and using the pointer. No lock is taken here,
// as the mutex is not recursive and would deadlock such a caller.
QObject *FrontScenes::lockedCallRoot()
{
    return s_callRootGuarded;
}

QMutex *FrontScenes::callRootLock()
{
    return &s_callRootLock;
}

// Anything that is not a QQuickWindow, null included, leaves the main root empty and returns true;
// false is returned just for the same window set again.
bool FrontScenes::setMainRoot(QObject *root)
{
    s_mainRoot = qobject_cast<QQuickWindow *>(root);
    if (s_mainRoot && m_mainRootSet == s_mainRoot.data())
        return false;
    m_mainRootSet = s_mainRoot.data();
    return true;
}

void FrontScenes::setCallRoot(QObject *root)
{
    m_callRoot = root;
    {
        // The lock covers the guarded copy alone; the other two are for the GUI thread.
        QMutexLocker lock(&s_callRootLock);
        s_callRootGuarded = root;
    }
    s_callRootPlain = root;
}

// Waits until a reader holding the lock is done. Afterwards no thread can fetch this root through
// the guarded copy, while m_callRoot and the plain copy stay usable on the GUI thread.
void FrontScenes::releaseCallRoot()
{
    QMutexLocker lock(&s_callRootLock);
    if (s_callRootGuarded == m_callRoot)
        s_callRootGuarded = nullptr;
}

bool FrontScenes::invokeMainRoot(
    const SceneFunction &function, const QVariantList &args, QVariant *result)
{
    return invokeRoot(s_mainRoot.data(), function, args, result, Qt::AutoConnection);
}

bool FrontScenes::callMain(
    const SceneFunction &function, const QVariantList &args, QVariant *result) const
{
    return invokeMainRoot(function, args, result);
}

bool FrontScenes::callCallWindow(
    const SceneFunction &function, const QVariantList &args, QVariant *result) const
{
    // Uses this instance's own root, not the shared copy.
    return invokeRoot(m_callRoot, function, args, result, Qt::AutoConnection);
}

bool FrontScenes::isMainActive() const
{
    return s_mainRoot && s_mainRoot->property(MainWindowScene::prop::active.name).toBool();
}

void FrontScenes::messageBox(const QString &msg, const QString &title, const QVariantList &buttons,
    MessageBoxCallback callback)
{
    // Checked before the callback is wrapped: without a main window the new callback is dropped
    // uncalled and a waiting box is left alone.
    if (!s_mainRoot) {
        qCWarning(lcUi) << "ironically, a qml error is preventing the error message from being "
                           "loaded";
        return;
    }
    const QVariant callbackArg = callbackVariant(std::move(callback));
    invokeMainRoot(
        MainWindowScene::fn::showMessageBox, { msg, title, QVariant(buttons), callbackArg });
}

void FrontScenes::newMessageBox(const QString &msg, const QString &title,
    const QVariantList &buttons, int primaryIndex, MessageBoxCallback callback)
{
    if (!s_mainRoot) {
        qCWarning(lcUi) << "ironically, a qml error is preventing the error message from being "
                           "loaded";
        return;
    }
    const QVariant callbackArg = callbackVariant(std::move(callback));
    // The two empty variants fill the function's last parameters, since invokeRoot() rejects a
    // call with fewer arguments than the declared count.
    invokeMainRoot(MainWindowScene::fn::showNewMessageBox,
        { msg, title, QVariant(buttons), primaryIndex, callbackArg, QVariant(), QVariant() });
}

void FrontScenes::showBox(const QString &msg, const QString &title, const QVariantList &buttons,
    MessageBoxCallback callback) const
{
    messageBox(msg, title, buttons, std::move(callback));
}

void FrontScenes::showNewBox(const QString &msg, const QString &title, const QVariantList &buttons,
    int primaryIndex, MessageBoxCallback callback) const
{
    newMessageBox(msg, title, buttons, primaryIndex, std::move(callback));
}
