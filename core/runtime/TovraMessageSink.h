#pragma once

#include <QtGlobal>

// The program's diagnostic sink: every Qt message is dropped, so no diagnostic text is ever shown
// or stored; only a fatal message, after which Qt aborts the process, is written to stderr.
void tovraDiscardMessage(QtMsgType type, const QMessageLogContext &context, const QString &text);

// Installs tovraDiscardMessage; main calls it before anything else.
void installEmptyMessageHandler();
