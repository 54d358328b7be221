// `TestMedia` (singleton of TovraTest 1.0): clips made at build time for the players' tests.
#include <QCoreApplication>
#include <QObject>
#include <QUrl>
#include <QtQml>

class TestMedia : public QObject
{
    Q_OBJECT
    // One second of H.264 in MP4, 160x160 at 25 frames a second, without sound.
    Q_PROPERTY(QUrl oneSecondClip READ oneSecondClip CONSTANT)

public:
    using QObject::QObject;
    QUrl oneSecondClip() const
    {
        return QUrl::fromLocalFile(QStringLiteral(TOVRA_QML_MEDIA_DIR "/one_second.mp4"));
    }
};

static void registerTestMedia()
{
    qmlRegisterSingletonType<TestMedia>("TovraTest", 1, 0, "TestMedia",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new TestMedia; });
}
Q_COREAPP_STARTUP_FUNCTION(registerTestMedia)

#include "TestMediaType.moc"
