/*
 * Builds form-data bodies: each helper wraps one name and its content in a QHttpPart and appends
 * it to the multipart it is given, doing nothing when that multipart is null.
 */
#include "core/api/TovraHttpRequest.h"

#include <QHttpPart>

TovraHttpRequest::TovraHttpRequest(QObject *parent)
    : QHttpMultiPart(QHttpMultiPart::FormDataType, parent)
{ }

namespace {

QByteArray dispositionFor(const QString &name)
{
    // For the name photo this gives form-data; name="photo". Text and blob parts both go through
    // here, so their names are quoted and encoded the same way.
    return QByteArrayLiteral("form-data; name=\"") + name.toLocal8Bit() + '"';
}

} // namespace

void tovraAddTextFormPart(QHttpMultiPart *multipart, const QString &name, const QString &value)
{
    if (!multipart)
        return;
    // Raw headers keep the order in which they are set: type first, then disposition.
    QHttpPart part;
    part.setRawHeader("Content-Type", "text/plain");
    part.setRawHeader("Content-Disposition", dispositionFor(name));
    part.setBody(value.toLocal8Bit());
    multipart->append(part);
}

void tovraAddBlobFormPart(QHttpMultiPart *multipart, const QString &name, const QByteArray &bytes)
{
    if (!multipart)
        return;
    QHttpPart part;
    part.setRawHeader("Content-Disposition", dispositionFor(name) + "; filename=\"null\"");
    part.setRawHeader("Content-Type", "application/octet-stream");
    part.setRawHeader("Content-Transfer-Encoding", "binary");
    part.setBody(bytes);
    multipart->append(part);
}
