/*
 * Keeps one process-wide list of contact entries tagged by source; each list operation holds the
 * same mutex throughout, so readers work on a copy and never walk the live list.
 */
#include "core/transport/TovraAddressBook.h"

#include "core/model/Contact.h"

#include <QMutexLocker>

#include <algorithm>

TovraAddressBook &TovraAddressBook::contacts()
{
    static TovraAddressBook book;
    return book;
}

void TovraAddressBook::add(int source, const QSharedPointer<Contact> &contact)
{
    if (!contact)
        return;
    QMutexLocker locker(&m_mutex);
    // No duplicate check: a contact added twice is stored twice, and count() reports 2.
    m_entries.append({ source, contact });
}

QList<TovraAddressBook::Entry> TovraAddressBook::copy() const
{
    QMutexLocker locker(&m_mutex);
    return m_entries;
}

void TovraAddressBook::removeSource(int source)
{
    QMutexLocker locker(&m_mutex);
    // remove_if only moves the kept entries forward, in order; erase then cuts off the leftover
    // tail.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                        [source](const Entry &entry) { return entry.source == source; }),
        m_entries.end());
}

int TovraAddressBook::count(int source) const
{
    QMutexLocker locker(&m_mutex);
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
        [source](const Entry &entry) { return entry.source == source; }));
}

void TovraAddressBook::clear()
{
    QMutexLocker locker(&m_mutex);
    m_entries.clear();
}
