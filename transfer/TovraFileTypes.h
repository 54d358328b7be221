#pragma once

#include <QString>

// What the screens show for a file of a MIME type: a short label, a description and a colour.
struct TovraFileType
{
    QString extension;
    QString description;
    QString colour; // "#" and six hex digits
};

// The row of the MIME type (exact, case-sensitive), or the default row. The table is built once,
// on first use, and read-only afterwards: any thread may call.
const TovraFileType &fileTypeForMimeType(const QString &mimeType);
