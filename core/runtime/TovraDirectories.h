#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

// The application directories: the data root, "temp" (the attachments root) with "verify",
// "attachments", "preview" and "shredder" in it, and "minidump" in the data root. Set up once by
// the runtime before any service exists; readable from any thread.

// Creates the folders owner-only (0700), tightening ones that exist already, and the secret files
// in the data root ("*.tvr", "user_sid") to 0600 (and the application context object).
// dataRootOverride empty: the standard per-user data location. On the first start with this layout
// (no "temp/attachments" yet) removes the GUID-named files an older layout kept directly in the
// data root.
void runtimeSetupDirectories(const QString &dataRootOverride);

QString runtimeDataRootPath(); // data root + "/" ("/" before setup)
QString runtimeDataFilePath(const QString &fileName); // data root + "/" + name
std::unique_ptr<QFile> openFileForPath(const QString &fileName); // new, not opened
QStringList runtimeDataRootFiles(); // file names directly in the data root

QDir runtimeAttachmentsRootDir();
QDir runtimeVerifyDir();
QDir runtimeAttachmentFilesDir();
QDir runtimePreviewDir();
QDir runtimeShredderDir();

// Creates the folder (its parent must exist) or tightens an existing one to mode 0700. False when
// it is no folder or cannot be made owner-only.
bool makeOwnerOnlyFolder(const QString &path);

// True for a GUID-shaped name: 8-4-4-4-12 hexadecimal digits, nothing before or after.
bool isGuidFileName(const QString &name);
