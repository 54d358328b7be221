/*
 * Turns a finished network reply into a result that outlives it: either one fetched body saved as
 * a local file, or a listing whose names are parsed on demand. Each constructor hooks the reply's
 * finished signal; the slot then copies the body or the error text, schedules the reply for
 * deletion, and emits finished or cloudError last, so a receiver finds the fields already set.
 */
#include "transfer/QCloudResponse.h"

#include "transfer/QCloudItem.h"
#include "transfer/TovraStorageError.h"
#include "transfer/TovraStorageXml.h"

#include <QNetworkReply>

QCloudFileResponse::QCloudFileResponse(
    QNetworkReply *reply, const QString &name, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_reply(reply)
    , m_name(name)
    , m_folder(folder)
{
    connect(reply, &QNetworkReply::finished, this, &QCloudFileResponse::replyFinished);
}

void QCloudFileResponse::replyFinished()
{
    if (!m_reply)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        m_error = int(m_reply->error());
        m_data = m_reply->readAll();
        m_name = storageErrorText(m_reply);
        m_reply->deleteLater();
        emit cloudError();
        return;
    }
    m_data = m_reply->readAll();
    // The target is chosen here and not at construction, so setName and setFolder still count
    // until the reply ends.
    m_file = new QCloudFile(m_data, m_name, m_folder, this);
    m_error = 0;
    m_reply->deleteLater();
    emit finished();
}

QCloudListResponse::QCloudListResponse(QNetworkReply *reply, QObject *parent)
    : QObject(parent)
    , m_reply(reply)
{
    connect(reply, &QNetworkReply::finished, this, &QCloudListResponse::requestFinished);
}

void QCloudListResponse::requestFinished()
{
    if (!m_reply)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        m_error = int(m_reply->error());
        m_errorText = storageErrorText(m_reply) + QLatin1Char(' ')
            + QString::fromUtf8(m_reply->readAll()) + QLatin1Char(' ');
        m_reply->deleteLater();
        emit cloudError();
        return;
    }
    m_data = m_reply->readAll();
    m_reply->deleteLater();
    emit finished();
}

// Parses the stored body afresh on each call; m_data is filled only on success, so before finished
// or after an error the parser gets an empty body.
QStringList QCloudListResponse::names()
{
    const QStringList parsed = TovraStorageXml::elementTexts(
        m_data, { QStringLiteral("Name"), QStringLiteral("Key") }, nullptr);
    if (parsed != m_names)
        m_names = parsed;
    return m_names;
}
