#pragma once

#include <QPointer>
#include <QWindow>

// The one window of ours that a screen share leaves out of its pictures, process-wide: the
// floating call controls while a whole screen is shared, none while a window is shared. The
// front end sets it on the GUI thread before it asks for the share; the call client's screen
// capture reads it, on its own thread, when it builds the capture chain.
void setExcludedShareWindow(QWindow *window);
QPointer<QWindow> excludedShareWindow();
