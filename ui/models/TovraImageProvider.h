#pragma once

#include <QHash>
#include <QImage>
#include <QMap>
#include <QQuickImageProvider>
#include <QString>

#include <mutex>

// Pictures the native code holds in memory (decrypted attachments, profile and network pictures,
// upload previews), served to QML under text ids ("image://<provider>/<id>"). Entries are only
// added or replaced. The native code adds pictures on the GUI thread while the engine may ask
// from its loader threads, so the map is locked.
class TovraImageProvider : public QQuickImageProvider
{
public:
    TovraImageProvider();

    // Stores image under id, replacing any earlier one.
    void addImage(const QString &id, const QImage &image);
    // When id is not stored yet, loads the file (format from the content) and stores the result,
    // a null picture included.
    void addImageFromFile(const QString &id, const QString &path);
    bool hasImage(const QString &id) const;
    // The picture under id, else the "_default" picture, else a null picture.
    QImage image(const QString &id) const;
    // Loads path ("qrc:/" read as ":/") as the picture served for unknown ids.
    void setDefaultImage(const QString &path);
    QString defaultImagePath() const;
    // Counts the stores under id (0: none yet), so that a screen can ask again for a replaced
    // picture with a new URL.
    quint64 imageGeneration(const QString &id) const;

    // id up to its first "?". An unknown id that names a resource, or a file inside the program's
    // data folder, is loaded as PNG once and kept; anything else gets the default picture.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Whether requestImage may read path from disk: a resource path, or an absolute path that
    // resolves (links followed) to a file inside the program's data folder.
    static bool isReadablePath(const QString &path);

private:
    // Stores under id; with onlyIfAbsent an existing picture is kept. Returns what id holds.
    QImage store(const QString &id, const QImage &image, bool onlyIfAbsent);

    // A standard mutex rather than QMutex: ThreadSanitizer sees its hand-overs, while QMutex's
    // contended path runs inside the uninstrumented Qt library and shows up as false races.
    mutable std::mutex m_lock;
    QMap<QString, QImage> m_pictures;
    QHash<QString, quint64> m_generations;
    QString m_defaultImagePath;
};
