#pragma once

#include <QLoggingCategory>

// The logging category of the server API client (core_api).
Q_DECLARE_LOGGING_CATEGORY(lcApi)
