#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

// Spelling of American English words over a hunspell dictionary. One process-wide instance
// serves the composer's menu and the message highlighter. Lives on the GUI thread (no lock).
class SpellChecker
{
public:
    // dictionaryBase is the path without ".aff"/".dic"; words of the user dictionary (one per
    // line, up to the first empty line) are added to the run-time word list. Both are read on the
    // first word checked: the checker is made at start-up, long before anyone types.
    SpellChecker(const QString &dictionaryBase, const QString &userDictionaryPath);
    ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    bool isCorrect(const QString &word) const;
    QStringList suggestions(const QString &word) const; // in hunspell's order

    // The base path of "en_US" beside the program, else in the system dictionary folder; empty
    // when neither folder holds both files.
    static QString locateDictionary();
    static QString locateDictionary(const QString &programDir, const QString &systemDir);

    // The process-wide checker, or null when none exists (then nothing is marked misspelt).
    static SpellChecker *instance();
    static void setInstance(std::unique_ptr<SpellChecker> checker);

private:
    Hunspell &hunspell() const;
    void readUserDictionary(Hunspell &hunspell) const;

    QString m_dictionaryBase;
    QString m_userDictionaryPath;
    mutable std::unique_ptr<Hunspell> m_hunspell;
};
