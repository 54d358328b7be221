#pragma once
// The values a property takes, one note per change, for values that stand only a moment between
// two reads of an end-to-end test (a word shown for a fraction of a second).

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QString>

#include <functional>

class PropertyWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Notes the property's value now, then at each of its change signals, under name; started
    // again, it starts over. False (with *error) when the object has no notifying property so
    // named.
    bool start(QObject *object, const QString &name, const QByteArray &property, QString *error);
    QJsonArray values(const QString &name) const;

    // Calls changed() at each change of the object's property, for as long as both the object and
    // the listener live; the listener, a child of context, or null when the object has no
    // notifying property so named.
    static QObject *onChange(QObject *object, const QByteArray &property, QObject *context,
        std::function<void()> changed);

private:
    QHash<QString, QJsonArray> m_values;
    QHash<QString, QObject *> m_listeners; // by name; each a child of this
};
