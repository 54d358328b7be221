#include "qml/support/QmlTestEnvironment.h"

#include "qml/QmlResources.h"
#include "ui/StandardIconImageProvider.h"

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
    root->setContextProperty(QStringLiteral("fonts"),
                             createFrom(engine, QUrl(QStringLiteral("qrc:/Fonts.qml"))));

    const QDir fakes(QStringLiteral(TOVRA_QML_FAKES_DIR));
    const QStringList files = fakes.entryList({ QStringLiteral("Fake*.qml") }, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        QString name = file.mid(4, file.size() - 4 - 4);   // strip "Fake" and ".qml"
        name[0] = name.at(0).toLower();
        root->setContextProperty(name, createFrom(engine, QUrl::fromLocalFile(fakes.filePath(file))));
    }
}
