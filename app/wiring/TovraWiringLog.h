#pragma once

#include <QLoggingCategory>

// The logging category of the program's hosts (app_wiring).
Q_DECLARE_LOGGING_CATEGORY(lcWiring)
