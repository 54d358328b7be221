#pragma once

#include <QList>
#include <QPointF>
#include <QUrl>

class QQuickWindow;

// Drags files onto a window as the desktop would: enter, move, then drop or leave, each event
// delivered at once. Without "text/uri-list" the drag carries the names as plain text only.
// Returns whether the window accepted the event (for the drop: whether a target took it).
namespace tovratest {
bool sendFileDragEnter(
    QQuickWindow *window, const QPointF &at, const QList<QUrl> &urls, bool withUriList = true);
bool sendFileDragMove(
    QQuickWindow *window, const QPointF &at, const QList<QUrl> &urls, bool withUriList = true);
bool sendFileDrop(
    QQuickWindow *window, const QPointF &at, const QList<QUrl> &urls, bool withUriList = true);
void sendFileDragLeave(QQuickWindow *window);
} // namespace tovratest
