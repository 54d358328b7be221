#pragma once
// Why a sign-in or registration got no answer at all: no server set up in this build, or a server
// that cannot be reached. The texts name the cause instead of the request's own failure text.

#include <QString>

class TovraRequestContext;

// The API base is the build's placeholder: a host under ".invalid", which never resolves (a build
// configured without a server address and no bootstrap file loaded since).
bool noServerConfigured();
QString noServerText();

// The request's server was not reached: its name did not resolve, it refused the connection or
// gave no answer in time. Other failures (a refused certificate, an HTTP error) are not this.
bool serverUnreachable(const TovraRequestContext &context);
// Names the API base's host and port.
QString serverUnreachableText();
