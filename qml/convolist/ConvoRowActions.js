// The conversation rows' confirmed actions. Not a library: it reaches the window and the
// connection state through the row's context.

// False, with the connection error shown, while the server is away.
function online() {
    if (tovraDashboardData.isServerConnected)
        return true;
    tovraWindow.showServerConnectionError();
    return false;
}

// Asks in the window's message box and runs `action` on the button `accept`, the connection
// checked again first: the answer can come long after the question.
function confirm(window, text, title, buttons, accept, action) {
    window.showMessageBox(text, title, buttons, function (button) {
        if (button !== accept)
            return;
        if (!online())
            return;
        action();
    });
}
