#pragma once

// The application controller with the real QML front end over a given engine (a Quick Test
// file's), against the loopback deployment: the accounts exist on the server (the first one
// registered from another device, the others made on the server with message keys, so that they
// can be written to), this machine is a fresh device of the first one. The scenes are handed over
// by the QML side (attachScenes); signing in is the screens' business (the root signal signIn).
//
// Use: setUp() once per process before any QSettings exists (a Quick Test runner's
// applicationAvailable), start(engine) when the engine is there, tearDown() at the end. One
// runtime and one controller per process.

#include "app/support/TovraMainWorld.h"
#include "ui/front/tovraQuickMain.h"

#include <QPair>
#include <QQmlEngine>

namespace TovraMainTest {

class QuickWorld
{
public:
    using Account = QPair<QString, QString>; // user name, password

    bool setUp(const char *program, const QList<Account> &accounts)
    {
        if (!world.setUp(program)) {
            qWarning("The runtime or the loopback deployment did not start");
            return false;
        }
        // The first account from another device through the program's registration, the
        // others made on the server directly.
        for (int i = 0; i < accounts.size(); ++i) {
            const Account &account = accounts.at(i);
            tovratest::DeviceAccount made;
            const bool ok = i == 0 ? world.registerAccountElsewhere(account.first, account.second)
                                   : world.deployment->createAccount(account.first, account.second,
                                         QStringLiteral("sid-") + account.first, &made)
                    && world.deployment->uploadMessageKeys(made, 16);
            if (!ok) {
                qWarning("Account %s could not be registered", qPrintable(account.first));
                return false;
            }
        }
        this->accounts = accounts;
        return true;
    }

    // Constructs and starts the controller with a front end over engine (not owned; it must
    // outlive the controller or tearDown must come first).
    tovraQuickMain *start(QQmlEngine *engine)
    {
        world.frontEndFactory = [this, engine](tovraMain *controller) -> TovraFrontEnd * {
            front = new tovraQuickMain(controller, engine);
            return front;
        };
        if (!world.start())
            return nullptr;
        return front;
    }

    void tearDown()
    {
        front = nullptr;
        world.tearDown();
    }

    World world;
    QList<Account> accounts;
    tovraQuickMain *front = nullptr; // owned by the controller
};

} // namespace TovraMainTest
