#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

// The verify folder holds every file of the verification-video steps (frames, microphone
// recording, assembled and compressed videos, contacts' videos). GUI thread.
namespace VerifyFolder {

// Securely deletes the plain files of folder matching the one name filter; a file that resists
// is logged. Nothing when the folder does not exist or was never set (a default QDir).
void removeFiles(const QDir &folder, const QString &nameFilter);

// A fresh "<uuid>.<extension>" path in folder; when source exists it is copied there (replacing
// a file of that name). Returns the path whether or not a copy was made.
QString copyTo(const QDir &folder, const QString &source, const QString &extension);

} // namespace VerifyFolder

// ffmpeg as the media steps run it: from the application directory, else from PATH; empty when
// neither has one.
namespace Ffmpeg {

QString program();
// Arguments joined for the log line "Running <program> <arguments>".
QString commandLine(const QString &program, const QStringList &arguments);
// Lets a run go that listener no longer waits for: process is cleared first, so that a late
// signal of the run finds it gone; a run still going is killed. Nothing when process is null.
void release(QProcess *&process, QObject *listener);

} // namespace Ffmpeg
