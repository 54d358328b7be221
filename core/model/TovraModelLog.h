#pragma once

#include <QLoggingCategory>

// The logging category of the data model (core_model).
Q_DECLARE_LOGGING_CATEGORY(lcModel)
