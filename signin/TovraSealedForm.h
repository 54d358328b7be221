#pragma once

#include "core/api/TovraHttpRequest.h"

// The form a sealed sign-in request posts: the sealed JSON and the id of the key that opens it.
inline TovraHttpRequest *tovraSealedForm(
    const QUrl &url, const QString &sealedJson, const QString &sealedJsonId)
{
    auto *body = new TovraHttpRequest;
    body->requestUrl = url;
    tovraAddTextFormPart(body, QStringLiteral("json_secure"), sealedJson);
    tovraAddTextFormPart(body, QStringLiteral("json_id"), sealedJsonId);
    return body;
}
