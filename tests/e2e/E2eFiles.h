#pragma once
// Files between programs in the end-to-end tests: the files a sender picks, the upload dialog,
// the received file's row, the lightbox and saved copies compared by their SHA-256.

#include "E2eDriver.h"

#include <QByteArray>
#include <QJsonObject>
#include <QRgb>
#include <QString>

namespace e2e {

inline const QString kUploadDialog = QStringLiteral("fileShareDialog");
inline const QString kPrepared = QStringLiteral("@filePrepareModel");
inline const QString kLightbox = QStringLiteral("lightBox");

// The SHA-256 of the file's bytes in hex; empty when it cannot be read.
QByteArray sha256Of(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);
// A one-page PDF with nothing on its page.
QByteArray smallPdf();
// A photo as a camera stores it: 160 x 100 pixels, red left of blue, with the EXIF orientation
// that turns it a quarter clockwise. Shown right, it is 100 x 160 with red above blue; shown as
// stored it is wide; turned the wrong way, blue is above red.
QByteArray sidewaysPhoto();
// Alike within what scaling and JPEG do to a colour.
bool nearColour(QRgb seen, QRgb wanted);

// The row of a message in the open conversation's list, and a part of it by its object name.
QString messageRow(const QString &msgId, const QString &part = QString());

// The upload dialog shows the file of that name, row `row` of the prepared files, with that row's
// preview loaded; its Upload is pressed.
bool uploadShownFile(Client &sender, const QString &name, int row, int timeoutMs, QString *error);
// The received file message of that name in the open conversation, once listed: msgId, msgType,
// msgInbox, fileName, basicType, hrMime, hrFileSize, cloudFileName, filekey, previewImgWidth,
// previewImgHeight.
QJsonObject receivedFile(Client &receiver, const QString &name, int timeoutMs, QString *error);
// A click on the message's cover ("Click to unlock") when it is covered; true once uncovered.
bool uncover(Client &receiver, const QString &msgId, int timeoutMs, QString *error);
// A press on the picture of that message opens it in the lightbox, loaded.
bool openInLightbox(Client &receiver, const QString &msgId, int timeoutMs, QString *error);
// The lightbox shows sidewaysPhoto() the right way up: taller than wide, red above blue, read
// from a grab of the window saved as grabFile.
bool lightboxShowsUpright(Client &receiver, const QString &grabFile, QString *error);
// Runs the event loop until the file at path holds the bytes of that SHA-256 (a copy is written
// while its download runs).
bool waitForSha256(const QString &path, const QByteArray &wanted, int timeoutMs, QString *error);
// "Save as" of the file message's card, the save dialog answered with path.
bool saveFromCard(
    Client &receiver, const QString &msgId, const QString &path, int timeoutMs, QString *error);

} // namespace e2e
