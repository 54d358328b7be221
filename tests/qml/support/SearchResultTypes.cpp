// The search results' thumbnail, registered as the front-end controller registers it.
#include "ui/models/ThumbnailAsyncImage.h"

#include <QCoreApplication>
#include <QtQml>

static void registerSearchResultTypes()
{
    qmlRegisterType<ThumbnailAsyncImage>("ThumbnailAsyncImage", 1, 0, "ThumbnailAsyncImage");
}
Q_COREAPP_STARTUP_FUNCTION(registerSearchResultTypes)
