// `ScratchFolder` (TovraTest 1.0): a temporary folder a QML test writes to and reads back from,
// removed with the object: file URLs to hand to dialogs and drops, what landed there, and its mode.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
#include <QtQml>

class ScratchFolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path CONSTANT)

public:
    using QObject::QObject;

    QString path() const { return m_dir.path(); }

    Q_INVOKABLE QString filePath(const QString &name) const { return m_dir.filePath(name); }
    Q_INVOKABLE QString urlOf(const QString &name) const
    {
        // Encoded, as a desktop's uri-list carries it: a blank is "%20".
        return QUrl::fromLocalFile(m_dir.filePath(name)).toString(QUrl::FullyEncoded);
    }
    // The names in the folder, hidden ones too, sorted.
    Q_INVOKABLE QStringList files() const
    {
        return QDir(m_dir.path())
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // The first bytes of a file, as hex.
    Q_INVOKABLE QString head(const QString &name, int bytes) const
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(file.read(bytes).toHex());
    }
    // The file's mode as the usual octal digits for owner, group and others ("600").
    Q_INVOKABLE QString mode(const QString &name) const
    {
        const QFileDevice::Permissions p = QFileInfo(m_dir.filePath(name)).permissions();
        const auto digit
            = [p](QFileDevice::Permission r, QFileDevice::Permission w, QFileDevice::Permission x) {
                  return QString::number((p & r ? 4 : 0) + (p & w ? 2 : 0) + (p & x ? 1 : 0));
              };
        return digit(QFileDevice::ReadOwner, QFileDevice::WriteOwner, QFileDevice::ExeOwner)
            + digit(QFileDevice::ReadGroup, QFileDevice::WriteGroup, QFileDevice::ExeGroup)
            + digit(QFileDevice::ReadOther, QFileDevice::WriteOther, QFileDevice::ExeOther);
    }
    // The size of the picture in a file; empty when there is none.
    Q_INVOKABLE QSize imageSize(const QString &name) const
    {
        return image(name).value<QImage>().size();
    }
    // The picture in a file whatever its name says; a null image when there is none.
    Q_INVOKABLE QVariant image(const QString &name) const
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return QVariant::fromValue(QImage());
        return QVariant::fromValue(QImage::fromData(file.readAll()));
    }

private:
    QTemporaryDir m_dir;
};

static void registerScratchFolder()
{
    qmlRegisterType<ScratchFolder>("TovraTest", 1, 0, "ScratchFolder");
}
Q_COREAPP_STARTUP_FUNCTION(registerScratchFolder)

#include "ScratchFolder.moc"
