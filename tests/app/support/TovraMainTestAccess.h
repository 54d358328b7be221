#pragma once

// The controller's state and internal operations, for tests only.

#include "app/tovraMain.h"

class TovraMainTestAccess
{
public:
    static void setState(tovraMain &main, TovraApplicationState state)
    {
        main.applicationState = state;
    }
    static qint64 &lastLoginTime(tovraMain &main) { return main.lastLoginTime; }
    static bool &onlineLogin(tovraMain &main) { return main.onlineLogin; }
    static bool &freshSignIn(tovraMain &main) { return main.freshSignIn; }
    static bool &suspendLogoutPending(tovraMain &main) { return main.suspendLogoutPending; }
    static TovraCore::TovraSession *&session(tovraMain &main) { return main.session; }
    static void reloginCheck(tovraMain &main) { main.reloginCheck(); }
    static void loginReceiptProcessActions(tovraMain &main, TovraLoginContext *ls)
    {
        main.loginReceiptProcessActions(ls);
    }
    static void showMigrationPrompt(tovraMain &main, const QString &oldFolder)
    {
        main.showMigrationPrompt(oldFolder);
    }
    static void cleanTemporaryFiles(tovraMain &main, bool force)
    {
        main.cleanTemporaryFiles(force);
    }
};
