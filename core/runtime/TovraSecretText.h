#pragma once

#include <QString>

#include <vector>

// A database key or password held on the Qt side. The characters sit in one private buffer that no
// QString shares; it is zeroed before it is released or reused (clear, reassignment, destruction).
// text() hands out a separate copy: wiping that copy is its holder's business (wipe()).
// Not thread-safe by itself; its owner guards it.
class TovraSecretText
{
public:
    TovraSecretText() = default;
    explicit TovraSecretText(const QString &text) { assign(text.constData(), text.size()); }
    TovraSecretText(const TovraSecretText &other) { assign(other.constData(), other.size()); }
    TovraSecretText(TovraSecretText &&other) noexcept { m_chars.swap(other.m_chars); }
    ~TovraSecretText() { clear(); }

    TovraSecretText &operator=(const TovraSecretText &other);
    TovraSecretText &operator=(TovraSecretText &&other) noexcept;
    TovraSecretText &operator=(const QString &text);

    bool isEmpty() const { return m_chars.empty(); }
    int size() const { return int(m_chars.size()); }
    const QChar *constData() const { return m_chars.data(); }
    QString text() const;

    // Zeroes the characters and empties the holder; the buffer stays allocated until reused or
    // destroyed.
    void clear();

    // Zeroes a plain string's characters (when no other QString shares them) and empties it.
    static void wipe(QString &text);

private:
    void assign(const QChar *chars, int count);

    std::vector<QChar> m_chars;
};
