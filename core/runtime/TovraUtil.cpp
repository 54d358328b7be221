#include "core/runtime/TovraUtil.h"

#include "core/runtime/TovraRuntimeLog.h"

#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>
#include <QVector>
#include <QtDebug>

#include <algorithm>

namespace {

// Embeddings and overrides (U+202A-U+202E) and isolates (U+2066-U+2069): they can make a file
// name read differently from what it is (a program shown as a picture).
bool isDirectionControl(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// The longest address the mail standards allow; longer input never reaches the expression.
constexpr int kMaxEmailLength = 254;

constexpr int kMinUserNameLength = 4;
constexpr int kMaxUserNameLength = 15;
constexpr int kMinPasswordLength = 4;

const QLatin1String kUserIdSuffix("@tovra");

// The address syntax without its two leading length look-aheads, which backtrack exponentially on
// quoted text (they then hit the engine's match limit and reject valid addresses); see
// exceedsLocalUnitLimit(). The domain labels are matched atomically: a label always ends at its
// dot, so no other split of the labels can succeed where the first one failed.
const QRegularExpression &emailExpression()
{
    static const QRegularExpression expression(
        QStringLiteral(
            R"RE(^(?:(?:[\x21\x23-\x27\x2A\x2B\x2D\x2F-\x39\x3D\x3F\x5E-\x7E]+)|(?:\x22(?:[\x01-\x08\x0B\x0C\x0E-\x1F\x21\x23-\x5B\x5D-\x7F]|(?:\x5C[\x00-\x7F]))*\x22))(?:\.(?:(?:[\x21\x23-\x27\x2A\x2B\x2D\x2F-\x39\x3D\x3F\x5E-\x7E]+)|(?:\x22(?:[\x01-\x08\x0B\x0C\x0E-\x1F\x21\x23-\x5B\x5D-\x7F]|(?:\x5C[\x00-\x7F]))*\x22)))*@(?:(?:(?!.*[^.]{64,})(?>(?>(?:xn--)?[a-z0-9]+(?:-+[a-z0-9]+)*\.)+)(?:(?:[a-z][a-z0-9]*)|(?:(?:xn--)[a-z0-9]+))(?:-+[a-z0-9]+)*)|(?:\[(?:(?:IPv6:(?:(?:[a-f0-9]{1,4}(?::[a-f0-9]{1,4}){7})|(?:(?!(?:.*[a-f0-9][:\]]){7,})(?:[a-f0-9]{1,4}(?::[a-f0-9]{1,4}){0,5})?::(?:[a-f0-9]{1,4}(?::[a-f0-9]{1,4}){0,5})?)))|(?:(?:IPv6:(?:(?:[a-f0-9]{1,4}(?::[a-f0-9]{1,4}){5}:)|(?:(?!(?:.*[a-f0-9]:){5,})(?:[a-f0-9]{1,4}(?::[a-f0-9]{1,4}){0,3})?::(?:[a-f0-9]{1,4}(?::[a-f0-9]{1,4}){0,3}:)?)))?(?:(?:25[0-5])|(?:2[0-4][0-9])|(?:1[0-9]{2})|(?:[1-9]?[0-9]))(?:\.(?:(?:25[0-5])|(?:2[0-4][0-9])|(?:1[0-9]{2})|(?:[1-9]?[0-9]))){3}))\]))$)RE"),
        QRegularExpression::CaseInsensitiveOption);
    return expression;
}

// The address rule counts "units": an optional quote, then a backslash with an ASCII character or
// any one character but backslash and quote, then an optional quote. An address is refused when
// some start of it, ending just before an "@", splits into 65 or more units (or the whole text
// into 255 or more, which cannot happen within kMaxEmailLength). Linear: the most units that end
// at each position, found left to right.
bool exceedsLocalUnitLimit(const QString &text)
{
    constexpr int kMaxLocalUnits = 64;
    const int n = text.size();
    // Length of the character at i in code units: the engine takes a surrogate pair as one.
    const auto charLength = [&text, n](int i) {
        return (i + 1 < n && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate()) ? 2
                                                                                              : 1;
    };
    const auto isQuote = [&text, n](int i) { return i < n && text.at(i) == QLatin1Char('"'); };

    QVector<int> most(n + 1, -1);
    most[0] = 0;
    for (int i = 0; i < n; ++i) {
        if (most[i] < 0)
            continue;
        if (text.at(i) == QLatin1Char('@') && most[i] > kMaxLocalUnits)
            return true;
        const int starts[2] = { i, isQuote(i) ? i + 1 : -1 };
        for (const int start : starts) {
            if (start < 0 || start >= n)
                continue;
            const QChar c = text.at(start);
            int end = -1;
            if (c == QLatin1Char('\\')) {
                if (start + 1 < n && text.at(start + 1).unicode() <= 0x7E)
                    end = start + 2;
            } else if (c != QLatin1Char('"')) {
                end = start + charLength(start);
            }
            if (end < 0)
                continue;
            most[end] = std::max(most[end], most[i] + 1);
            if (isQuote(end))
                most[end + 1] = std::max(most[end + 1], most[i] + 1);
        }
    }
    return false;
}

const QRegularExpression &phoneSeparatorExpression()
{
    static const QRegularExpression expression(QStringLiteral("[- ()]"));
    return expression;
}

const QRegularExpression &phoneNumberExpression()
{
    // \z, not $: "$" would also accept a trailing line feed.
    static const QRegularExpression expression(QStringLiteral("^\\+[0-9]{10,15}\\z"));
    return expression;
}

// Tested in this order; the order decides which ending a text is judged by.
const char *const kWebEndings[] = {
    ".us",
    ".uk",
    ".tv",
    ".se",
    ".ru",
    ".pl",
    ".org",
    ".no",
    ".nl",
    ".net",
    ".mil",
    ".me",
    ".jp",
    ".it",
    ".info",
    ".in",
    ".ie",
    ".hu",
    ".gov",
    ".fr",
    ".fi",
    ".eu",
    ".es",
    ".edu",
    ".de",
    ".cz",
    ".com",
    ".co",
    ".cn",
    ".ch",
    ".cc",
    ".ca",
    ".br",
    ".biz",
    ".be",
    ".au",
    ".at",
};

bool isHostCharacter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '-';
}

} // namespace

