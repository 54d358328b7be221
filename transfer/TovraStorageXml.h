#pragma once

#include <QByteArray>
#include <QStringList>

// Reads the XML bodies of the storage service (bucket and object listings).
namespace TovraStorageXml {

// The text of every element whose local name is one of names, in document order, at any depth
// (an element nested in a matching one is listed after it). *wellFormed (may be null) is false
// when the body is not well-formed XML; what was read up to the fault is still returned.
QStringList elementTexts(const QByteArray &xml, const QStringList &names, bool *wellFormed);

} // namespace TovraStorageXml
