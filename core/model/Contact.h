#pragma once

#include <QString>
#include <QStringList>

// One address-book entry as the contact lookups send it. Its id is taken from a process-wide
// counter when the record is made ("1", "2", ...) and never reused.
class Contact
{
public:
    Contact();
    virtual ~Contact();

    // Empties the e-mail addresses and phone numbers.
    virtual void clear();
    // The name, then " (<number>)" for every phone number, then " (<address>)" for every e-mail
    // address.
    virtual QString description() const;

    QString id() const { return m_id; }
    QString name() const { return m_name; }
    QStringList emails() const { return m_emails; }
    QStringList phones() const { return m_phones; }
    void setName(const QString &name) { m_name = name; }
    void setEmails(const QStringList &emails) { m_emails = emails; }
    void setPhones(const QStringList &phones) { m_phones = phones; }

private:
    QString m_id;
    QString m_name;
    QStringList m_emails;
    QStringList m_phones;
};
