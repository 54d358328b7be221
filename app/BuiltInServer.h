#pragma once
// The message server a build is made for (the build options TOVRA_SERVER_URL and
// TOVRA_SERVER_PIN): its API base, and its certificate as the only trusted one when pinned.

#include <QSslCertificate>
#include <QString>

// The API base the runtime starts on until a bootstrap document names another.
QString builtInServerUrl();
// The pinned certificate; null when the build pins none. *unusable is set when the build names a
// pin that is no usable certificate (the program must not start on the system's trust then).
QSslCertificate builtInServerPin(bool *unusable);
// Before the runtime starts: the pin becomes the only authority of the default TLS set-up, which
// the environment keeps as the one a device reset returns to.
void trustOnlyBuiltInPin(const QSslCertificate &pin);
// After the runtime started: the environment pins it.
void pinBuiltInServer(const QSslCertificate &pin);
