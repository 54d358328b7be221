#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// The module matrix of a QR code symbol, for the screens that draw codes (the QR canvas script
// reaches it as the singleton QrEncoder of module com.tovra.qr 1.0). Byte mode, the smallest
// version that holds the text, the mask with the lowest penalty. Lives on the GUI thread.
class QrEncoder : public QObject
{
    Q_OBJECT
public:
    struct Matrix
    {
        int version = 0; // 0: nothing to draw (text too long, or an unknown level)
        int size = 0; // modules per side: 17 + 4 × version
        QByteArray modules; // size × size bytes, row by row; 1 is a dark module
    };

    explicit QrEncoder(QObject *parent = nullptr);

    // level: "L", "M", "Q" or "H" in any case; empty means "L". The text goes in as UTF-8 bytes.
    static Matrix encode(const QString &text, const QString &level);

    // The same for QML: { version, size, modules } with modules a string of '0' and '1', row by
    // row; version 0 (and no modules) when there is nothing to draw.
    Q_INVOKABLE QVariantMap matrix(const QString &text, const QString &level) const;

    // Registers the singleton, and QZXing's decoder and video filter also under "QZXing 2.3", the
    // version the scanner screens import (the library registers only its own version).
    static void registerQmlTypes();
};
