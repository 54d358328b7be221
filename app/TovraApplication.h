#pragma once

#include "app/QtSingleApplication.h"

// The program's application object; everything it does comes from QtSingleApplication.
class TovraApplication : public QtSingleApplication
{
    Q_OBJECT
public:
    TovraApplication(
        const QString &appId, int &argc, char **argv, const QString &fallbackFolderParent)
        : QtSingleApplication(appId, argc, argv, fallbackFolderParent)
    { }
};
