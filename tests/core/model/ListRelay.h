#pragma once

// A receiver of a list's signals that lives on a thread of its own: the signals reach it queued, as
// they reach the view models and services. It reads each item when the signal arrives (the item
// must still be alive then) and reports what it saw through its own signal.

#include "core/store/TovraNotifyList.h"

#include <QObject>
#include <QThread>

#include <functional>

class ListRelay : public QObject
{
    Q_OBJECT
public:
    // describe runs on the relay's thread when a signal arrives.
    ListRelay(TovraNotifyList *list, std::function<QString(TovraDBObject *)> describe)
        : m_describe(std::move(describe))
    {
        TovraNotifyList::registerTypes();
        moveToThread(&m_thread);
        connect(list, &TovraNotifyList::addedItem, this,
            [this](TovraDBObject *item) { relay(QStringLiteral("added"), item); });
        connect(list, &TovraNotifyList::changedItem, this,
            [this](TovraDBObject *item) { relay(QStringLiteral("changed"), item); });
        connect(list, &TovraNotifyList::deletedItem, this,
            [this](TovraDBObject *item) { relay(QStringLiteral("deleted"), item); });
        m_thread.start();
    }
    ~ListRelay() override
    {
        m_thread.quit();
        m_thread.wait();
    }

signals:
    void seen(
        const QString &kind, TovraDBObject *item, const QString &description, bool onOtherThread);

private:
    void relay(const QString &kind, TovraDBObject *item)
    {
        emit seen(kind, item, m_describe(item), QThread::currentThread() == &m_thread);
    }
    std::function<QString(TovraDBObject *)> m_describe;
    QThread m_thread;
};
