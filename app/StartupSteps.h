#pragma once

#include "app/ProductIdentity.h"

#include <QString>

class QLocale;
class QTranslator;

// Start-up steps of main that can be checked on their own.

// Platform name, " v", the version, CR LF, "build " and the build number.
QString appVersionString();

// Reads the style sheet whole and keeps the text before the first NUL byte, as Latin-1.
// False when the file is missing or unreadable.
bool readStyleSheet(const QString &path, QString *text);

// Loads "tovra_<locale>.qm" from the folder, trying the full locale name before the language.
bool loadTranslation(QTranslator *translator, const QLocale &locale, const QString &folder);

// Says why the program cannot start, on the terminal and in a message box (which waits for the
// user).
void reportStartupFailure(const QString &why);

// Holds our SQL driver registered for as long as it lives, and frees the driver's creator when it
// goes, on every way out of main (the SQL module frees it only with the application object, which
// the program leaves to process exit).
class SqlDriverRegistration
{
public:
    SqlDriverRegistration();
    ~SqlDriverRegistration();
    SqlDriverRegistration(const SqlDriverRegistration &) = delete;
    SqlDriverRegistration &operator=(const SqlDriverRegistration &) = delete;
};

// QAbstractItemModel as the uncreatable type "AbstractItemModel" of module "test" 1.0.
void registerStartupQmlTypes();
