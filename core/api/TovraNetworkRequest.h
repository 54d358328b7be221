#pragma once

#include <QMap>
#include <QNetworkRequest>
#include <QString>

// A request object carrying the fixed REST headers. Each worker thread owns its own and reuses it
// for every request; only the URL and the originating object change. Never log headerMap: it holds
// the server credential.
class TovraNetworkRequest : public QNetworkRequest
{
public:
    explicit TovraNetworkRequest(bool withHeaders);
    virtual ~TovraNetworkRequest();

    // Fills headerMap: "Authorization" = "Basic " + Base64(serverCredential).
    virtual void buildHeaders();

    QMap<QString, QString> headerMap;
};
