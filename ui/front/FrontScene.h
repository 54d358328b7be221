#pragma once

#include "core/runtime/SceneContract.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

class QObject;

// The scenes as a feature controller reaches them: root functions named in the scene headers
// (MainWindowScene.h, CallWindowScene.h), the call window's root, and the main scene's message
// boxes. A missing scene makes every call a no-op. Called on the GUI thread.
class FrontScene
{
public:
    // The 0-based index of the pressed button; -1 when a newer box replaced the box unanswered.
    using MessageBoxCallback = std::function<void(int)>;

    virtual ~FrontScene() = default;

    // The return value, when asked for, lands in *result.
    virtual bool callMain(
        const SceneFunction &function, const QVariantList &args, QVariant *result) const = 0;
    virtual bool callCallWindow(
        const SceneFunction &function, const QVariantList &args, QVariant *result) const = 0;
    // The call window's root, null until it exists.
    virtual QObject *callWindow() const = 0;
    virtual bool isMainActive() const = 0;
    virtual void showBox(const QString &msg, const QString &title, const QVariantList &buttons,
        MessageBoxCallback callback) const = 0;
    virtual void showNewBox(const QString &msg, const QString &title, const QVariantList &buttons,
        int primaryIndex, MessageBoxCallback callback) const = 0;
};
