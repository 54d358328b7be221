/*
 * Maps a MIME type to the label, description and colour shown for a file. A lookup goes through
 * one constant hash table that is filled on the first call and never changed again, so the
 * references handed out stay valid for the rest of the run. A type without a row gets the default
 * row.
 */
#include "transfer/TovraFileTypes.h"

#include <QHash>

namespace {

const QHash<QString, TovraFileType> &table()
{
    // A function-local static is built exactly once, even with readers on several threads.
    static const QHash<QString, TovraFileType> rows = [] {
        QHash<QString, TovraFileType> t;
        // The texts are read as Latin-1, so a new row must keep to that character set. insert()
        // replaces an earlier row with the same MIME type, so of two equal keys the later one
        // wins.
        const auto add = [&t](const char *mime, const char *ext, const char *desc, const char *c) {
            t.insert(
                QLatin1String(mime), { QLatin1String(ext), QLatin1String(desc), QLatin1String(c) });
        };
        // This row must stay: the lookup falls back to it without checking that it was found. Its
        // key has no slash, so it does not collide with a real MIME type.
        add("__default__", "file", "generic file", "#999999");
        add("text/csv", "csv", "spreadsheet", "#73AB27");
        add("application/msword", "doc", "Microsoft Word Document", "#40A3DE");
        add("text/html", "html", "Hypertext Markup Language", "#BE595B");
        add("application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx",
            "Microsoft Word XML", "#1588CD");
        add("application/zip", "zip", "Compressed Archive File", "#F5C323");
        add("application/x-iwork-keynote-sffkey", "key", "Apple iWork Keynote Presentation",
            "#20C6E8");
        add("application/pdf", "pdf", "Portable Document Format", "#E4261C");
        add("application/vnd.ms-powerpoint", "ppt", "Microsoft PowerPoint", "#FF642D");
        add("application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx",
            "Microsoft Office Open XML", "#D44A19");
        add("application/x-mspublisher", "pub", "Microsoft Publisher application", "#24C2C3");
        add("text/plain", "txt", "Text Document", "#809ED1");
        add("application/vnd.ms-excel", "xls", "Microsoft Excel Spreadsheet", "#9DD430");
        add("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx",
            "Microsoft Excel open XML", "#81A61E");
        add("application/postscript", "ai", "Adobe Illustrator", "#FC8826");
        add("image/vnd.adobe.photoshop", "psd", "Photoshop Document", "#5285F1");
        add("image/bmp", "bmp", "Windows bitmap", "#C1C858");
        add("image/raw", "raw", "RAW Image File", "#AD1F32");
        add("image/tiff", "tiff", "Tagged image file format", "#F38061");
        add("audio/mpeg3", "mp3", "Compressed audio file", "#7CB1B5");
        add("audio/wav", "wav", "Windows audio file", "#40C49E");
        add("video/avi", "avi", "Audio Video Interleave", "#4484CE");
        add("video/quicktime", "mov", "Apple QuickTime Movie", "#276B88");
        add("video/mp4", "mp4", "MPEG-4 Video File", "#4AA2A9");
        add("video/x-ms-wmv", "wmv", "Windows Media Video", "#C173E1");
        add("image/png", "png", "Portable Network Graphic", "#C79DFD");
        add("image/gif", "gif", "Compuserve graphics interchange", "#7458CF");
        add("image/jpeg", "jpg", "JPEG compliant image", "#7187BA");
        return t;
    }();
    return rows;
}

} // namespace

const TovraFileType &fileTypeForMimeType(const QString &mimeType)
{
    const QHash<QString, TovraFileType> &rows = table();
    const auto it = rows.constFind(mimeType);
    // The match is on the whole string: "text/csv" gives the csv row, while "TEXT/CSV" or
    // "text/csv; charset=utf-8" gives the generic file row.
    return it != rows.constEnd() ? it.value() : rows.find(QStringLiteral("__default__")).value();
}
