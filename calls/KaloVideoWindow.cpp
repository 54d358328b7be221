#include "calls/KaloVideoWindow.h"

#include "calls/CallHost.h"
#include "calls/CallbackManager.h"
#include "calls/KaloVideoSurface.h"

#include <QDebug>

KaloVideoWindow::KaloVideoWindow(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , _surface(new KaloVideoSurface(this))
{
    connect(_surface, &QAbstractVideoSurface::nativeResolutionChanged, this,
        &KaloVideoWindow::updateImplicitSize);
}

KaloVideoWindow::~KaloVideoWindow()
{
    // Out of the registry first: from here on no thread finds this item or its surface, and what
    // was queued to them before is dropped with them.
    CallbackManager::forgetWindow(this);
    _surface->detachItem();
    _surface->deleteLater();
}

QAbstractVideoSurface *KaloVideoWindow::surface() const
{
    return _surface;
}

void KaloVideoWindow::setStreamId(const QString &streamId)
{
    if (_streamId == streamId)
        return;
    _streamId = streamId;
    if (_streamId == CallbackManager::kPreviewStreamId)
        CallbackManager::setPreviewWindow(this);
    else if (_streamId == CallbackManager::kActiveSpeakerStreamId)
        CallbackManager::setActiveWindow(this);
    emit streamIdChanged();
}

void KaloVideoWindow::setUserId(const QString &userId)
{
    if (_userId == userId)
        return;
    _userId = userId;
    // An unknown user shows no name: the tile may have shown somebody else before.
    const CallUserInfo user = callHost() ? callHost()->userByName(_userId) : CallUserInfo();
    _name = user.isValid() ? user.displayName : QString();
    emit userIdChanged();
    emit nameChanged(_name);
}

void KaloVideoWindow::setMirrored(bool mirrored)
{
    _mirrored = mirrored;
    _surface->setMirrored(mirrored);
    update(); // shown at once, not with the next frame
    emit mirroredChanged(mirrored);
}

void KaloVideoWindow::setOnHold(bool onHold)
{
    _onHold = onHold;
    emit onHoldChanged(onHold);
}

void KaloVideoWindow::paint(QPainter *painter)
{
    _surface->paint(painter);
}

void KaloVideoWindow::registerVideoWindow()
{
    qDebug() << "Registering window for:" << _userId;
    CallbackManager::registerVideoWindow(this, _userId);
}

void KaloVideoWindow::removeVideoWindow()
{
    emit removeCallItem();
}

void KaloVideoWindow::sourceOrientationChanged(int angle, const QString &sourceName)
{
    _surface->setRotation(angle);
    qDebug() << "KaloVideoWindow::sourceOrientationChanged: angle=" << angle
             << "sourceName=" << sourceName;
    update();
}

void KaloVideoWindow::updateImplicitSize()
{
    const QSize size = _surface->nativeResolution();
    setImplicitWidth(size.width());
    setImplicitHeight(size.height());
}
