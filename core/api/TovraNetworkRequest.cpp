/*
 * Prepares a reusable request: the user agent is set in either case, the authorization header only
 * when withHeaders is true.
 */
#include "core/api/TovraNetworkRequest.h"

#include "core/api/TovraServerKeys.h"
#include "core/runtime/TovraRuntimeGlobals.h"

using namespace TovraServerKeys;

TovraNetworkRequest::TovraNetworkRequest(bool withHeaders)
{
    setRawHeader(QByteArray(kUserAgentHeader.data(), kUserAgentHeader.size()),
        QByteArray(kUserAgentValue.data(), kUserAgentValue.size()));
    if (withHeaders) {
        // Called from a constructor, so an override in a derived class does not run here.
        buildHeaders();
        // The map is copied into the raw headers once; a later buildHeaders call changes the map,
        // not these headers.
        for (auto it = headerMap.cbegin(); it != headerMap.cend(); ++it)
            setRawHeader(it.key().toLocal8Bit(), it.value().toLocal8Bit());
    }
    setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
}

TovraNetworkRequest::~TovraNetworkRequest() = default;

void TovraNetworkRequest::buildHeaders()
{
    headerMap.clear();
    headerMap.insert(kAuthorizationHeader,
        QStringLiteral("Basic ") + QString::fromLatin1(serverCredential.toBase64()));
}
