/*
 * Turns a typed term into an encrypted JSON post to the directory service, and the sealed reply
 * into a list of search entries. makeRequest checks the address, has the search API object seal
 * the term and fills in the URL and body. processResponse later gives the reply to the same object
 * and takes its status over as apiStatus and error text. That object owns the entries and replaces
 * them on each parse, so receivers get copies.
 */
#include "core/api/TovraDirectorySearchContext.h"

#include "core/api/DirSearchEntry.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraSession.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraEndpoints.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

// ---- Request and reply --------------------------------------------------------------------------

TovraDirectorySearchApi::~TovraDirectorySearchApi()
{
    releaseEntries();
}

void TovraDirectorySearchApi::releaseEntries()
{
    // Receivers work on copies, and an entry has no connections, timers or posted events, so it
    // may go at once on whichever thread releases the context (the worker's may have ended).
    qDeleteAll(entries);
    entries.clear();
}

QString TovraDirectorySearchApi::buildSearchRequest(const QString &term)
{
    QByteArray document = QJsonDocument(
        QJsonObject { { QStringLiteral("term"),
            term } }).toJson(QJsonDocument::Indented);
    const QString sealed = encryptSessionBytes(QString::fromUtf8(document));
    document.fill('\0'); // the term is what the user typed: not left in freed memory
    return sealed;
}

bool TovraDirectorySearchApi::parseSearchResponse(const QByteArray &reply)
{
    // Status and entries of an earlier reply go first, so a failure below leaves an empty list and
    // not stale results.
    cryptoStatus = 0;
    releaseEntries();
    if (reply.isEmpty()) {
        cryptoStatus = 2;
        return false;
    }
    const QString text = decryptSessionBytes(reply);
    if (text.isEmpty())
        return false;
    QString myNetwork;
    {
        // The hold ends with this block, before the entries are built. With no session myNetwork
        // stays empty, and the networks list of an item is then not compared.
        const TovraSessionHold hold; // read off the GUI thread; the session may be closing
        if (hold)
            myNetwork = hold.session()->networkId();
    }
    const QJsonArray found = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue &value : found) {
        const QJsonObject item = value.toObject();
        const QString uname = item.value(QStringLiteral("uname")).toString();
        bool inNetwork = false;
        // The reply's own in_network flag wins whenever it is present, and anything but a boolean
        // reads as false. Without it, one match in networks is enough: own network "b" against
        // ["a", "b"] gives true.
        if (item.contains(QStringLiteral("in_network"))) {
            inNetwork = item.value(QStringLiteral("in_network")).toBool(false);
        } else if (item.contains(QStringLiteral("networks")) && !myNetwork.isEmpty()) {
            const QJsonArray networks = item.value(QStringLiteral("networks")).toArray();
            for (const QJsonValue &network : networks)
                inNetwork = inNetwork || network.toString() == myNetwork;
        }
        int aliasStatus = 0;
        const QString alias = TovraCore::TovraUser::getSecureAlias(uname, &aliasStatus);
        // The list size is read before the append, so it numbers the entries in reply order: 0 for
        // the first, 1 for the second.
        entries.append(new TovraCore::DirSearchEntry(TovraCore::DirSearchEntry::kServerResult,
            entries.size(), item.value(QStringLiteral("username")).toString(), uname,
            item.value(QStringLiteral("full_name")).toString(), inNetwork,
            TovraCore::TovraUser::findInList(alias)));
    }
    return true;
}

QList<TovraCore::DirSearchEntry *> TovraDirectorySearchApi::copyEntries() const
{
    QList<TovraCore::DirSearchEntry *> copies;
    for (const TovraCore::DirSearchEntry *entry : entries)
        copies.append(new TovraCore::DirSearchEntry(*entry));
    return copies;
}

// ---- Context ------------------------------------------------------------------------------------

TovraDirectorySearchContext::TovraDirectorySearchContext(const QString &searchTerm, int requestId)
    : TovraRequestContext(RequestDirectorySearch, requestId, RequestNone)
    , searchTerm(searchTerm)
{ }

bool TovraDirectorySearchContext::makeRequest()
{
    // This request travels as a JSON body, so no httpRequest is set. The JSON fields are filled in
    // only at the end, after the address and the sealing have both succeeded.
    httpRequest = nullptr;
    // Without a configured directory the table holds a bare path, which names no server.
    const QUrl url(directorySearchUrl());
    if (url.isRelative() || url.host().isEmpty()) {
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Error, no directory address.");
        return false;
    }
    const QString sealed = searchApi.buildSearchRequest(searchTerm);
    if (sealed.isEmpty()) {
        qCDebug(lcApi).noquote() << typeName()
                + QStringLiteral(": Error, failed to create Directory Search request string!");
        return false;
    }
    const QJsonObject body { { QStringLiteral("id"), sessionAppId() },
        { QStringLiteral("encrypted"), sealed } };
    jsonUrl = url;
    jsonBody = QJsonDocument(body).toJson(QJsonDocument::Compact);
    hasJsonBody = true;
    return true;
}

bool TovraDirectorySearchContext::processResponse()
{
    // A failed parse is logged but does not stop the method: the status is passed on below and the
    // context still finishes, so the receiver hears of the failure through the usual completion.
    if (!searchApi.parseSearchResponse(replyBody))
        qCDebug(lcApi).noquote() << QStringLiteral("DirSearch failed: ")
                + QString::number(searchApi.cryptoStatus);
    apiStatus = searchApi.cryptoApiStatus();
    if (apiStatus != 0)
        errorText = TovraAPICodeStrings::codeText(apiStatus);
    finish();
    return true;
}

void TovraDirectorySearchContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}
