/*
 * Turns the constants from StartupConfig.h into the strings and the number by which the program
 * identifies itself.
 */
#include "app/ProductIdentity.h"

#include "core/runtime/StartupConfig.h"

namespace ProductIdentity {

QString applicationName()
{
    return QLatin1String(kApplicationName);
}

QString organisationName()
{
    return QLatin1String(kOrganizationName);
}

QString platformName()
{
    return QStringLiteral("Linux");
}

int productType()
{
    return 0;
}

QString applicationVersion(bool withPrefix)
{
    const QString version
        = QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionPatch);
    return withPrefix ? QLatin1Char('v') + version : version;
}

QString buildText(bool longForm)
{
    return longForm ? QStringLiteral("build %1").arg(kBuildNumber)
                    : QStringLiteral("%1").arg(kBuildNumber, 3, 10, QLatin1Char('0'));
}

int clientVersionNumber()
{
    // A part of 100 or more would spill into the digits to its left, so different versions could
    // share a number.
    static_assert(kVersionMinor < 100 && kVersionPatch < 100 && kBuildNumber < 100,
        "each part after the major version has two digits");
    // For 4.39.5 build 1: 439, then 43905, then 4390501, so later versions compare greater.
    return ((kVersionMajor * 100 + kVersionMinor) * 100 + kVersionPatch) * 100 + kBuildNumber;
}

} // namespace ProductIdentity
