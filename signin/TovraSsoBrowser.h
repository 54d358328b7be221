#pragma once
// The embedded browser of single sign-on. It lives in a module of its own beside the program
// (TovraSsoBrowserModule loads it the first time a sign-on needs it), so that a start that never
// signs on through a provider carries no browser engine.

#include <QByteArray>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <utility>

class QObject;

// The window that shows the identity provider's page; deleting it closes the window.
class TovraSsoWindow
{
public:
    // Where the browser sends a navigation to the redirect scheme; an invalid URL refuses it.
    using RedirectTarget = std::function<QUrl(const QUrl &requested)>;
    // Called when the user closes the window (the sign-on given up there), never when the window
    // is deleted. The window may be opened again afterwards.
    using ClosedByUser = std::function<void()>;

    explicit TovraSsoWindow(ClosedByUser closedByUser)
        : m_closedByUser(std::move(closedByUser))
    { }
    virtual ~TovraSsoWindow() = default;
    // Loads url and shows the window.
    virtual void open(const QUrl &url) = 0;
    // Hands the window's navigations to scheme over to target while the window lives; a scheme
    // that already has a handler keeps it. False when the browser refuses the scheme. A window
    // with no browser engine of its own has nothing to hand over.
    virtual bool handleRedirectScheme(const QByteArray &scheme, const RedirectTarget &target)
    {
        Q_UNUSED(scheme)
        Q_UNUSED(target)
        return true;
    }

protected:
    void closedByUser() const
    {
        if (m_closedByUser)
            m_closedByUser();
    }

private:
    const ClosedByUser m_closedByUser;
};

class TovraSsoBrowser
{
public:
    using RedirectTarget = TovraSsoWindow::RedirectTarget;

    virtual ~TovraSsoBrowser() = default;
    // A new window of its own (no parent), owned by the caller; closedByUser as the window's.
    virtual TovraSsoWindow *createWindow(const TovraSsoWindow::ClosedByUser &closedByUser) = 0;
    // Hands the browser's navigations to scheme over to target while owner lives; a scheme that
    // already has a handler keeps it. False when the browser refuses the scheme.
    virtual bool handleRedirectScheme(
        const QByteArray &scheme, QObject *owner, const RedirectTarget &target)
        = 0;
};

#define TovraSsoBrowser_iid "org.tovralumo.SsoBrowser/2"
Q_DECLARE_INTERFACE(TovraSsoBrowser, TovraSsoBrowser_iid)
