#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QFile;
class QIODevice;

// Local stand-ins for cloud objects, used on the file-transfer worker thread.
class QCloudItem : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isLoaded() const = 0;
};

// A local file to upload, or a downloaded body written to a local file. Owns its device.
class QCloudFile : public QCloudItem
{
    Q_OBJECT
public:
    // A file to stream from (uploads): nothing is read yet.
    explicit QCloudFile(const QString &path, QObject *parent = nullptr);
    // An existing file, read whole when it opens; takes ownership of file.
    explicit QCloudFile(QFile *file, QObject *parent = nullptr);
    // A body that arrived: written to folder/name (see targetPath), replacing what was there.
    QCloudFile(const QByteArray &data, const QString &name, const QString &folder,
        QObject *parent = nullptr);
    QCloudFile(const QByteArray &data, const QString &name, QObject *parent = nullptr);

    bool isLoaded() const override { return m_loaded; }
    QString &name() { return m_name; }
    QString fileName() const { return m_fileName; }
    qint64 size() const { return m_size; }
    QByteArray contents() const { return m_loaded ? m_contents : QByteArray(); }
    QIODevice *device() const { return m_device; }
    // Where a body given with (name, folder) lands: folder/name when the folder exists and both
    // are set, name when only it is, "tempfile" when the folder exists and name is empty; without
    // an existing folder, name, or "tempfile" when folder is empty too and name is empty; empty
    // (nothing is written) when the folder was named but does not exist and name is empty.
    static QString targetPath(const QString &name, const QString &folder, bool folderGiven);
    // False when the body could not be written.
    bool written() const { return m_written; }

private:
    void writeBody(const QString &target);

    QIODevice *m_device = nullptr; // owned (child)
    QByteArray m_contents;
    QString m_fileName;
    bool m_loaded = false;
    qint64 m_size = 0;
    QString m_name;
    bool m_written = true;
};

// A local folder matched with the bucket of the same name. Owns its files.
class QCloudDir : public QCloudItem
{
    Q_OBJECT
public:
    explicit QCloudDir(const QDir &dir, QObject *parent = nullptr);
    // The folder at path, made when it does not exist.
    explicit QCloudDir(const QString &path, QObject *parent = nullptr);
    // As above, plus a file for each listed name not yet among the folder's files.
    QCloudDir(const QStringList &names, const QString &path, QObject *parent = nullptr);

    bool isLoaded() const override;
    QString name() const { return m_name; }
    QStringList fileNames() const;
    QCloudFile *file(int i) const { return m_files.value(i); }
    int count() const { return m_files.size(); }
    QList<QCloudFile *> files() const { return m_files; }
    void append(QCloudFile *file); // takes ownership

private:
    void load(const QDir &dir);

    QList<QCloudFile *> m_files;
    QString m_name;
};
