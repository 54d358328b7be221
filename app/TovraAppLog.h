#pragma once

#include <QLoggingCategory>

// The logging category of the program (app and its executable).
Q_DECLARE_LOGGING_CATEGORY(lcApp)
