/*
 * Stores a picture as an owner-only PNG file. The caller first turns the chosen URL into a path
 * with fileNameFor(), whose empty result writePng() refuses.
 */
#include "ui/front/devices/RecoveryKeyImageWriter.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QtQml>

RecoveryKeyImageWriter::RecoveryKeyImageWriter(QObject *parent)
    : QObject(parent)
{ }

QString RecoveryKeyImageWriter::fileNameFor(const QUrl &chosen)
{
    if (!chosen.isLocalFile())
        return QString();
    QString name = chosen.toLocalFile();
    if (name.isEmpty() || name.endsWith(QLatin1Char('/')))
        return QString();
    // "key" becomes "key.png"; "key.jpg" keeps its name although PNG data goes in.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".png");
    return name;
}

bool RecoveryKeyImageWriter::writePng(const QVariant &image, const QString &fileName)
{
    const QImage picture = image.value<QImage>();
    if (picture.isNull() || fileName.isEmpty())
        return false;
    // QSaveFile writes to a temporary file that takes the place of fileName only in commit(), so
    // each early return leaves an earlier file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Before any byte is written: the key must never sit in a file others can read.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    QImageWriter writer(&file, QByteArrayLiteral("png"));
    if (!writer.write(picture)) {
        file.cancelWriting();
        return false;
    }
    // The rename happens here; its failure is the caller's false.
    return file.commit();
}

void RecoveryKeyImageWriter::registerQmlType()
{
    qmlRegisterSingletonType<RecoveryKeyImageWriter>("com.tovra.widgets", 1, 0,
        "RecoveryKeyImageWriter",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new RecoveryKeyImageWriter; });
}
