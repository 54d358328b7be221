/*
 * Lets a test put the controller into a given state and run single internal steps. The getters
 * return references into the controller's own state, so they read and write it, and hold only
 * while the controller lives.
 */
#pragma once

// The controller's state and internal operations, for tests only.

#include "app/tovraMain.h"

class TovraMainTestAccess
{
public:
    static void setState(tovraMain &main, TovraApplicationState state)
    {
        // Assigns the field alone; no controller method runs for the change.
        main.m_state.applicationState = state;
    }
    static qint64 &lastLoginTime(tovraMain &main) { return main.m_state.lastLoginTime; }
    static bool &onlineLogin(tovraMain &main) { return main.m_state.onlineLogin; }
    static bool &freshSignIn(tovraMain &main) { return main.m_state.freshSignIn; }
    static bool &suspendLogoutPending(tovraMain &main) { return main.m_state.suspendLogoutPending; }
    // Assigning through this swaps the pointer only; the previous session is not deleted here.
    static TovraCore::TovraSession *&session(tovraMain &main) { return main.m_state.session; }
    static void reloginCheck(tovraMain &main) { main.reloginController()->reloginCheck(); }
    static void loginReceiptProcessActions(tovraMain &main, TovraLoginContext *ls)
    {
        main.signInController()->loginReceiptProcessActions(ls);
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
