#pragma once

struct TovraSessionCtx;

// The stored handle of the core library's active session context; null before a session exists and
// after it ended. Set by the session layer on the thread that opens or closes the session; read
// from any thread. Every core-library call whose name begins with "activeSession" takes it first.
TovraSessionCtx *activeSessionContext();
void setActiveSessionContext(TovraSessionCtx *context);
