// File drags sent straight to a window (see FileDrag.h), and the same for Quick Tests as the
// type FileDragger of TovraTest 1.0, which drags onto the window of the item it is given.
#include "qml/support/FileDrag.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml>

#include <memory>

namespace {

// Builds and delivers synthetic drag events, so that a caller learns at once whether they were
// accepted. Each sender makes a fresh payload, wraps it in an event on the stack and sends it
// synchronously, which lets the accepted flag be read straight afterwards. FileDragger reaches the
// senders from QML through one helper that resolves the window, the scene point and the URLs.
// Nothing is remembered between calls here, so the caller must keep the order of a real drag.
std::unique_ptr<QMimeData> dragData(const QList<QUrl> &urls, bool withUriList)
{
    auto data = std::make_unique<QMimeData>();
    QStringList names;
    for (const QUrl &url : urls)
        names << url.toString();
    // Without this format hasUrls() is false on the receiving side, though the same URLs are still
    // present as text, one per line.
    if (withUriList)
        data->setUrls(urls);
    data->setText(names.join(QLatin1Char('\n')));
    return data;
}

} // namespace

namespace tovratest {

bool sendFileDragEnter(
    QQuickWindow *window, const QPointF &at, const QList<QUrl> &urls, bool withUriList)
{
    // The event holds only a bare pointer to the payload, so `data` must outlive sendEvent(); it
    // is freed on return.
    const auto data = dragData(urls, withUriList);
    // Enter and move events take whole pixels, so (10.6, 4.2) is sent as (11, 4); the drop keeps
    // the fraction.
    QDragEnterEvent event(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
    return event.isAccepted();
}

bool sendFileDragMove(
    QQuickWindow *window, const QPointF &at, const QList<QUrl> &urls, bool withUriList)
{
    const auto data = dragData(urls, withUriList);
    QDragMoveEvent event(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
    return event.isAccepted();
}

// Qt Quick offers a drop to the items that took the preceding enter or move, so a drop sent on its
// own finds no target.
bool sendFileDrop(
    QQuickWindow *window, const QPointF &at, const QList<QUrl> &urls, bool withUriList)
{
    const auto data = dragData(urls, withUriList);
    QDropEvent event(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // With the flag cleared before delivery, true can only come from a receiver that accepted the
    // drop.
    event.setAccepted(false);
    QCoreApplication::sendEvent(window, &event);
    return event.isAccepted();
}

void sendFileDragLeave(QQuickWindow *window)
{
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(window, &event);
}

} // namespace tovratest

class FileDragger : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // `item` names the window and the point's frame; `urls` are URL texts.
    Q_INVOKABLE bool enter(
        QQuickItem *item, qreal x, qreal y, const QStringList &urls, bool withUriList = true)
    {
        return withWindow(item, x, y, urls, withUriList, &tovratest::sendFileDragEnter);
    }
    Q_INVOKABLE bool move(
        QQuickItem *item, qreal x, qreal y, const QStringList &urls, bool withUriList = true)
    {
        return withWindow(item, x, y, urls, withUriList, &tovratest::sendFileDragMove);
    }
    Q_INVOKABLE bool drop(
        QQuickItem *item, qreal x, qreal y, const QStringList &urls, bool withUriList = true)
    {
        return withWindow(item, x, y, urls, withUriList, &tovratest::sendFileDrop);
    }
    Q_INVOKABLE void leave(QQuickItem *item)
    {
        // A leave carries neither point nor payload, so it bypasses withWindow(); an item without
        // a window is silently ignored.
        if (item && item->window())
            tovratest::sendFileDragLeave(item->window());
    }

private:
    using Sender = bool (*)(QQuickWindow *, const QPointF &, const QList<QUrl> &, bool);
    static bool withWindow(
        QQuickItem *item, qreal x, qreal y, const QStringList &urls, bool withUriList, Sender send)
    {
        // False can therefore mean that nothing was sent, as well as that the window refused the
        // event.
        if (!item || !item->window())
            return false;
        QList<QUrl> list;
        for (const QString &url : urls)
            list << QUrl(url);
        // The point is relative to the item: (5, 7) in an unscaled item placed at (100, 50) in the
        // scene is sent as (105, 57).
        return send(item->window(), item->mapToScene(QPointF(x, y)), list, withUriList);
    }
};

static void registerFileDragger()
{
    qmlRegisterType<FileDragger>("TovraTest", 1, 0, "FileDragger");
}
Q_COREAPP_STARTUP_FUNCTION(registerFileDragger)

#include "FileDrag.moc"
