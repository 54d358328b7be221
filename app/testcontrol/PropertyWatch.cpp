/*
 * Logs the successive values of a QObject's property by connecting to its notify signal.
 * onChange() finds the signal by the property's name at run time and ties it to a Listener, whose
 * slot runs a std::function; start() passes one that reads the property and appends its JSON form
 * under a name. The Listener is the handle of a watch, and deleting it ends the watch.
 */
#include "PropertyWatch.h"

#include "ModelRowRecorder.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace {

// Connected to one property's change signal.
class Listener : public QObject
{
    Q_OBJECT
public:
    Listener(std::function<void()> changed, QObject *parent)
        : QObject(parent)
        , m_changed(std::move(changed))
    { }

public slots:
    void changed() { m_changed(); }

private:
    std::function<void()> m_changed;
};

} // namespace

QObject *PropertyWatch::onChange(
    QObject *object, const QByteArray &property, QObject *context, std::function<void()> changed)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(property.constData());
    if (index < 0 || !meta->property(index).hasNotifySignal())
        return nullptr;
    auto *listener = new Listener(std::move(changed), context);
    const QMetaObject *own = listener->metaObject();
    // The signal is known just as a QMetaMethod, and this form of connect() needs a QMetaMethod
    // slot too, so a lambda can't stand here.
    QObject::connect(object, meta->property(index).notifySignal(), listener,
        own->method(own->indexOfSlot("changed()")));
    return listener;
}

bool PropertyWatch::start(
    QObject *object, const QString &name, const QByteArray &property, QString *error)
{
    // The earlier watch goes before its list is emptied; for a new name take() gives null, which
    // delete ignores.
    delete m_listeners.take(name);
    m_values[name] = QJsonArray();
    const QMetaProperty watched = object->metaObject()->property(
        object->metaObject()->indexOfProperty(property.constData()));
    const auto note
        = [this, name, watched, object] { m_values[name].append(jsonOf(watched.read(object))); };
    QObject *listener = onChange(object, property, this, note);
    if (!listener) {
        *error = QStringLiteral("no property \"%1\" that signals its changes")
                     .arg(QString::fromUtf8(property));
        return false;
    }
    m_listeners.insert(name, listener);
    note();
    return true;
}

QJsonArray PropertyWatch::values(const QString &name) const
{
    return m_values.value(name);
}

#include "PropertyWatch.moc"
