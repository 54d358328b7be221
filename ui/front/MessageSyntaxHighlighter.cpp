#include "MessageSyntaxHighlighter.h"

#include "SpellChecker.h"
#include "core/runtime/TovraUtil.h"

#include <QColor>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

namespace {

const QColor kActionColour(243, 146, 0);
const QColor kMisspeltColour(200, 0, 0);
// An address has at most 254 characters: TovraUtil::isValidEmail refuses anything longer.
constexpr int kMaxEmailLength = 254;

struct Patterns
{
    QRegularExpression webLink { QStringLiteral(
        R"((https?://|www\.)[a-zA-Z0-9+=!,?&%#@:\._/()-]*[a-zA-Z0-9/])") };
    QRegularExpression email { QStringLiteral(
        R"([a-zA-Z0-9\._-]+\@[a-zA-Z0-9%\._-]*[a-zA-Z0-9])") };
    QRegularExpression mention { QStringLiteral(R"(\@[\pL\pM\pN\'\@\.]*[\pL\pM\pN\'])") };
    QRegularExpression word { QStringLiteral("[a-zA-Z']{2,}") };
    QRegularExpression number { QStringLiteral(R"([+-]?[0-9](?:[0-9\.:\ \(\)\/-]*[0-9])?)") };
};

// Built once: the patterns never change and the highlighter runs on the GUI thread only.
const Patterns &patterns()
{
    static const Patterns p;
    return p;
}

QTextCharFormat linkFormat()
{
    QTextCharFormat format;
    format.setForeground(kActionColour);
    format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    return format;
}

QTextCharFormat mentionFormat()
{
    QTextCharFormat format;
    format.setForeground(kActionColour);
    return format;
}

QTextCharFormat numberFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::NoUnderline);
    return format;
}

QTextCharFormat misspeltFormat()
{
    QTextCharFormat format;
    format.setForeground(kMisspeltColour);
    return format;
}

// The length of an anchored match of pattern at position, or 0. The text must be valid UTF-16
// (see validSubject): the engine would otherwise check all of it again on every call.
int matchAt(const QRegularExpression &pattern, const QString &text, int position, QString *match)
{
    const QRegularExpressionMatch m = pattern.match(text, position, QRegularExpression::NormalMatch,
        QRegularExpression::AnchoredMatchOption
            | QRegularExpression::DontCheckSubjectStringMatchOption);
    if (!m.hasMatch())
        return 0;
    *match = m.captured(0);
    return match->size();
}

// The paragraph with every lone surrogate replaced, so that positions stay and the patterns may
// skip their own check of the text.
QString validSubject(const QString &text)
{
    QString subject = text;
    for (int i = 0; i < subject.size(); ++i) {
        const QChar c = subject.at(i);
        if (c.isHighSurrogate() && i + 1 < subject.size() && subject.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            subject[i] = QChar::ReplacementCharacter;
    }
    return subject;
}

bool isLocalPartCharacter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
        || u == '_' || u == '-';
}

// Peer text is scanned on the GUI thread: a long run of address characters must not be searched
// again from each of its positions. Both shortcuts below give exactly what the plain scan gives.
class EmailScan
{
public:
    explicit EmailScan(const QString &text)
        : m_text(text)
    { }

    // Whether the e-mail pattern can match at position: its local part runs up to an at sign.
    bool mayMatchAt(int position)
    {
        if (position >= m_runEnd) {
            m_runEnd = position;
            while (m_runEnd < m_text.size() && isLocalPartCharacter(m_text.at(m_runEnd)))
                ++m_runEnd;
        }
        return m_runEnd > position && m_runEnd < m_text.size()
            && m_text.at(m_runEnd) == QLatin1Char('@');
    }

    // Where to go on after a match of length n at position failed the e-mail test. The matches
    // from the next positions of the same local part end where this one ended, so those still
    // too long fail as well; a "www." among them is left to the link pattern.
    int nextAfterRejected(int position, int n) const
    {
        const int stillTooLong = qMin(position + n - kMaxEmailLength, m_runEnd);
        if (stillTooLong <= position + 1)
            return position + 1;
        const int www = m_text.indexOf(QLatin1String("www."), position + 1);
        return www >= 0 && www < stillTooLong ? www : stillTooLong;
    }

private:
    const QString &m_text;
    int m_runEnd = 0;
};

