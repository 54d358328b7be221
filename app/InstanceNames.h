#pragma once

#include <QString>

#include <optional>

// Names the single-instance guard agrees on between processes. Pure functions: the same inputs
// give the same names in every process.

// The id actually used: the application id, or the program's path in lower case when it is empty.
QString instanceEffectiveId(const QString &appId, const QString &programPath);

// "qtsingleapp-" + prefix + "-" + checksum [+ "-" + logon number], without a folder.
QString instanceSocketName(
    const QString &appId, const QString &programPath, std::optional<quint32> logonNumber);

// folder + "/" + id + ".lock"; empty when no private folder is known.
QString instanceLockFileName(const QString &folder, const QString &appId);
