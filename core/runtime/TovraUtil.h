#pragma once

#include <QString>

class QImage;
class QIODevice;

// Stateless helpers shared across the program; safe to call from any thread.
class TovraUtil
{
public:
    TovraUtil() = delete;

    // Text checks and reshaping for names, addresses and message text.
    // A file name without the direction controls (U+202A-U+202E, U+2066-U+2069), on the sending
    // side and for received names alike.
    static QString filterIllegalCharacters(const QString &text);
    static bool isValidEmail(const QString &text);
    static QString normalizePhoneNumber(const QString &text);
    static bool isValidPhoneNumber(const QString &text);
    static bool isValidUserName(const QString &text);
    static bool isValidPassword(const QString &text);
    static bool looksLikeWebAddress(const QString &text);
    static QString escapeHtml(const QString &text);
    static QString formatFileSize(qint64 bytes);

    // Returns whether the image was written.
    static bool saveImageAsJpeg(const QImage &image, QIODevice *device);

    // The five entities escapeHtml writes back to their characters ("&amp;" last, so "&amp;lt;"
    // gives "&lt;"); nothing else is decoded.
    static QString decodeHtmlEntities(const QString &text);
};
