// Test types of the call window's share borders (TovraTest 1.0):
// - `ForeignWindowFollowing` lets a foreign-window overlay follow a window of this process, named
//   by its native id, as it would follow another program's window. follow(overlay) installs the
//   tracker; stackings counts the overlay's placements below that window.
// - `ShownWindows.count()`: the top-level windows of this process shown now, so that a test can
//   tell that the windows a border made went with it.
#include "calls/ForeignWindowOverlay.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml>

#include <memory>

namespace {

QWindow *windowWithId(quint64 id)
{
    if (id == 0)
        return nullptr;
    const QWindowList windows = QGuiApplication::allWindows();
    for (QWindow *window : windows) {
        if (window->handle() && static_cast<quint64>(window->winId()) == id)
            return window;
    }
    return nullptr;
}

} // namespace

class ForeignWindowFollowing : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int stackings READ stackings NOTIFY stackingsChanged)

public:
    using QObject::QObject;

    int stackings() const { return m_stackings; }

    Q_INVOKABLE void follow(QObject *overlay)
    {
        auto *target = qobject_cast<ForeignWindowOverlay *>(overlay);
        if (!target) {
            qWarning("ForeignWindowFollowing: not a ForeignWindowOverlay");
            return;
        }
        target->setTracker(std::make_unique<Tracker>(this));
    }

    // The native id of a window of this process (created on demand), as a number QML can pass.
    Q_INVOKABLE qulonglong idOf(QObject *window) const
    {
        auto *w = qobject_cast<QWindow *>(window);
        return w ? static_cast<qulonglong>(w->winId()) : 0;
    }

signals:
    void stackingsChanged();

private:
    class Tracker : public ForeignWindowTracker
    {
    public:
        explicit Tracker(ForeignWindowFollowing *owner)
            : m_owner(owner)
        { }
        bool exists(quint64 id) const override { return windowWithId(id) != nullptr; }
        bool isVisible(quint64 id) const override
        {
            QWindow *window = windowWithId(id);
            return window && window->isVisible();
        }
        bool frameBounds(quint64 id, QRect *bounds) const override
        {
            QWindow *window = windowWithId(id);
            if (!window)
                return false;
            *bounds = window->frameGeometry();
            return true;
        }
        void stackBelow(QWindow *, quint64) override
        {
            if (m_owner) {
                ++m_owner->m_stackings;
                emit m_owner->stackingsChanged();
            }
        }

    private:
        QPointer<ForeignWindowFollowing> m_owner;
    };

    int m_stackings = 0;
};

class ShownWindows : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Counts live windows only: a window deleted later no longer counts once it is gone.
    Q_INVOKABLE int count() const
    {
        int shown = 0;
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow *window : windows) {
            if (window->isVisible())
                ++shown;
        }
        return shown;
    }
};

static void registerCallWindowTestTypes()
{
    qmlRegisterType<ForeignWindowFollowing>("TovraTest", 1, 0, "ForeignWindowFollowing");
    qmlRegisterSingletonType<ShownWindows>("TovraTest", 1, 0, "ShownWindows",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new ShownWindows; });
}
Q_COREAPP_STARTUP_FUNCTION(registerCallWindowTestTypes)

#include "CallWindowTestTypes.moc"
