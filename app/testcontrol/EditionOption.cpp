/*
 * Turns the edition option of the command line into settings flags. editionFromArguments accepts
 * both spellings, lets a later value replace an earlier one, and passes only the final value to
 * parseEdition. Each builds its result in a local and copies it out on success.
 */
#include "app/testcontrol/EditionOption.h"

#include <QStringList>

#include <cstring>

bool parseEdition(const QString &flags, SettingsEdition *edition)
{
    // An empty list splits into one empty name, which matches no flag and is refused; so is the
    // gap in "messenger,,nextgen".
    const QStringList names = flags.split(QLatin1Char(','));
    SettingsEdition parsed;
    // Cleared so that this flag is on only when listed: "professional" alone leaves it off.
    parsed.isMessenger = false;
    // "none" counts only by itself; "none,messenger" goes on to the loop and fails there.
    if (names == QStringList { QStringLiteral("none") }) {
        *edition = parsed;
        return true;
    }
    for (const QString &name : names) {
        if (name == QLatin1String("messenger"))
            parsed.isMessenger = true;
        else if (name == QLatin1String("professional"))
            parsed.isProfessional = true;
        else if (name == QLatin1String("enterprise"))
            parsed.isEnterprise = true;
        else if (name == QLatin1String("nextgen"))
            parsed.nextGenUI = true;
        else
            return false;
    }
    *edition = parsed;
    return true;
}

bool editionFromArguments(
    int argc, const char *const *argv, SettingsEdition *edition, QString *error)
{
    const std::size_t optionLength = std::strlen(kEditionOption);
    bool found = false;
    QString value;
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], kEditionOption) == 0) {
            if (i + 1 >= argc || !argv[i + 1]) {
                *error = QStringLiteral("%1 needs a value").arg(QLatin1String(kEditionOption));
                return false;
            }
            // Steps past the value, so that it is not examined as an option in the next round.
            value = QString::fromLocal8Bit(argv[++i]);
            found = true;
        } else if (std::strncmp(argv[i], kEditionOption, optionLength) == 0
            && argv[i][optionLength] == '=') {
            // The option's name is 9 characters long, so in "--edition=none" the value starts at
            // index 10, after the equals sign.
            value = QString::fromLocal8Bit(argv[i] + optionLength + 1);
            found = true;
        }
    }
    // A missing option is a success that leaves *edition as the caller set it.
    if (!found)
        return true;
    SettingsEdition parsed;
    if (!parseEdition(value, &parsed)) {
        *error = QStringLiteral("%1 takes messenger, professional, enterprise, nextgen or none, "
                                "comma-separated; not \"%2\"")
                     .arg(QLatin1String(kEditionOption), value);
        return false;
    }
    *edition = parsed;
    return true;
}