const SyntaxData *syntaxDataAt(const QTextDocument *document, int position, int *offset)
{
    if (!document)
        return nullptr;
    const QTextBlock block = document->findBlock(position);
    if (!block.isValid())
        return nullptr;
    *offset = position - block.position();
    return dynamic_cast<const SyntaxData *>(block.userData());
}

} // namespace

MessageSyntaxHighlighter::MessageSyntaxHighlighter(QTextDocument *document, bool spellCheckEnabled)
    : QSyntaxHighlighter(document)
    , m_spellCheckEnabled(spellCheckEnabled)
{ }

bool MessageSyntaxHighlighter::isMisspelt(const QString &word) const
{
    if (!m_spellCheckEnabled)
        return false;
    const SpellChecker *checker = SpellChecker::instance();
    return checker && !checker->isCorrect(word);
}

void MessageSyntaxHighlighter::highlightBlock(const QString &paragraph)
{
    const QString text = validSubject(paragraph);
    const Patterns &p = patterns();
    auto *data = new SyntaxData;
    EmailScan emailScan(text);
    int rejectedLinkEnd = 0;
    QString match;
    int k = 0;
    while (k < text.size()) {
        if (text.at(k).isSpace()) {
            ++k;
            continue;
        }
        // A "www." well inside a rejected link matches up to the same end and fails the same test.
        if (k + 4 < rejectedLinkEnd && text.midRef(k, 4) == QLatin1String("www.")) {
            ++k;
            continue;
        }
        if (int n = matchAt(p.webLink, text, k, &match)) {
            const bool withScheme = match.startsWith(QLatin1String("http://"))
                || match.startsWith(QLatin1String("https://"));
            if (withScheme || TovraUtil::looksLikeWebAddress(match)) {
                setFormat(k, n, linkFormat());
                data->links.append(
                    { k, n, withScheme ? match : QStringLiteral("http://") + match });
                k += n;
            } else {
                rejectedLinkEnd = k + n;
                ++k;
            }
            continue;
        }
        int n = emailScan.mayMatchAt(k) ? matchAt(p.email, text, k, &match) : 0;
        if (n) {
            if (TovraUtil::isValidEmail(match)) {
                setFormat(k, n, linkFormat());
                data->links.append({ k, n, QStringLiteral("mailto:") + match });
                k += n;
            } else {
                k = emailScan.nextAfterRejected(k, n);
            }
            continue;
        }
        if (int n = matchAt(p.mention, text, k, &match)) {
            setFormat(k, n, mentionFormat());
            k += n;
            continue;
        }
        if (int n = matchAt(p.word, text, k, &match)) {
            const bool stillTyped = m_userTyping && k + n == text.size();
            if (!stillTyped && isMisspelt(match))
                setFormat(k, n, misspeltFormat());
            k += n;
            continue;
        }
        if (int n = matchAt(p.number, text, k, &match)) {
            setFormat(k, n, numberFormat());
            data->numbers.append({ k, n, match });
            k += n;
            continue;
        }
        ++k;
    }
    setCurrentBlockUserData(data);
}

QString MessageSyntaxHighlighter::linkAt(const QTextDocument *document, int position)
{
    int r = 0;
    const SyntaxData *data = syntaxDataAt(document, position, &r);
    if (!data)
        return QString();
    // Strictly after the first character: the pointer resting on a link's edge does not count.
    for (const SyntaxRange &range : data->links) {
        if (range.start < r && range.start + range.length > r)
            return range.text;
    }
    return QString();
}

QString MessageSyntaxHighlighter::numberAt(const QTextDocument *document, int position)
{
    int r = 0;
    const SyntaxData *data = syntaxDataAt(document, position, &r);
    if (!data)
        return QString();
    for (const SyntaxRange &range : data->numbers) {
        if (range.start <= r && range.start + range.length > r)
            return range.text;
    }
    return QString();
}
