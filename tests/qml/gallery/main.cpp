// Shows every widget in its states. `gallery --shot out.png` saves one picture and quits, once the
// gallery says every state is set and no image is still loading; `--theme dark` switches the
// branding catalogue to its dark set after the gallery is up; `--only Upload` loads only the
// sections whose file names hold that text.
#include "qml/support/QmlTestEnvironment.h"
#include "qml/support/VoiceMemoPlaybackStandIn.h"
#include "ui/Branding.h"

#include <QDir>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

bool imagesLoading(QQuickWindow *window)
{
    const QList<QQuickItem *> items = window->contentItem()->findChildren<QQuickItem *>();
    for (QQuickItem *item : items) {
        const int status = item->property("status").toInt();
        // Image.Loading is 2 for every image type.
        if (item->inherits("QQuickImageBase") && status == 2)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int shotAt = args.indexOf(QStringLiteral("--shot"));
    const QString shotFile = shotAt > 0 ? args.value(shotAt + 1) : QString();
    const int themeAt = args.indexOf(QStringLiteral("--theme"));
    const QString theme = themeAt > 0 ? args.value(themeAt + 1) : QStringLiteral("light");
    if (theme != QLatin1String("light") && theme != QLatin1String("dark")) {
        std::fprintf(stderr, "--theme takes light or dark\n");
        return 2;
    }

    registerQuickTestStandIns();
    QQmlApplicationEngine engine;
    installQmlTestEnvironment(&engine);

    // `--only Text` (or `--section Name`) shows only the sections whose file name holds it, for a
    // shot of one section.
    int onlyAt = args.indexOf(QStringLiteral("--only"));
    if (onlyAt < 0)
        onlyAt = args.indexOf(QStringLiteral("--section"));
    const QString only = onlyAt > 0 ? args.value(onlyAt + 1) : QString();
    const QDir dir(QStringLiteral(TOVRA_GALLERY_DIR));
    QStringList sections;
    const QStringList files
        = dir.entryList({ QStringLiteral("GallerySection*.qml") }, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        if (only.isEmpty() || file.contains(only))
            sections << QUrl::fromLocalFile(dir.filePath(file)).toString();
    }
    engine.rootContext()->setContextProperty(QStringLiteral("gallerySections"), sections);

    engine.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("Gallery.qml"))));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;

    // Switched with the widgets already bound, so the shot shows the recolouring itself.
    if (theme == QLatin1String("dark")) {
        auto *branding = qobject_cast<Branding *>(
            engine.rootContext()->contextProperty(QStringLiteral("branding")).value<QObject *>());
        if (!branding)
            return 1;
        branding->loadDefaultDarkTheme();
    }

    if (!shotFile.isEmpty()) {
        // Grab on the first frame drawn after the gallery's states are set and its images are in.
        auto *poll = new QTimer(window);
        poll->setInterval(50);
        QObject::connect(poll, &QTimer::timeout, window, [window, poll, shotFile] {
            if (!QQmlProperty::read(window, QStringLiteral("statesSet")).toBool()
                || imagesLoading(window))
                return;
            poll->stop();
            // The shot holds every section: the window grows to the scrolled content first.
            for (QQuickItem *child : window->contentItem()->childItems()) {
                const QSize content(
                    QQmlProperty::read(child, QStringLiteral("contentWidth")).toInt(),
                    QQmlProperty::read(child, QStringLiteral("contentHeight")).toInt());
                if (!content.isEmpty())
                    window->resize(window->size().expandedTo(content));
            }
            // Frames swapped before the first queued call runs queue calls of their own: only
            // the first one grabs.
            auto grabbed = std::make_shared<QMetaObject::Connection>();
            *grabbed = QObject::connect(
                window, &QQuickWindow::frameSwapped, window,
                [window, grabbed, shotFile] {
                    if (!*grabbed)
                        return;
                    QObject::disconnect(*grabbed);
                    *grabbed = QMetaObject::Connection();
                    const bool saved = window->grabWindow().save(shotFile);
                    std::fprintf(stderr, saved ? "saved %s\n" : "cannot save %s\n",
                        qUtf8Printable(shotFile));
                    QCoreApplication::exit(saved ? 0 : 1);
                },
                Qt::QueuedConnection);
            window->update();
        });
        poll->start();
    }
    return app.exec();
}
