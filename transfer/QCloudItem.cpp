/*
 * Builds file and directory objects for transfer from local files, raw bytes or lists of names.
 * Construction does the disk work: it may read a file, write a body or create a missing folder. A
 * directory makes its entries through the QFile constructor, which reads contents at once, and
 * owns them as their QObject parent.
 */
#include "transfer/QCloudItem.h"

#include "transfer/TovraTransferLog.h"

#include <QFile>
#include <QFileInfo>

// Records the path and size without reading the contents. The name stays the full path, whereas
// the QFile constructor keeps only its last part.
QCloudFile::QCloudFile(const QString &path, QObject *parent)
    : QCloudItem(parent)
    , m_device(new QFile(path, this))
    , m_fileName(path)
    , m_size(QFileInfo(path).size())
{ }

QCloudFile::QCloudFile(QFile *file, QObject *parent)
    : QCloudItem(parent)
    , m_device(file)
{
    // Takes ownership, so the QFile must be allocated on the heap.
    file->setParent(this);
    m_fileName = QFileInfo(file->fileName()).fileName();
    m_size = file->size();
    if (file->open(QIODevice::ReadOnly)) {
        m_contents = file->readAll();
        m_loaded = true;
        file->close();
    } else {
        qCDebug(lcTransfer) << "Could not open the file, contents set to " << m_fileName;
    }
}

QCloudFile::QCloudFile(
    const QByteArray &data, const QString &name, const QString &folder, QObject *parent)
    : QCloudItem(parent)
    , m_device(new QFile(name, this))
    , m_contents(data)
    , m_loaded(true)
{
    writeBody(targetPath(name, folder, true));
}

QCloudFile::QCloudFile(const QByteArray &data, const QString &name, QObject *parent)
    : QCloudItem(parent)
    , m_device(new QFile(name, this))
    , m_contents(data)
    , m_loaded(true)
{
    writeBody(targetPath(name, QString(), false));
}

// With name "a.txt", an existing folder "out" gives "out/a.txt", while a missing folder gives just
// "a.txt", relative to the working directory.
QString QCloudFile::targetPath(const QString &name, const QString &folder, bool folderGiven)
{
    if (folderGiven && !folder.isEmpty() && QFileInfo(folder).isDir()) {
        if (!name.isEmpty())
            return folder + QLatin1Char('/') + name;
        return QStringLiteral("tempfile");
    }
    if (!name.isEmpty())
        return name;
    // A folder that was asked for but is missing, with no name: nowhere to write.
    return folderGiven && !folder.isEmpty() ? QString() : QStringLiteral("tempfile");
}

void QCloudFile::writeBody(const QString &target)
{
    if (target.isEmpty())
        return;
    if (QFile::exists(target))
        QFile::remove(target);
    QFile out(target);
    // A short write counts as failure, just like a failed open.
    m_written = out.open(QIODevice::ReadWrite) && out.write(m_contents) == m_contents.size();
    out.close();
}

QCloudDir::QCloudDir(const QDir &dir, QObject *parent)
    : QCloudItem(parent)
{
    load(dir);
}

QCloudDir::QCloudDir(const QString &path, QObject *parent)
    : QCloudItem(parent)
{
    QDir dir(path);
    if (dir.exists()) {
        load(dir);
    } else {
        QDir().mkpath(path);
        m_name = path;
    }
}

QCloudDir::QCloudDir(const QStringList &names, const QString &path, QObject *parent)
    : QCloudItem(parent)
{
    QDir dir(path);
    if (dir.exists())
        load(dir);
    else
        QDir().mkpath(path);
    // Replaces the short directory name set by load with the path as given.
    m_name = path;
    const QStringList present = fileNames();
    for (const QString &name : names) {
        if (!present.contains(name))
            append(new QCloudFile(new QFile(name)));
    }
}

void QCloudDir::load(const QDir &dir)
{
    m_name = dir.dirName();
    // Subfolders are left out, so loading is not recursive. The entries are bare names, hence
    // filePath below.
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString &entry : entries)
        append(new QCloudFile(new QFile(dir.filePath(entry))));
}

bool QCloudDir::isLoaded() const
{
    // A directory without files counts as loaded.
    for (const QCloudFile *file : m_files) {
        if (!file->isLoaded())
            return false;
    }
    return true;
}

QStringList QCloudDir::fileNames() const
{
    QStringList names;
    for (const QCloudFile *file : m_files)
        names.append(file->fileName());
    return names;
}

void QCloudDir::append(QCloudFile *file)
{
    file->setParent(this);
    m_files.append(file);
}
