// `WindowPicture` (singleton of TovraTest 1.0): a picture of another top-level window of the
// process, for the gallery sections that show a window of their own (the call window). The
// pictures are PNG files in a folder of the process's, removed when it ends.
#include <QCoreApplication>
#include <QImage>
#include <QObject>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQml>

class WindowPicture : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The window as it is drawn now, as a file URL; empty when it is not a Qt Quick window or the
    // picture cannot be saved.
    Q_INVOKABLE QUrl grab(QObject *window)
    {
        auto *quickWindow = qobject_cast<QQuickWindow *>(window);
        if (!quickWindow || !m_dir.isValid())
            return QUrl();
        const QString path = m_dir.filePath(QStringLiteral("window-%1.png").arg(++m_count));
        if (!quickWindow->grabWindow().save(path))
            return QUrl();
        return QUrl::fromLocalFile(path);
    }

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

static void registerWindowPicture()
{
    qmlRegisterSingletonType<WindowPicture>("TovraTest", 1, 0, "WindowPicture",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new WindowPicture; });
}
Q_COREAPP_STARTUP_FUNCTION(registerWindowPicture)

#include "WindowPicture.moc"
