/*
 * Checks words with a Hunspell object that is built on first use and then kept. Both isCorrect and
 * suggestions reach it through hunspell(), which loads the dictionary pair and then adds the
 * user's words. The static functions find a dictionary's base path and hold the one shared
 * checker.
 */
#include "SpellChecker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <hunspell.hxx>

namespace {

const QString kDictionaryName = QStringLiteral("en_US");
const QString kSystemDictionaryDir = QStringLiteral("/usr/share/hunspell");

std::unique_ptr<SpellChecker> &processChecker()
{
    // A local static is constructed at the first call, so it does not depend on the initialization
    // order of other globals.
    static std::unique_ptr<SpellChecker> checker;
    return checker;
}

bool holdsDictionary(const QString &base)
{
    return QFileInfo(base + QLatin1String(".aff")).isReadable()
        && QFileInfo(base + QLatin1String(".dic")).isReadable();
}

} // namespace

SpellChecker::SpellChecker(const QString &dictionaryBase, const QString &userDictionaryPath)
    : m_dictionaryBase(dictionaryBase)
    , m_userDictionaryPath(userDictionaryPath)
{ }

// Defined here because destroying the unique_ptr needs the complete Hunspell type, which the
// header only forward-declares.
SpellChecker::~SpellChecker() = default;

Hunspell &SpellChecker::hunspell() const
{
    if (!m_hunspell) {
        m_hunspell = std::make_unique<Hunspell>(
            QFile::encodeName(m_dictionaryBase + QLatin1String(".aff")).constData(),
            QFile::encodeName(m_dictionaryBase + QLatin1String(".dic")).constData());
        readUserDictionary(*m_hunspell);
    }
    return *m_hunspell;
}

void SpellChecker::readUserDictionary(Hunspell &hunspell) const
{
    if (m_userDictionaryPath.isEmpty())
        return;
    QFile file(m_userDictionaryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return; // an unreadable user dictionary is skipped
    while (!file.atEnd()) {
        // Trimming drops the line ending, and a line of only spaces counts as empty too: "foo", a
        // blank line, "bar" adds just "foo".
        const QByteArray word = file.readLine().trimmed();
        if (word.isEmpty())
            break;
        hunspell.add(word.toStdString());
    }
}

bool SpellChecker::isCorrect(const QString &word) const
{
    return hunspell().spell(word.toUtf8().toStdString());
}

QStringList SpellChecker::suggestions(const QString &word) const
{
    QStringList list;
    for (const std::string &suggestion : hunspell().suggest(word.toUtf8().toStdString()))
        list.append(QString::fromStdString(suggestion));
    return list;
}

QString SpellChecker::locateDictionary()
{
    return locateDictionary(QCoreApplication::applicationDirPath(), kSystemDictionaryDir);
}

QString SpellChecker::locateDictionary(const QString &programDir, const QString &systemDir)
{
    for (const QString &dir : { programDir, systemDir }) {
        // An empty folder would otherwise turn into "/en_US", a path at the file system's root.
        if (dir.isEmpty())
            continue;
        const QString base = QDir::toNativeSeparators(dir + QLatin1Char('/') + kDictionaryName);
        if (holdsDictionary(base))
            return base;
    }
    return QString();
}

SpellChecker *SpellChecker::instance()
{
    return processChecker().get();
}

// Destroys the previous checker, so a pointer obtained from instance() must not be used after this
// call.
void SpellChecker::setInstance(std::unique_ptr<SpellChecker> checker)
{
    processChecker() = std::move(checker);
}
