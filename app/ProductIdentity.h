#pragma once

#include <QString>

// The program's name, maker, platform, product kind and version: constants, so that start-up,
// the update checker and the sign-in report the same identity. In a namespace: the runtime keeps
// process-wide variables named applicationName and productType.

namespace ProductIdentity {

QString applicationName(); // "TovraLumo"
QString organisationName(); // "Tovra, LLC"
QString platformName(); // "Linux"
int productType(); // 0

// "4.39.5", or "v4.39.5" with the prefix.
QString applicationVersion(bool withPrefix = false);
// "build 1" in the long form, "001" (three digits) in the short one.
QString buildText(bool longForm);
// 4390501: the version and build as the digit groups 4, 39, 05, 01.
int clientVersionNumber();

} // namespace ProductIdentity
