/*
 * Loads a PNG from the resource tree and replaces its RGB while keeping its alpha, so a glyph's
 * shape lives in the alpha channel alone. The id picks both file and colour. An empty name or an
 * unreadable file gives a null image, and an image without alpha goes back early, untinted.
 */
#include "ui/StandardIconImageProvider.h"

#include "ui/TovraUiLog.h"

#include <QColor>
#include <QDebug>
#include <QFile>

StandardIconImageProvider::StandardIconImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{ }

QImage StandardIconImageProvider::requestImage(
    const QString &id, QSize *size, const QSize &requestedSize)
{
    const QStringList parts = id.split(QLatin1Char(':'));
    const QString name = parts.value(0);
    if (name.isEmpty())
        return QImage();
    // An id without a colour part tints black, like an unparsable colour.
    const QColor color(parts.value(1));

    QString path = QStringLiteral(":/images/") + name + QStringLiteral(".png");
    if (parts.size() > 2) {
        bool isNumber = false;
        const int ratio = parts.at(2).toInt(&isNumber, 10);
        if (isNumber && ratio > 1) {
            const QString highRes = QStringLiteral(":/images/%1@%2x.png").arg(name).arg(ratio);
            if (QFile::exists(highRes))
                path = highRes;
            else
                qCDebug(lcUi) << "Cannot find high res image for" << name;
        }
    }

    QImage image(path);
    if (image.isNull())
        return QImage();
    if (!image.hasAlphaChannel()) {
        qCDebug(lcUi) << "NOT TRANSPARENT IMAGE:" << name;
        if (size)
            *size = image.size();
        return image;
    }

    // Unpremultiplied 32-bit pixels let the loop swap RGB without scaling it by alpha, and they
    // make the QRgb cast below fit.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (size)
        *size = image.size();
    const QRgb rgb = (color.isValid() ? color : QColor(Qt::black)).rgb();
    const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(r, g, b, qAlpha(line[x]));
    }
    if (requestedSize.isValid())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}
