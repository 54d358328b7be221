// `TimeScale` (singleton of TovraTest 1.0): the build's time factor for QML waits, as
// tovratest::scaledMs gives it to the native tests.
#include "support/TimeScale.h"

#include <QCoreApplication>
#include <QObject>
#include <QtQml>

class TimeScaleType : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_INVOKABLE int scaledMs(int ms) const { return tovratest::scaledMs(ms); }
};

static void registerTimeScale()
{
    qmlRegisterSingletonType<TimeScaleType>("TovraTest", 1, 0, "TimeScale",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new TimeScaleType; });
}
Q_COREAPP_STARTUP_FUNCTION(registerTimeScale)

#include "TimeScaleType.moc"
