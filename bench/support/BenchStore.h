#pragma once

// A fresh encrypted store in a temporary folder, opened the way the program opens it, for the
// benchmarks of the message store and the view models. Diagnostics go nowhere, as in the program.

#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraDBEvent.h"

#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtGlobal>

namespace Bench {

class QuietListener : public tovraDBEvent
{
public:
    void databaseUpgrading(bool) override { }
};

inline void silenceDiagnostics()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

class TemporaryStore
{
public:
    // False (with a line on stderr) when the store cannot be opened.
    bool open()
    {
        silenceDiagnostics();
        QStandardPaths::setTestModeEnabled(true);
        runtimeSetupDirectories(m_dir.path());
        bool lockFailed = false;
        if (TovraDBAdapter::initializeDB(
                0, QString(64, QLatin1Char('a')), &lockFailed, &m_listener))
            return true;
        QTextStream(stderr) << "could not open the database\n";
        return false;
    }

    ~TemporaryStore() { TovraDBAdapter::closeDatabase(); }

private:
    QTemporaryDir m_dir;
    QuietListener m_listener;
};

} // namespace Bench
