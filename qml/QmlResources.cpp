#include "qml/QmlResources.h"

#include <QQmlEngine>

// Q_INIT_RESOURCE must be used outside any namespace; this wrapper keeps it there.
static void initQmlResourcesOnce()
{
    Q_INIT_RESOURCE(qml);
}

void initQmlResources()
{
    static const bool done = (initQmlResourcesOnce(), true);
    Q_UNUSED(done)
}

void addQmlImportPaths(QQmlEngine *engine)
{
    engine->addImportPath(QStringLiteral("qrc:/"));
}
