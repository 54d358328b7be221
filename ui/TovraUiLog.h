#pragma once

#include <QLoggingCategory>

// The logging category of the front-end controller and view models (ui).
Q_DECLARE_LOGGING_CATEGORY(lcUi)
