#include "app/testcontrol/ItemPaths.h"

#include "app/testcontrol/ModelRowRecorder.h"

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QJsonValue>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

namespace testcontrol {

struct Segment
{
    QString name; // an objectName, "#id" (the item's id in its QML file) or "*" (any)
    QString property; // empty: no filter; "@role": a name of the item's QML context
    QString value;
};

bool parseSegment(const QString &text, Segment *out)
{
    static const QRegularExpression form(
        QStringLiteral("^(#?[A-Za-z0-9_]+|\\*)(?:\\[(@?[A-Za-z0-9_]+)=([^\\]]*)\\])?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    out->name = match.captured(1);
    out->property = match.captured(2);
    out->value = match.captured(3);
    return true;
}

// A property of the object, or with "@" a name seen from its QML context: the roles of a list
// delegate's row, ids and properties of the enclosing components.
QVariant valueOf(QObject *object, const QString &name)
{
    if (!name.startsWith(QLatin1Char('@')))
        return object->property(name.toLatin1().constData());
    const QQmlContext *context = qmlContext(object);
    return context ? context->contextProperty(name.mid(1)) : QVariant();
}

bool matches(QObject *object, const Segment &segment)
{
    if (segment.name.startsWith(QLatin1Char('#'))) {
        const QQmlContext *context = qmlContext(object);
        if (!context || context->contextProperty(segment.name.mid(1)).value<QObject *>() != object)
            return false;
    } else if (segment.name != QLatin1String("*") && object->objectName() != segment.name) {
        return false;
    }
    return segment.property.isEmpty()
        || valueOf(object, segment.property).toString() == segment.value;
}

bool isShown(QObject *object)
{
    if (auto *item = qobject_cast<QQuickItem *>(object))
        return item->isVisible();
    return object->property("visible").toBool();
}

// Objects below root for which accept holds, through both the drawn tree (list delegates,
// popups' contents) and the object tree (items not yet parented in the scene, menus and their
// entries, dialogs), each once.
void collect(QObject *root, const std::function<bool(QObject *)> &accept, QList<QObject *> *found,
    QSet<QObject *> *seen)
{
    QList<QObject *> below = root->children();
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems())
            below << child;
    }
    for (QObject *child : qAsConst(below)) {
        if (seen->contains(child))
            continue;
        seen->insert(child);
        if (accept(child))
            found->append(child);
        collect(child, accept, found, seen);
    }
}

// Everything below the window for which accept holds, its drawn items and its other objects.
QList<QObject *> collectInWindow(QQuickWindow *window, const std::function<bool(QObject *)> &accept)
{
    QList<QObject *> found;
    QSet<QObject *> seen;
    collect(window, accept, &found, &seen);
    collect(window->contentItem(), accept, &found, &seen);
    return found;
}

// The first visible match of each segment below the previous one; a hidden match only when no
// visible one exists.
QObject *resolveAny(QQuickWindow *window, const QString &path, QString *error)
{
    QObject *at = window;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        Segment segment;
        if (!parseSegment(part, &segment)) {
            *error = QStringLiteral("bad path segment \"%1\"").arg(part);
            return nullptr;
        }
        const auto accept = [&segment](QObject *object) { return matches(object, segment); };
        QList<QObject *> found;
        if (at == window) {
            found = collectInWindow(window, accept);
        } else {
            QSet<QObject *> seen;
            collect(at, accept, &found, &seen);
        }
        if (found.isEmpty()) {
            *error = QStringLiteral("no item \"%1\"").arg(part);
            return nullptr;
        }
        // Items first, as before objects that are not items could be named: a visible item, a
        // visible object, a hidden item, a hidden object.
        QObject *next = nullptr;
        const auto pick = [&found, &next](bool wantItem, bool wantShown) {
            for (QObject *candidate : qAsConst(found)) {
                if (!next && (qobject_cast<QQuickItem *>(candidate) != nullptr) == wantItem
                    && isShown(candidate) == wantShown)
                    next = candidate;
            }
        };
        pick(true, true);
        pick(false, true);
        pick(true, false);
        pick(false, false);
        at = next;
    }
    return at;
}

QQuickItem *resolve(QQuickWindow *window, const QString &path, QString *error)
{
    QObject *object = resolveAny(window, path, error);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (object && !item)
        *error = QStringLiteral("\"%1\" is no item").arg(path);
    return item;
}

// "@name" is a context property of the main window's engine; anything else an item path.
QObject *resolveObject(QQuickWindow *window, const QString &path, QString *error)
{
    if (path == QLatin1String("window"))
        return window;
    if (!path.startsWith(QLatin1Char('@')))
        return resolveAny(window, path, error);
    QQmlEngine *engine = qmlEngine(window);
    QObject *object
        = engine ? engine->rootContext()->contextProperty(path.mid(1)).value<QObject *>() : nullptr;
    if (!object)
        *error = QStringLiteral("no context object \"%1\"").arg(path.mid(1));
    return object;
}

