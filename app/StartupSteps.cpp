#include "app/StartupSteps.h"

#include "app/StartupConfig.h"
#include "core/store/TovraSqlCipherDriver.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QtQml/qqml.h>

#include <cstdio>

QString appVersionString()
{
    return ProductIdentity::platformName() + QLatin1Char(' ')
        + ProductIdentity::applicationVersion(true) + QStringLiteral("\r\n")
        + ProductIdentity::buildText(true);
}

bool readStyleSheet(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    if (text)
        *text = QString::fromLatin1(bytes);
    return true;
}

bool loadTranslation(QTranslator *translator, const QLocale &locale, const QString &folder)
{
    return translator->load(locale, QLatin1String(kTranslationFile), QStringLiteral("_"), folder,
        QStringLiteral(".qm"));
}

void registerStartupQmlTypes()
{
    qmlRegisterUncreatableType<QAbstractItemModel>(
        "test", 1, 0, "AbstractItemModel", QStringLiteral("Attempted to create AbstractItemModel"));
}

void reportStartupFailure(const QString &why)
{
    // The program's message handler drops diagnostics: straight to the terminal.
    std::fprintf(stderr, "%s: %s\n", kApplicationName, why.toLocal8Bit().constData());
    std::fflush(stderr);
    QMessageBox::critical(nullptr, QLatin1String(kApplicationName), why);
}

SqlDriverRegistration::SqlDriverRegistration()
{
    registerSqlCipherDriver();
}

SqlDriverRegistration::~SqlDriverRegistration()
{
    unregisterSqlCipherDriver();
}
