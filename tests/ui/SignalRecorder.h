#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>

// Records the names of every signal an object emits, in emission order, across all its signals
// (QSignalSpy watches one signal at a time and loses the order between them).
class SignalRecorder : public QObject
{
public:
    explicit SignalRecorder(QObject *watched)
    {
        const QMetaObject *meta = watched->metaObject();
        const int slotBase = QObject::staticMetaObject.methodCount();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            // Each watched signal gets its own pseudo-slot index; qt_metacall maps it back.
            QMetaObject::connect(watched, i, this, slotBase + m_names.size(), Qt::DirectConnection);
            m_names.append(method.name());
        }
    }

    QList<QByteArray> names() const { return m_log; }
    int count(const QByteArray &name) const { return m_log.count(name); }
    void clear() { m_log.clear(); }

    int qt_metacall(QMetaObject::Call call, int id, void **args) override
    {
        id = QObject::qt_metacall(call, id, args);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        if (id < m_names.size())
            m_log.append(m_names.at(id));
        return -1;
    }

private:
    QList<QByteArray> m_names;
    QList<QByteArray> m_log;
};
