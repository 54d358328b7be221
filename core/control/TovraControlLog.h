#pragma once

#include <QLoggingCategory>

// The logging category of conversation control (core_control).
Q_DECLARE_LOGGING_CATEGORY(lcControl)
