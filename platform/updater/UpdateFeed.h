#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVector>

// The update feed's pieces that need no network: its signature, its items and version order.
// The format is described in TovraUpdater.h.
namespace UpdateFeed {

constexpr int kMaxFeedBytes = 256 * 1024;
constexpr int kMaxSignatureBytes = 1024;
constexpr int kPublicKeyBytes = 32;

struct Item
{
    QVector<quint32> version;
    QString versionText; // as the feed gives it
    QString displayVersion; // the version text when the feed gives none
    QUrl downloadPage; // https
};

// "4.39.5 001" -> 4, 39, 5, 1. False for anything else (signs, letters, empty parts, overflow).
bool parseVersion(const QString &text, QVector<quint32> *numbers);
// <0, 0, >0; a missing number counts as 0, so "4.39" equals "4.39.0".
int compareVersions(const QVector<quint32> &a, const QVector<quint32> &b);

// The raw Ed25519 public key from its base64 text; false unless it is exactly 32 bytes.
bool decodePublicKey(const QByteArray &base64, QByteArray *raw);
// True only when the base64 signature text is a valid Ed25519 signature of data under the raw key.
bool verifySignature(
    const QByteArray &data, const QByteArray &signatureText, const QByteArray &rawPublicKey);

// The items of a feed; false with a reason (for the log) when it is not one we accept.
bool parse(const QByteArray &feed, QVector<Item> *items, QString *error);
// The item with the highest version, or null when there is none.
const Item *newest(const QVector<Item> &items);

} // namespace UpdateFeed
