#pragma once
// The core-library calls of the single sign-on road.

#include <QByteArray>

// The server API code of a bare status reply (at most 2 bytes); 9 for a reply that names none.
int oidcShortReplyStatus(const QByteArray &reply);
// A fresh 32-byte random key from the core library.
QByteArray oidcRandomKey();
