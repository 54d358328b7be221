#pragma once

#include <QLoggingCategory>

// The call client's diagnostics: protocol steps and session states, never keys or media.
Q_DECLARE_LOGGING_CATEGORY(lcCalls)
