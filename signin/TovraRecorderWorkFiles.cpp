/*
 * Picks out the recorder's files by their whole name and deletes those alone, so a folder shared
 * with other cached files can be cleaned.
 */
#include "signin/TovraRecorderWorkFiles.h"

#include "core/api/TovraApiLog.h"
#include "core/store/TovraLocalData.h"

#include <QDebug>
#include <QRegularExpression>

namespace TovraRecorderWorkFiles {

bool isWorkFile(const QString &fileName)
{
    // Anchored at both ends and case-sensitive: "image_007.jpg" matches, but "image_07.jpg" (two
    // digits) and "image_007.jpg.bak" do not.
    static const QRegularExpression pattern(QStringLiteral(
        "^(?:audio\\.wav|image_\\d{3,}\\.jpg|video_uncompressed\\.(?:wmv|mp4)"
        "|video_compressed\\.mp4"
        // The copies handed to the screens: a UUID without braces and an extension.
        "|[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.[a-z0-9]+)$"));
    return pattern.match(fileName).hasMatch();
}

int removeWorkFiles(const QDir &folder)
{
    if (!folder.exists())
        return 0;
    int removed = 0;
    // The names are collected before the first deletion, so removing files cannot disturb the
    // walk.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (!isWorkFile(name))
            continue;
        const QString path = folder.absoluteFilePath(name);
        if (TovraLocalData::deleteFile(path))
            ++removed;
        else
            qCDebug(lcApi).noquote() << QStringLiteral("Error removing file=") + path;
    }
    return removed;
}

} // namespace TovraRecorderWorkFiles
