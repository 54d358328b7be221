#pragma once
// Pictures as cameras store them: the pixels sideways and an EXIF orientation that says how to
// turn them for showing. Header only, for the UI and the end-to-end tests alike.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace tovratest {

// Its left half red (220, 20, 20) and its right half blue (20, 20, 220).
inline QImage redLeftBlueRight(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, x < width / 2 ? qRgb(220, 20, 20) : qRgb(20, 20, 220));
    }
    return picture;
}

// The picture as JPEG with an APP1 "Exif" segment whose one entry is the orientation (1 to 8;
// 6: shown turned a quarter clockwise, so the stored left edge is shown at the top).
inline QByteArray jpegWithOrientation(const QImage &stored, int orientation)
{
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        stored.save(&buffer, "JPEG", 95);
    }
    // A big-endian TIFF header and one directory holding the orientation as a SHORT.
    QByteArray payload = QByteArray("Exif\0\0", 6)
        + QByteArray::fromHex("4d4d002a00000008" // "MM", 42, the directory at 8
                              "0001" // one entry
                              "0112000300000001"); // orientation, SHORT, one value
    payload.append(char(0)).append(char(orientation)).append(QByteArray(2, '\0'));
    payload.append(QByteArray(4, '\0')); // no further directory
    QByteArray segment = QByteArray::fromHex("ffe1");
    const int length = payload.size() + 2;
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2); // right after the start of image
}

} // namespace tovratest
