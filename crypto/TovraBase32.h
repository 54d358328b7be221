#pragma once
// Base32 text for key bytes that people read back or cameras scan: alphabet
// "0123456789ABCDEFGHJKMNPQRSTVWXYZ", no padding. Decoding is lenient by design:
// characters outside the alphabet count as '0' and never make it fail.

#include <QByteArray>

QByteArray base32Encode(const QByteArray &bytes);
QByteArray base32Decode(const QByteArray &text);
