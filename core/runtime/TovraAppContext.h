#pragma once

// The application context: a process-wide object without data whose address the controller, the
// settings store and the sign-in and registration code pass along. Created by the directory setup.
class TovraAppContext
{
public:
    TovraAppContext() = default;
    TovraAppContext(const TovraAppContext &) = delete;
    TovraAppContext &operator=(const TovraAppContext &) = delete;
};

// The process-wide object; null before the runtime has set up its directories.
TovraAppContext *runtimeAppContext();
