#pragma once

#include <QString>

class TovraSsoBrowser;

// Loads the single sign-on browser module on first use and keeps it for the life of the process
// (a browser engine cannot be unloaded). Looked for beside the program first, then in Qt's plugin
// folders. Lives on the GUI thread.
class TovraSsoBrowserModule
{
public:
    static constexpr const char *kFileName = "tovralumo-browser";

    // The browser, or null with the reason in *error when no usable module is found.
    static TovraSsoBrowser *browser(QString *error = nullptr);
};
