// Shows every widget in its states. `gallery --shot out.png` saves one picture and quits.
#include "qml/support/QmlTestEnvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int shotAt = args.indexOf(QStringLiteral("--shot"));
    const QString shotFile = shotAt > 0 ? args.value(shotAt + 1) : QString();

    QQmlApplicationEngine engine;
    installQmlTestEnvironment(&engine);

    const QDir dir(QStringLiteral(TOVRA_GALLERY_DIR));
    QStringList sections;
    const QStringList files =
        dir.entryList({ QStringLiteral("GallerySection*.qml") }, QDir::Files, QDir::Name);
    for (const QString &file : files)
        sections << QUrl::fromLocalFile(dir.filePath(file)).toString();
    engine.rootContext()->setContextProperty(QStringLiteral("gallerySections"), sections);

    engine.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("Gallery.qml"))));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;

    if (!shotFile.isEmpty()) {
        // Fonts and provider images arrive asynchronously; give them a moment before grabbing.
        QTimer::singleShot(2000, window, [window, shotFile] {
            const bool saved = window->grabWindow().save(shotFile);
            std::fprintf(stderr, saved ? "saved %s\n" : "cannot save %s\n", qUtf8Printable(shotFile));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
