/*
 * Makes the files a test sends and checks, and drives two programs through sending, showing and
 * saving them. The msgId in the row receivedFile() returns is what uncover(), openInLightbox() and
 * saveFromCard() take; they reach the message's parts through messageRow(). The driving functions
 * chain their steps so that a failed one ends the function before the next is tried. No state is
 * kept between calls: results travel in return values and *error.
 */
#include "E2eFiles.h"

#include "support/ExifPicture.h"

#include <QColor>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QList>
#include <QTest>

namespace e2e {

// toHex() writes lower-case digits and waitForSha256() compares byte for byte, so a wanted sum
// must be lower case too.
QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Opening for writing empties an existing file. write() gives -1 on failure, which no size
    // equals; empty bytes give 0 == 0, so an empty file counts as written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray smallPdf()
{
    QByteArray pdf("%PDF-1.4\n");
    QList<int> offsets;
    const QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
    };
    for (int i = 0; i < objects.size(); ++i) {
        // The cross-reference table needs byte offsets, so each is taken just before its object is
        // appended. Object 1 starts at 9, after the header line; it takes 49 bytes, so object 2
        // starts at 58.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const int xref = pdf.size();
    // Entry 0 is the reserved free one, so three objects give "0 4". Entries are 20 bytes long by
    // the format, which is why the space before each line break must stay.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
        + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray sidewaysPhoto()
{
    return tovratest::jpegWithOrientation(tovratest::redLeftBlueRight(160, 100), 6);
}

bool nearColour(QRgb seen, QRgb wanted)
{
    // The limit is exclusive and holds for each channel alone: (190, 50, 40) passes for (220, 20,
    // 20), while the photo's red and blue lie 200 apart in two channels.
    return qAbs(qRed(seen) - qRed(wanted)) < 60 && qAbs(qGreen(seen) - qGreen(wanted)) < 60
        && qAbs(qBlue(seen) - qBlue(wanted)) < 60;
}

QString messageRow(const QString &msgId, const QString &part)
{
    const QString row = QStringLiteral("messages/*[@msgId=%1]").arg(msgId);
    return part.isEmpty() ? row : row + QLatin1Char('/') + part;
}

bool uploadShownFile(Client &sender, const QString &name, int row, int timeoutMs, QString *error)
{
    const QString preview = kUploadDialog + QStringLiteral("/previewImg");
    const QString wanted = sender
                               .call(kPrepared, QStringLiteral("get"),
                                   { QString::number(row), QStringLiteral("image") }, error)
                               .toString();
    // An empty string can also mean a row without an image, so *error is what tells a failed call
    // from that case.
    if (!error->isEmpty())
        return false;
    if (wanted.isEmpty()) {
        *error = QStringLiteral("row %1 of the prepared files has no preview").arg(row);
        return false;
    }
    if (!(sender.waitFor(
              kUploadDialog, QStringLiteral("visible"), QStringLiteral("true"), timeoutMs, error)
            && sender.waitFor(kUploadDialog + QStringLiteral("/fileName"), QStringLiteral("text"),
                name, timeoutMs, error)
            && sender.waitFor(preview, QStringLiteral("status"), QStringLiteral("1"), timeoutMs,
                error))) // Image.Ready
        return false;
    const QString shown = sender.read(preview, QStringLiteral("source"), error);
    // The slash makes the whole last part of the source match: with 1.png wanted, a source ending
    // in /11.png is refused.
    if (!shown.endsWith(QLatin1Char('/') + wanted)) {
        *error = QStringLiteral("the dialog shows %1 for %2, not the preview %3")
                     .arg(shown, name, wanted);
        return false;
    }
    return sender.click(kUploadDialog + QStringLiteral("/uploadBtn"), error);
}

QJsonObject receivedFile(Client &receiver, const QString &name, int timeoutMs, QString *error)
{
    return receiver.waitForRow(
        kMessages,
        { QStringLiteral("msgId"), QStringLiteral("msgType"), QStringLiteral("msgInbox"),
            QStringLiteral("fileName"), QStringLiteral("basicType"), QStringLiteral("hrMime"),
            QStringLiteral("hrFileSize"), QStringLiteral("cloudFileName"),
            QStringLiteral("filekey"), QStringLiteral("previewImgWidth"),
            QStringLiteral("previewImgHeight") },
        [&](const QJsonObject &row) {
            // A missing field reads as 0, false or an empty string, so an incomplete row does not
            // match. The inbox flag keeps out a message of the same name that this program sent
            // itself.
            return row.value(QStringLiteral("msgType")).toInt() == 3
                && row.value(QStringLiteral("msgInbox")).toBool()
                && row.value(QStringLiteral("fileName")).toString() == name;
        },
        timeoutMs, error);
}

bool uncover(Client &receiver, const QString &msgId, int timeoutMs, QString *error)
{
    const QString cover = messageRow(msgId, QStringLiteral("bubbleLock"));
    const QJsonObject found = receiver.find(cover, error);
    if (!error->isEmpty())
        return false;
    // An uncovered message gets no click, so calling this twice does no harm.
    if (!found.value(QStringLiteral("visible")).toBool())
        return true;
    return receiver.click(cover + QStringLiteral("/unlockMouseArea"), error)
        && receiver.waitFor(
            cover, QStringLiteral("visible"), QStringLiteral("false"), timeoutMs, error);
}

bool openInLightbox(Client &receiver, const QString &msgId, int timeoutMs, QString *error)
{
    const QString picture = messageRow(msgId, QStringLiteral("previewImage"));
    // The picture must be loaded before the press. Afterwards the lightbox being visible is not
    // enough: its image must be ready and its circle gone. Each wait has the full timeoutMs, so
    // the whole may take four times that.
    return receiver.waitFor(
               picture, QStringLiteral("loaded"), QStringLiteral("true"), timeoutMs, error)
        && receiver.mouse(QStringLiteral("press"), picture, 20, 20, error)
        && receiver.mouse(QStringLiteral("release"), picture, 20, 20, error)
        && receiver.waitFor(
            kLightbox, QStringLiteral("visible"), QStringLiteral("true"), timeoutMs, error)
        && receiver.waitFor(kLightbox + QStringLiteral("/previewImage"), QStringLiteral("status"),
            QStringLiteral("1"), timeoutMs, error)
        && receiver.waitFor(kLightbox + QStringLiteral("/rotatingCircle"),
            QStringLiteral("visible"), QStringLiteral("false"), timeoutMs, error);
}

bool lightboxShowsUpright(Client &receiver, const QString &grabFile, QString *error)
{
    const QJsonObject box = receiver.find(kLightbox + QStringLiteral("/innerRect"), error);
    if (box.isEmpty())
        return false;
    const double x = box.value(QStringLiteral("x")).toDouble();
    const double y = box.value(QStringLiteral("y")).toDouble();
    const double w = box.value(QStringLiteral("width")).toDouble();
    const double h = box.value(QStringLiteral("height")).toDouble();
    // The shape shows that the picture was turned, but not which way; the colours below settle
    // that.
    if (!(h > w)) {
        *error = QStringLiteral("the lightbox shows it %1 x %2").arg(w).arg(h);
        return false;
    }
    if (!receiver.grab(grabFile, error))
        return false;
    const QImage window(grabFile);
    // The grab is in device pixels; the boxes are in the window's units.
    const double scale = window.width()
        / receiver.read(QStringLiteral("window"), QStringLiteral("width"), error).toDouble();
    if (!error->isEmpty())
        return false;
    // The samples lie in the middle of the upper and lower halves, away from the seam between the
    // colours. A box at (100, 50) of 200 x 320 with scale 1.5 is read at (300, 195) and (300,
    // 435).
    const QRgb top = window.pixel(int((x + w / 2) * scale), int((y + h / 4) * scale));
    const QRgb bottom = window.pixel(int((x + w / 2) * scale), int((y + 3 * h / 4) * scale));
    if (!nearColour(top, qRgb(220, 20, 20)) || !nearColour(bottom, qRgb(20, 20, 220))) {
        *error
            = QStringLiteral("above %1, below %2").arg(QColor(top).name(), QColor(bottom).name());
        return false;
    }
    return true;
}

bool waitForSha256(const QString &path, const QByteArray &wanted, int timeoutMs, QString *error)
{
    QByteArray seen;
    // Every try hashes the file from its start, so a half-written copy merely fails to match and
    // is tried again. The last sum stays in seen for the error text. wanted must not be empty, as
    // an unreadable file gives an empty sum as well.
    if (QTest::qWaitFor(
            [&] {
                seen = sha256Of(path);
                return seen == wanted;
            },
            timeoutMs))
        return true;
    *error = QStringLiteral("%1 holds %2, not the SHA-256 %3")
                 .arg(path, seen.isEmpty() ? QStringLiteral("nothing") : QString::fromLatin1(seen),
                     QString::fromLatin1(wanted));
    return false;
}

bool saveFromCard(
    Client &receiver, const QString &msgId, const QString &path, int timeoutMs, QString *error)
{
    // A platform menu entry: its "triggered" opens the modal save dialog, answered after.
    const QString entry = messageRow(msgId) + QStringLiteral("/*[text=Save as]");
    // True means that the dialog was answered, not that the copy is complete; waitForSha256() is
    // there to wait for its contents.
    return receiver.waitFor(
               entry, QStringLiteral("visible"), QStringLiteral("true"), timeoutMs, error)
        && receiver.later({ QStringLiteral("signal"), entry, QStringLiteral("triggered") }, error)
        && receiver.answerFileDialog({ path }, error);
}

} // namespace e2e
