#pragma once

#include <QList>
#include <QMetaMethod>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QAbstractItemModel;
class QJsonArray;
class QObject;
class QQuickItem;
class QQuickWindow;

// How the test-control commands name what they act on: a path of objectNames ("#id" for an id in
// its QML file, "*" for any), "/" between an item and one below it, each segment optionally
// filtered by "[property=text]" ("[@role=text]" reads the QML context); "@name" is a context
// object. Reads, writes and calls by name with text arguments.
namespace testcontrol {

inline constexpr int kMostArguments = 10; // what QMetaMethod::invoke takes

QVariant valueOf(QObject *object, const QString &name);
QList<QObject *> collectInWindow(
    QQuickWindow *window, const std::function<bool(QObject *)> &accept);
QObject *resolveAny(QQuickWindow *window, const QString &path, QString *error);
QQuickItem *resolve(QQuickWindow *window, const QString &path, QString *error);
QObject *resolveObject(QQuickWindow *window, const QString &path, QString *error);
bool invokeByName(QObject *object, QMetaMethod::MethodType kind, const QString &name,
    const QStringList &texts, QVariant *result, QString *error);
QAbstractItemModel *modelOf(QObject *object);
bool roleValues(QObject *object, const QString &role, QJsonArray *out, QString *error);
bool writeProperty(QObject *object, const QString &name, const QString &text, QString *error);

} // namespace testcontrol
