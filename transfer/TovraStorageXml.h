#pragma once

#include <QByteArray>
#include <QStringList>

// Reads the XML bodies of the storage service (bucket and object listings).
namespace TovraStorageXml {

// A listing page is a few hundred kilobytes; a body past this is refused, not parsed, and a
// listing reply is cut off once it passes it.
constexpr qint64 kMaxListingBytes = 8 * 1024 * 1024;
// Listings nest a few elements deep; deeper nesting is refused where it starts.
constexpr int kMaxListingDepth = 32;

// The text of every element whose local name is one of names, in document order, at any depth
// (an element nested in a matching one is listed after it). *wellFormed (may be null) is false
// when the body is not well-formed XML, is larger than kMaxListingBytes (nothing is read) or
// nests deeper than kMaxListingDepth; what was read up to the fault is still returned.
QStringList elementTexts(const QByteArray &xml, const QStringList &names, bool *wellFormed);

} // namespace TovraStorageXml
