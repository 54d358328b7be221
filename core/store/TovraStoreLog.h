#pragma once

#include <QLoggingCategory>

// The logging category of the store (core_store).
Q_DECLARE_LOGGING_CATEGORY(lcStore)
