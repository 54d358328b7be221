#pragma once

// The controller with a recording front end over a temporary data folder and settings, the runtime
// not started: whatever a step posts goes nowhere. The log is kept once captureLog() has run.
//
// Use: setUp() in initTestCase, tovraMain::instance(..., options()) to make the controller,
// tearDown() in cleanupTestCase.

#include "app/support/RecordingFrontEnd.h"
#include "app/tovraMain.h"
#include "core/runtime/TovraDirectories.h"
#include "support/TovraTestHosts.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace TovraMainTest {

// A controller made with these records its front end in front; no power events, no updates.
inline TovraMainOptions recordingOptions(RecordingFrontEnd *&front)
{
    TovraMainOptions options;
    options.frontEndFactory = [&front](tovraMain *) {
        front = new RecordingFrontEnd;
        return front;
    };
    options.listenToPowerEvents = false;
    options.useDefaultUpdateFeed = false;
    return options;
}

class Profile
{
public:
    // The data folder and the settings. Call once, before any QSettings exists.
    bool setUp()
    {
        QStandardPaths::setTestModeEnabled(true);
        if (!dir.isValid() || !m_settingsDir.isValid())
            return false;
        // The settings stores of the controller live in the test's folder, never the user's.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
        if (!QDir(dir.path()).mkdir(QStringLiteral("data")))
            return false;
        runtimeSetupDirectories(dir.filePath(QStringLiteral("data")));
        TovraTestHosts::shared().reset();
        return true;
    }

    TovraMainOptions options() { return recordingOptions(front); }

    static void captureLog() { qInstallMessageHandler(keep); }
    static QStringList &log()
    {
        static QStringList lines;
        return lines;
    }

    void tearDown(tovraMain *&main)
    {
        qInstallMessageHandler(nullptr);
        delete main;
        main = nullptr;
        front = nullptr;
        TovraTestHosts::shared().reset();
    }

    QTemporaryDir dir; // holds data/, and whatever a test puts beside it
    RecordingFrontEnd *front = nullptr;

private:
    static void keep(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        log().append(text);
    }

    QTemporaryDir m_settingsDir;
};

} // namespace TovraMainTest
