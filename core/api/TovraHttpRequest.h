#pragma once

#include <QByteArray>
#include <QHttpMultiPart>
#include <QString>
#include <QUrl>

// The form-data body a request context builds. Belongs to its context until sent, then to the
// network reply (freed with it). Built and sent on the thread of the worker that runs its context.
class TovraHttpRequest : public QHttpMultiPart
{
    Q_OBJECT
public:
    explicit TovraHttpRequest(QObject *parent = nullptr);

    QUrl requestUrl;
    bool isPost = true; // false: sent as a GET, the body is ignored
};

// Appends a text part: Content-Type "text/plain", Content-Disposition form-data with the name,
// the value in local 8-bit encoding as body.
void tovraAddTextFormPart(QHttpMultiPart *multipart, const QString &name, const QString &value);
// Appends a binary part announcing the file name "null", whatever the bytes are.
void tovraAddBlobFormPart(QHttpMultiPart *multipart, const QString &name, const QByteArray &bytes);
