#include "core/runtime/TovraSecretText.h"

namespace {

// Through a volatile pointer, so the compiler cannot drop the stores as dead before the free.
void zero(QChar *chars, size_t count)
{
    volatile ushort *p = reinterpret_cast<volatile ushort *>(chars);
    for (size_t i = 0; i < count; ++i)
        p[i] = 0;
}

} // namespace

TovraSecretText &TovraSecretText::operator=(const TovraSecretText &other)
{
    if (this != &other)
        assign(other.constData(), other.size());
    return *this;
}

TovraSecretText &TovraSecretText::operator=(TovraSecretText &&other) noexcept
{
    if (this != &other) {
        clear();
        m_chars.swap(other.m_chars); // other keeps our wiped, empty buffer
    }
    return *this;
}

TovraSecretText &TovraSecretText::operator=(const QString &text)
{
    assign(text.constData(), text.size());
    return *this;
}

QString TovraSecretText::text() const
{
    return m_chars.empty() ? QString() : QString(m_chars.data(), int(m_chars.size()));
}

void TovraSecretText::clear()
{
    zero(m_chars.data(), m_chars.size());
    m_chars.clear(); // keeps the capacity: no unwiped copy is left behind by a reallocation
}

void TovraSecretText::assign(const QChar *chars, int count)
{
    const size_t n = count > 0 ? size_t(count) : 0;
    if (n <= m_chars.capacity()) {
        clear();
        m_chars.assign(chars, chars + n);
        return;
    }
    // Growing would let the vector free the old buffer unwiped: fill a new one, wipe the old one.
    std::vector<QChar> fresh;
    fresh.reserve(n);
    fresh.assign(chars, chars + n);
    clear();
    m_chars.swap(fresh);
}

void TovraSecretText::wipe(QString &text)
{
    if (text.isEmpty())
        return;
    // data() would detach a shared buffer and wipe only the fresh copy; a shared one is its other
    // holders' to wipe.
    if (text.isDetached())
        zero(text.data(), size_t(text.size()));
    text.clear();
}
