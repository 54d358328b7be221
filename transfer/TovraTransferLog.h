#pragma once

#include <QLoggingCategory>

// The logging category of file transfer (transfer). Never given a signed URL, a key or a secret.
Q_DECLARE_LOGGING_CATEGORY(lcTransfer)