QString TovraUtil::filterIllegalCharacters(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), isDirectionControl))
        return text;
    QString filtered;
    filtered.reserve(text.size());
    for (const QChar c : text) {
        if (isDirectionControl(c)) {
            qCDebug(lcRuntime, "FILTERING ILLEGAL CHARACTER: U+%04X", unsigned(c.unicode()));
            continue;
        }
        filtered.append(c);
    }
    return filtered;
}

bool TovraUtil::isValidEmail(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kMaxEmailLength || exceedsLocalUnitLimit(trimmed))
        return false;
    return emailExpression().match(trimmed).hasMatch();
}

QString TovraUtil::normalizePhoneNumber(const QString &text)
{
    QString normalized = text;
    normalized.remove(phoneSeparatorExpression());
    if (!normalized.startsWith(QLatin1Char('+')))
        normalized.prepend(QLatin1Char('+'));
    return normalized;
}

bool TovraUtil::isValidPhoneNumber(const QString &text)
{
    return phoneNumberExpression().match(text).hasMatch();
}

bool TovraUtil::isValidUserName(const QString &text)
{
    int length = text.size();
    if (text.endsWith(kUserIdSuffix, Qt::CaseInsensitive))
        length -= kUserIdSuffix.size();
    if (length < kMinUserNameLength || length > kMaxUserNameLength)
        return false;

    const QChar first = text.at(0);
    if (!first.isLetter() && !first.isMark())
        return false;
    for (int i = 1; i < length; ++i) {
        const QChar c = text.at(i);
        if (!c.isLetter() && !c.isDigit() && !c.isMark())
            return false;
    }
    return true;
}

bool TovraUtil::isValidPassword(const QString &text)
{
    return text.size() >= kMinPasswordLength;
}

bool TovraUtil::looksLikeWebAddress(const QString &text)
{
    const bool startsWithWww = text.startsWith(QLatin1String("www."));
    for (const char *ending : kWebEndings) {
        const QLatin1String suffix(ending);
        const int at = text.indexOf(suffix);
        if (at < 0)
            continue;
        if (startsWithWww)
            return true;

        const QStringRef host = text.leftRef(at);
        const QStringRef rest = text.midRef(at + suffix.size());
        const bool hostOk
            = !host.isEmpty() && std::all_of(host.begin(), host.end(), isHostCharacter);
        const bool restOk = rest.isEmpty() || rest.startsWith(QLatin1Char('/'));
        if (hostOk && restOk)
            return true;
    }
    return false;
}

QString TovraUtil::escapeHtml(const QString &text)
{
    QString escaped = text;
    // The ampersand goes first so that the entities added below are not escaped again.
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    escaped.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

QString TovraUtil::formatFileSize(qint64 bytes)
{
    static const char *const units[] = { "bytes", "KB", "MB", "GB", "TB" };
    constexpr int unitCount = int(sizeof(units) / sizeof(units[0]));

    double value = double(bytes);
    int unit = 0;
    while (value >= 1024.0 && unit + 1 < unitCount) {
        value /= 1024.0;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

bool TovraUtil::saveImageAsJpeg(const QImage &image, QIODevice *device)
{
    QImageWriter writer(device, QByteArrayLiteral("JPEG"));
    writer.setCompression(9);
    return writer.write(image);
}

QString TovraUtil::decodeHtmlEntities(const QString &text)
{
    QString decoded = text;
    decoded.replace(QLatin1String("&quot;"), QLatin1String("\""));
    decoded.replace(QLatin1String("&apos;"), QLatin1String("'"));
    decoded.replace(QLatin1String("&lt;"), QLatin1String("<"));
    decoded.replace(QLatin1String("&gt;"), QLatin1String(">"));
    decoded.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return decoded;
}
