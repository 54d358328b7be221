// Writes the two key-verification word lists from public-domain dictionary files:
//   make_wordlists <out-dir> <dictionary>...
// Every entry made only of ASCII letters is lower-cased; duplicates go. List 1 is drawn from the
// words of at least two letters in which no letter repeats, list 2 from the words in which some
// letter repeats, so the lists never share a word. From each pool the 16,384 words whose SHA-256
// of (salt + word) is smallest are kept, sorted, one a line with CRLF ends. Both sides of a
// verification compute phrases from these lists independently: the output must never change, so
// the first words are checked and the build fails when a dictionary gives other lists.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kWords = 16384;

struct ListSpec
{
    const char *fileName;
    const char *salt;
    bool repeatedLetters;
    QList<QByteArray> firstWords;
};

bool hasRepeatedLetter(const QByteArray &word)
{
    bool seen[26] = {};
    for (const char c : word) {
        const int i = c - 'a';
        if (seen[i])
            return true;
        seen[i] = true;
    }
    return false;
}

QList<QByteArray> pick(const QList<QByteArray> &pool, const QByteArray &salt)
{
    QList<QPair<QByteArray, QByteArray>> ranked; // digest, word
    ranked.reserve(pool.size());
    for (const QByteArray &word : pool)
        ranked.append({ QCryptographicHash::hash(salt + word, QCryptographicHash::Sha256), word });
    std::sort(ranked.begin(), ranked.end());
    QList<QByteArray> chosen;
    for (int i = 0; i < kWords && i < ranked.size(); ++i)
        chosen.append(ranked.at(i).second);
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: make_wordlists <out-dir> <dictionary>...\n");
        return 2;
    }
    const QRegularExpression letters(QStringLiteral("^[A-Za-z]+$"));
    QSet<QByteArray> words;
    for (int i = 2; i < args.size(); ++i) {
        QFile file(args.at(i));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "make_wordlists: cannot read %s\n", qPrintable(args.at(i)));
            return 1;
        }
        while (!file.atEnd()) {
            QByteArray line = file.readLine();
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            if (letters.match(QString::fromLatin1(line)).hasMatch())
                words.insert(line.toLower());
        }
    }
    QList<QByteArray> isograms, repeated;
    for (const QByteArray &word : qAsConst(words)) {
        if (hasRepeatedLetter(word))
            repeated.append(word);
        else if (word.size() >= 2)
            isograms.append(word);
    }
    std::sort(isograms.begin(), isograms.end());
    std::sort(repeated.begin(), repeated.end());

    const ListSpec specs[] = {
        { "wordlist.txt", "tovra-words-1-40", false, { "ab", "abdomen", "abdomens" } },
        { "wordlist.2.txt", "tovra-words-2-3399", true, { "aback", "abacus", "abandon" } },
    };
    const QDir out(args.at(1));
    out.mkpath(QStringLiteral("."));
    for (const ListSpec &spec : specs) {
        const QList<QByteArray> &pool = spec.repeatedLetters ? repeated : isograms;
        const QList<QByteArray> chosen = pick(pool, spec.salt);
        if (chosen.size() != kWords || chosen.mid(0, 3) != spec.firstWords) {
            std::fprintf(stderr,
                "make_wordlists: %s does not come out as expected (%d words, first \"%s\"); "
                "the dictionaries differ from those the lists were made from\n",
                spec.fileName, int(chosen.size()),
                chosen.isEmpty() ? "" : chosen.first().constData());
            return 1;
        }
        QSaveFile file(out.filePath(QString::fromLatin1(spec.fileName)));
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "make_wordlists: cannot write %s\n", spec.fileName);
            return 1;
        }
        for (const QByteArray &word : chosen)
            file.write(word + "\r\n");
        if (!file.commit()) {
            std::fprintf(stderr, "make_wordlists: cannot write %s\n", spec.fileName);
            return 1;
        }
    }
    return 0;
}
