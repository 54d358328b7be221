// `TestMedia` (singleton of TovraTest 1.0): clips made at build time for the players' tests.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQml>

class TestMedia : public QObject
{
    Q_OBJECT
    // One second of H.264 in MP4, 160x160 at 25 frames a second, without sound.
    Q_PROPERTY(QUrl oneSecondClip READ oneSecondClip CONSTANT)
    // Ten seconds of H.264 in MP4, 160x120: red on the left half, blue on the right.
    Q_PROPERTY(QUrl redBlueClip READ redBlueClip CONSTANT)

public:
    using QObject::QObject;
    QUrl oneSecondClip() const
    {
        return QUrl::fromLocalFile(QStringLiteral(TOVRA_QML_MEDIA_DIR "/one_second.mp4"));
    }

    QUrl redBlueClip() const
    {
        return QUrl::fromLocalFile(QStringLiteral(TOVRA_QML_MEDIA_DIR "/red_blue.mp4"));
    }

    // The bare path (no scheme) of a copy of that clip in a folder whose name holds a blank, a
    // comma and a "#", as the program's data folder may; empty when it cannot be made.
    Q_INVOKABLE QString bareCopyOfOneSecondClip()
    {
        if (!m_scratch.isValid())
            return QString();
        const QDir odd(m_scratch.filePath(QStringLiteral("Tovra, LLC #1")));
        const QString copy = odd.filePath(QStringLiteral("clip copy.mp4"));
        if (!QFile::exists(copy)
            && (!QDir().mkpath(odd.path()) || !QFile::copy(oneSecondClip().toLocalFile(), copy)))
            return QString();
        return copy;
    }

private:
    QTemporaryDir m_scratch;
};

static void registerTestMedia()
{
    qmlRegisterSingletonType<TestMedia>("TovraTest", 1, 0, "TestMedia",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new TestMedia; });
}
Q_COREAPP_STARTUP_FUNCTION(registerTestMedia)

#include "TestMediaType.moc"
