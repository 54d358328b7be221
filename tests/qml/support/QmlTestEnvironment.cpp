#include "qml/support/QmlTestEnvironment.h"

#include "qml/QmlResources.h"
#include "ui/Branding.h"
#include "ui/StandardIconImageProvider.h"
#include "ui/front/Clipboard.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>

#include <cstdio>

namespace {

QObject *createFrom(QQmlEngine *engine, const QUrl &url)
{
    QQmlComponent component(engine, url);
    QObject *object = component.create();
    if (!object) {
        std::fprintf(stderr, "cannot create %s: %s\n", qUtf8Printable(url.toString()),
            qUtf8Printable(component.errorString()));
        return nullptr;
    }
    object->setParent(engine);
    return object;
}

} // namespace

void installQmlTestEnvironment(QQmlEngine *engine)
{
    initQmlResources();
    addQmlImportPaths(engine);
    engine->addImageProvider(QStringLiteral("standardiconprovider"), new StandardIconImageProvider);

    QQmlContext *root = engine->rootContext();
    // The real catalogue and its palettes, published as the front-end controller does.
    auto *branding = new Branding(engine);
    root->setContextProperty(QStringLiteral("branding"), branding);
    root->setContextProperty(QStringLiteral("globalColorPalette"), branding->globalColorPalette());
    root->setContextProperty(QStringLiteral("chatColorPalette"), branding->chatColorPalette());
    root->setContextProperty(QStringLiteral("headerColorPalette"), branding->headerColorPalette());
    root->setContextProperty(QStringLiteral("footerColorPalette"), branding->footerColorPalette());
    root->setContextProperty(
        QStringLiteral("sideNavColorPalette"), branding->sideNavColorPalette());
    root->setContextProperty(
        QStringLiteral("fonts"), createFrom(engine, QUrl(QStringLiteral("qrc:/Fonts.qml"))));
    root->setContextProperty(QStringLiteral("clipboard"), new Clipboard(engine));

    const QDir fakes(QStringLiteral(TOVRA_QML_FAKES_DIR));
    const QStringList files
        = fakes.entryList({ QStringLiteral("Fake*.qml") }, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        QString name = file.mid(4, file.size() - 4 - 4); // strip "Fake" and ".qml"
        name[0] = name.at(0).toLower();
        root->setContextProperty(
            name, createFrom(engine, QUrl::fromLocalFile(fakes.filePath(file))));
    }
}