// Calls the method or signal of that name taking as many arguments as given, each text converted
// to the parameter's type; its result in *result.
bool invokeByName(QObject *object, QMetaMethod::MethodType kind, const QString &name,
    const QStringList &texts, QVariant *result, QString *error)
{
    const QMetaObject *meta = object->metaObject();
    QMetaMethod method;
    for (int i = meta->methodCount() - 1; i >= 0 && !method.isValid(); --i) {
        const QMetaMethod candidate = meta->method(i);
        // QML functions are slots; C++ invokables are methods or slots.
        const bool kindFits = kind == QMetaMethod::Signal
            ? candidate.methodType() == QMetaMethod::Signal
            : candidate.methodType() == QMetaMethod::Method
                || candidate.methodType() == QMetaMethod::Slot;
        if (kindFits && candidate.name() == name.toLatin1()
            && candidate.parameterCount() == texts.size())
            method = candidate;
    }
    if (!method.isValid() || texts.size() > kMostArguments) {
        *error = QStringLiteral("no %1 %2 with %3 arguments")
                     .arg(kind == QMetaMethod::Signal ? QStringLiteral("signal")
                                                      : QStringLiteral("method"),
                         name)
                     .arg(texts.size());
        return false;
    }
    QVariant values[kMostArguments];
    QGenericArgument args[kMostArguments];
    for (int i = 0; i < texts.size(); ++i) {
        const int type = method.parameterType(i);
        values[i] = texts.at(i);
        if (type == QMetaType::QVariant) {
            args[i] = QGenericArgument("QVariant", &values[i]);
            continue;
        }
        if (!values[i].convert(type)) {
            *error = QStringLiteral("\"%1\" is no %2")
                         .arg(texts.at(i), QLatin1String(QMetaType::typeName(type)));
            return false;
        }
        args[i] = QGenericArgument(QMetaType::typeName(type), values[i].constData());
    }
    const int returnType = method.returnType();
    QVariant returned;
    QGenericReturnArgument back;
    if (returnType == QMetaType::QVariant) {
        back = QGenericReturnArgument("QVariant", &returned);
    } else if (returnType != QMetaType::Void && returnType != QMetaType::UnknownType) {
        returned = QVariant(returnType, nullptr);
        back = QGenericReturnArgument(method.typeName(), returned.data());
    }
    if (!method.invoke(object, Qt::DirectConnection, back, args[0], args[1], args[2], args[3],
            args[4], args[5], args[6], args[7], args[8], args[9])) {
        *error = QStringLiteral("%1 could not be called")
                     .arg(QString::fromLatin1(method.methodSignature()));
        return false;
    }
    if (result)
        *result = returned;
    return true;
}

// The object itself when it is a model, else the model in its "model" property.
QAbstractItemModel *modelOf(QObject *object)
{
    auto *model = qobject_cast<QAbstractItemModel *>(object);
    return model ? model
                 : qobject_cast<QAbstractItemModel *>(object->property("model").value<QObject *>());
}

// The model of a context object, or of an item's "model" property; its rows' values of one role.
bool roleValues(QObject *object, const QString &role, QJsonArray *out, QString *error)
{
    QAbstractItemModel *model = modelOf(object);
    if (!model) {
        *error = QStringLiteral("no model there");
        return false;
    }
    const int id = model->roleNames().key(role.toUtf8(), -1);
    if (id < 0) {
        *error = QStringLiteral("no role \"%1\"").arg(role);
        return false;
    }
    for (int row = 0; row < model->rowCount(); ++row)
        out->append(jsonOf(model->data(model->index(row, 0), id)));
    return true;
}

// Writes a property from its text, converted to the property's own type (a stored setting the
// program reads at start, for example). False when there is no such writable property or the text
// does not convert.
bool writeProperty(QObject *object, const QString &name, const QString &text, QString *error)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index < 0 || !meta->property(index).isWritable()) {
        *error = QStringLiteral("no writable property \"%1\"").arg(name);
        return false;
    }
    const QMetaProperty property = meta->property(index);
    QVariant value(text);
    if (property.userType() == QMetaType::Bool)
        value = QVariant(text == QLatin1String("true"));
    else if (!value.convert(property.userType())) {
        *error = QStringLiteral("\"%1\" is no value of %2").arg(text, name);
        return false;
    }
    if (!property.write(object, value)) {
        *error = QStringLiteral("cannot write \"%1\"").arg(name);
        return false;
    }
    return true;
}

} // namespace testcontrol
