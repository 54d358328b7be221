#pragma once

#include <QDir>
#include <QString>

// The files the media recorder works with in the verify folder: the microphone recording, the
// camera frames, the raw and the compressed identity video and the fresh-named copies it hands to
// the screens. The same folder also caches contacts' verification videos; those are not work
// files and stay.
namespace TovraRecorderWorkFiles {

bool isWorkFile(const QString &fileName);
// Securely deletes every work file of the folder; other files stay. Returns how many went.
int removeWorkFiles(const QDir &folder);

} // namespace TovraRecorderWorkFiles
