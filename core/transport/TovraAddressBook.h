#pragma once

#include <QList>
#include <QMutex>
#include <QSharedPointer>

class Contact;

// The contacts of the system address book, each kept with its source (1: the system address
// book). Shared so that a scan's copy stays valid while the book changes. Any thread.
class TovraAddressBook
{
public:
    enum Source { SystemAddressBook = 1 };

    struct Entry
    {
        int source = SystemAddressBook;
        QSharedPointer<Contact> contact;
    };

    static TovraAddressBook &contacts(); // the process's one book

    void add(int source, const QSharedPointer<Contact> &contact);
    QList<Entry> copy() const;
    void removeSource(int source);
    int count(int source) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<Entry> m_entries;
};

inline TovraAddressBook &addressBookContacts()
{
    return TovraAddressBook::contacts();
}
