#pragma once

#include <QObject>

#include <functional>

// Calls a function when the signal it is connected to fires, whatever that signal's arguments.
// Used to follow a context's class-specific completion signal. Lives with the context it follows.
class TovraCompletionRelay : public QObject
{
    Q_OBJECT
public:
    explicit TovraCompletionRelay(std::function<void()> fn)
        : m_fn(std::move(fn))
    {
    }

public slots:
    void fire()
    {
        if (m_fn)
            m_fn();
    }

private:
    std::function<void()> m_fn;
};
