#include "support/callpeer/CallPeerScene.h"

#include "calls/AVDeviceSelectionHelper.h"
#include "calls/AppCaptureImageProvider.h"
#include "calls/CallQmlTypes.h"
#include "calls/CallbackManager.h"
#include "calls/CaptureQmlTypes.h"
#include "calls/KaloVideoWindow.h"
#include "calls/ScreenCaptureImageProvider.h"
#include "qml/support/QmlTestEnvironment.h"
#include "support/EventLoopWait.h"
#include "support/callpeer/RecordingCallWindow.h"
#include "ui/front/CallWindowScene.h"
#include "ui/front/calls/CallWindowWiring.h"

#include <QQmlContext>
#include <QQuickWindow>

CallPeerScene::CallPeerScene(KaloProxyAdapter *adapter)
    : m_adapter(adapter)
{ }

CallPeerScene::~CallPeerScene()
{
    // The registry must not reach a root that is going.
    CallbackManager::setCallWindowRoot(nullptr);
}

bool CallPeerScene::load(QString *error)
{
    installQmlTestEnvironment(&m_engine);
    registerCallQmlTypes();
    registerCaptureQmlTypes();
    // The call window's own rows, real ones: the engine owns the providers.
    QQmlContext *context = m_engine.rootContext();
    auto *screens = new ScreenCaptureImageProvider();
    m_engine.addImageProvider(QStringLiteral("screencapture"), screens);
    context->setContextProperty(QStringLiteral("screenCaptureImageProvider"), screens);
    auto *apps = new AppCaptureImageProvider();
    m_engine.addImageProvider(QStringLiteral("appcapture"), apps);
    context->setContextProperty(QStringLiteral("appCaptureImageProvider"), apps);
    context->setContextProperty(QStringLiteral("avDeviceSelectionHelper"),
        new AVDeviceSelectionHelper(m_adapter, &m_engine));

    QStringList warnings;
    QObject::connect(
        &m_engine, &QQmlEngine::warnings, &m_engine, [&warnings](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                warnings << e.toString();
        });
    m_engine.load(QUrl(QLatin1String(CallWindowScene::kUrl)));
    const QList<QObject *> roots = m_engine.rootObjects();
    if (roots.isEmpty()) {
        *error
            = QStringLiteral("the call window did not load: ") + warnings.join(QLatin1Char('\n'));
        return false;
    }
    m_root = roots.first();
    wireCallWindowToAdapter(m_root, m_adapter);
    QMetaObject::invokeMethod(m_root, CallWindowScene::fn::showAndRaise.name);
    return true;
}

QJsonArray CallPeerScene::tileStatistics() const
{
    QJsonArray out;
    if (m_root)
        for (const KaloVideoWindow *tile : m_root->findChildren<KaloVideoWindow *>())
            out.append(::tileStatistics(tile));
    return out;
}

bool CallPeerScene::shot(const QString &file, QString *error)
{
    auto *window = qobject_cast<QQuickWindow *>(m_root);
    if (!window) {
        *error = QStringLiteral("the call window's root is no window");
        return false;
    }
    if (!tovratest::waitUntil([window] { return window->isExposed(); }, 10000)) {
        *error = QStringLiteral("the call window is not shown");
        return false;
    }
    const QImage picture = window->grabWindow();
    if (picture.isNull() || !picture.save(file, "PNG")) {
        *error = QStringLiteral("the picture could not be written to ") + file;
        return false;
    }
    return true;
}
