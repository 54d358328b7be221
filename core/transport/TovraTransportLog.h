#pragma once

#include <QLoggingCategory>

// The logging category of the messaging transport (core_transport).
Q_DECLARE_LOGGING_CATEGORY(lcTransport)
