/*
 * Builds address-book entries with process-wide ids and formats them as one line of text.
 */
#include "core/model/Contact.h"

#include <atomic>

namespace {

// Atomic, so entries made on different threads at once still get different ids; incrementing
// before use makes the first "1".
std::atomic<quint64> s_lastContactId { 0 };

} // namespace

Contact::Contact()
    : m_id(QString::number(++s_lastContactId))
{ }

Contact::~Contact() = default;

void Contact::clear()
{
    m_emails.clear();
    m_phones.clear();
}

QString Contact::description() const
{
    QString text = m_name;
    for (const QString &phone : m_phones)
        text += QStringLiteral(" (") + phone + QLatin1Char(')');
    for (const QString &email : m_emails)
        text += QStringLiteral(" (") + email + QLatin1Char(')');
    return text;
}
