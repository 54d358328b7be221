#pragma once

// A call window for the tile registry's tests: a QQuickWindow whose root item has the call
// window's root functions and makes real KaloVideoWindow tiles the way the call window's cells do
// (a tile registers once its userId is set and destroys itself on removeCallItem). Every root
// function and every tile function the registry invokes is recorded as one line, e.g.
// "createCallTile alice", "showAvatar alice", "networkUnstable true". Installs its root in the
// registry for its lifetime. Lives on the GUI thread.

#include "calls/CallQmlTypes.h"
#include "calls/CallbackManager.h"
#include "calls/KaloVideoWindow.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QtTest/QtTest>

#include <memory>

class FakeCallWindow
{
public:
    FakeCallWindow()
    {
        static const bool registered = [] {
            registerCallQmlTypes();
            return true;
        }();
        Q_UNUSED(registered)
        m_window.resize(800, 600);
        QQmlComponent component(&m_engine);
        component.setData(R"QML(
import QtQuick 2.15
import KaloVideoWindow 1.0
Item {
    id: root
    width: 800; height: 600
    property var calls: []
    function record(line) { calls = calls.concat([line]) }
    function createCallTile(userID) {
        record("createCallTile " + userID)
        tile.createObject(root, { userId: userID })
    }
    function setActiveSpeaker(userId) { record("setActiveSpeaker " + userId) }
    function setScreenSharer(userId) { record("setScreenSharer " + userId) }
    function networkUnstable(state) { record("networkUnstable " + state) }
    // A tile made without the registry (the preview, the large view, a local badge).
    function makeTile(userID, streamID) {
        return tile.createObject(root, { userId: userID, streamId: streamID })
    }
    Component {
        id: tile
        KaloVideoWindow {
            width: 360; height: 360
            function showAvatar() { root.record("showAvatar " + userId) }
            function hideAvatar() { root.record("hideAvatar " + userId) }
            onUserIdChanged: registerVideoWindow()
            onRemoveCallItem: { root.record("removeCallItem " + userId); destroy() }
        }
    }
}
)QML",
            QUrl(QStringLiteral("qrc:/FakeCallWindow.qml")));
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!m_root)
            qFatal("fake call window: %s", qPrintable(component.errorString()));
        m_root->setParentItem(m_window.contentItem());
        CallbackManager::setCallWindowRoot(m_root.get());
    }

    ~FakeCallWindow()
    {
        CallbackManager::setCallWindowRoot(nullptr);
        // Tiles go with the root; the registry forgets each one as it is destroyed.
        m_root.reset();
    }

    QQuickItem *root() const { return m_root.get(); }
    QQuickWindow *window() { return &m_window; }
    // What item paints now (the window is shown and exposed first).
    QImage grab(QQuickItem *item)
    {
        if (!m_window.isVisible()) {
            m_window.show();
            if (!QTest::qWaitForWindowExposed(&m_window, tovratest::scaledMs(5000)))
                return {};
        }
        const QSharedPointer<QQuickItemGrabResult> result = item->grabToImage();
        if (!result)
            return {};
        QSignalSpy ready(result.data(), &QQuickItemGrabResult::ready);
        if (!ready.wait(tovratest::scaledMs(5000)))
            return {};
        return result->image();
    }

    QStringList calls() const { return m_root->property("calls").toStringList(); }
    bool waitForCall(const QString &line) const
    {
        return tovratest::waitUntil(
            [&] { return calls().contains(line); }, tovratest::scaledMs(5000));
    }

    // A local tile (userId, streamId); registers itself when userId is not empty.
    KaloVideoWindow *makeTile(const QString &userId, const QString &streamId = QString())
    {
        QVariant tile;
        QMetaObject::invokeMethod(m_root.get(), "makeTile", Q_RETURN_ARG(QVariant, tile),
            Q_ARG(QVariant, userId), Q_ARG(QVariant, streamId));
        return qobject_cast<KaloVideoWindow *>(tile.value<QObject *>());
    }

private:
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
};
