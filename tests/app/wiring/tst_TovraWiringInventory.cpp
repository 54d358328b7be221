// The wiring inventory: every method of the lower libraries' hosts, with the answer the program
// gives. "real" is a real answer; "real: <why>" is a real answer that does nothing and says why;
// "not available: <what is missing>" names what it waits for. The check fails when a host method
// has no row, when a row names no method, when a "real" answer is a bare constant or empty, and
// when what a "not available" row waits for has come to exist (then it is to be wired).

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

struct Row
{
    const char *host; // the interface
    const char *method;
    const char *answer;
    // For "not available": the file and the pattern that appear once the missing part exists.
    const char *probeFile = nullptr;
    const char *probe = nullptr;
};

// clang-format off
const Row kInventory[] = {
    { "TovraStoreHost", "sessionActive", "real" },
    { "TovraStoreHost", "applyStoredUserSettings", "real" },
    { "TovraStoreHost", "secureAlias", "real" },
    { "TovraStoreHost", "encryptString", "real" },
    { "TovraStoreHost", "decryptString", "real" },
    { "TovraStoreHost", "legacyDownload", "real" },
    { "TovraStoreHost", "closeSession", "real" },
    { "TovraStoreHost", "databaseClosing", "real" },
    { "TovraStoreHost", "databaseKeyFromPassword", "real" },
    { "TovraStoreHost", "serverHash", "real" },
    { "TovraStoreHost", "decodeServerText", "real" },
    { "TovraStoreHost", "preRegistrationInit", "real" },
    { "TovraStoreHost", "preRegistrationFree", "real" },
    { "TovraStoreHost", "preRegistrationHasUserSigningKey", "real" },
    { "TovraStoreHost", "preRegistrationNewUserSigningKey", "real" },
    { "TovraStoreHost", "preRegistrationUserSigningKeyHash", "real" },
    { "TovraStoreHost", "reapClockSeconds", "real" },

    { "TovraModelHost", "appClockNow", "real" },
    { "TovraModelHost", "defaultLifetime", "real" },
    { "TovraModelHost", "maxMessageTTL", "real" },
    { "TovraModelHost", "maxMessageBOR", "real" },
    { "TovraModelHost", "account", "real" },
    { "TovraModelHost", "contactBackupNeeded", "real" },
    { "TovraModelHost", "clearContactBackupNeeded", "real" },
    { "TovraModelHost", "accountBackupVersion", "real" },
    { "TovraModelHost", "setLastMsgId", "real" },
    { "TovraModelHost", "getProfile", "real" },
    { "TovraModelHost", "postContactBackup", "real" },
    { "TovraModelHost", "postContactRestore", "real" },
    { "TovraModelHost", "postRotateKeys", "real" },
    { "TovraModelHost", "postStateAck", "real" },

    { "TovraApiHost", "makeProfileRequest", "real" },
    { "TovraApiHost", "usersNeedingValidation", "real" },
    { "TovraApiHost", "makeBackupValidation", "real" },
    { "TovraApiHost", "contactBackupPending", "real" },
    { "TovraApiHost", "handleRequest",
      "real: no request of the program needs a dispatch of its own: every context builds its own "
      "request and reads its own reply, the worker runs the sign-in phases, backup gates, local "
      "requests and socket sessions, and registration contexts post their own next stage "
      "(handleRequestHasNothingToServe holds it)" },
    { "TovraApiHost", "openSocketSession", "real" },
    { "TovraApiHost", "hasActiveSession", "real" },
    { "TovraApiHost", "encryptServerSessionBytes", "real" },
    { "TovraApiHost", "decryptServerSessionBytes", "real" },
    { "TovraApiHost", "userNameHash", "real" },
    { "TovraApiHost", "contextAppId", "real" },
    { "TovraApiHost", "contextDevId", "real" },
    { "TovraApiHost", "sessionAppId", "real" },
    { "TovraApiHost", "networkIsOnline", "real" },
    { "TovraApiHost", "postponeVerification", "real" },
    { "TovraApiHost", "updateRoomSigningKeys", "real" },

    { "TovraRuntimeHost", "createSwitchboardService", "real" },
    { "TovraRuntimeHost", "createMessageService", "real" },
    { "TovraRuntimeHost", "createTaskService", "real" },
    { "TovraRuntimeHost", "createMockService", "real" },
    { "TovraRuntimeHost", "createShredderService", "real" },
    { "TovraRuntimeHost", "createFriendFinderService", "real" },
    { "TovraRuntimeHost", "createFileTransferService", "real" },
    { "TovraRuntimeHost", "createDirSearchService", "real" },
    { "TovraRuntimeHost", "createDatabaseService", "real" },
    { "TovraRuntimeHost", "createSecureRoomMgr", "real" },
    { "TovraRuntimeHost", "createOneToOneMgr", "real" },
    { "TovraRuntimeHost", "createKeyVerificationMgr", "real" },
    { "TovraRuntimeHost", "createAudioVideoControlMgr", "real" },
    { "TovraRuntimeHost", "createEnvironmentMgr", "real" },
    { "TovraRuntimeHost", "setProductType", "real" },
    { "TovraRuntimeHost", "setUserOverride", "real" },
    { "TovraRuntimeHost", "renameDatabaseForUser", "real" },
    { "TovraRuntimeHost", "resetSessionForTestMode",
      "not available: a TovraSession without a user (its constructor) for the test mode",
      "core/api/TovraSession.h", R"(\bTovraSession\s*\(\s*\)\s*;)" },
    { "TovraRuntimeHost", "releaseDownloadMessages",
      "real: the download contexts and jobs release their messages themselves when they finish" },
    { "TovraRuntimeHost", "settingsSources", "real" },
    { "TovraRuntimeHost", "monotonicMs", "real" },
    { "TovraRuntimeHost", "systemTimeSecs", "real" },
};
// clang-format on

const char *const kInterfaces[][2] = {
    { "TovraStoreHost", "core/store/TovraStoreHost.h" },
    { "TovraModelHost", "core/model/TovraModelHost.h" },
    { "TovraApiHost", "core/api/TovraApiHost.h" },
    { "TovraRuntimeHost", "core/runtime/TovraRuntimeHost.h" },
};

QString sourceText(const QString &relative)
{
    QFile file(QStringLiteral(TOVRA_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The body of the class's declaration in a header.
QString classBody(const QString &header, const QString &name)
{
    const QRegularExpression start(
        QStringLiteral(R"(\nclass %1\b[^;{]*\{)").arg(QRegularExpression::escape(name)));
    const QRegularExpressionMatch m = start.match(header);
    if (!m.hasMatch())
        return QString();
    const int end = header.indexOf(QStringLiteral("\n};"), m.capturedEnd());
    return header.mid(m.capturedEnd(), end - m.capturedEnd());
}

// The virtual methods an interface declares, and whether each is pure.
QMap<QString, bool> virtualMethods(const QString &host, const QString &header)
{
    QMap<QString, bool> methods;
    QString body = classBody(sourceText(header), host);
    body.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
    const QRegularExpression virt(QStringLiteral(R"(virtual\s+[^;]*?\b(\w+)\s*\(([^;]*?);)"),
        QRegularExpression::DotMatchesEverythingOption);
    for (auto it = virt.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).startsWith(QLatin1Char('~')) || m.captured(0).contains(QLatin1Char('~')))
            continue;
        methods.insert(m.captured(1),
            m.captured(2).contains(QRegularExpression(QStringLiteral(R"(=\s*0\s*$)"))));
    }
    return methods;
}

// Every .cpp of the program's wiring, one text.
QString wiringSources()
{
    QString all;
    const QDir dir(QStringLiteral(TOVRA_SOURCE_DIR "/app/wiring"));
    for (const QString &name : dir.entryList({ QStringLiteral("*.cpp") }, QDir::Files))
        all += sourceText(QStringLiteral("app/wiring/") + name) + QLatin1Char('\n');
    return all;
}

QString interfaceHeader(const QString &host)
{
    for (const auto &interface : kInterfaces) {
        if (host == QLatin1String(interface[0]))
            return QString::fromLatin1(interface[1]);
    }
    return QString();
}

QString programClass(const QString &host)
{
    return QStringLiteral("TovraProgram") + host.mid(5); // TovraStoreHost -> TovraProgramStoreHost
}

// The program's definition of the method, comments and blanks taken out; null when none.
QString definitionBody(const QString &sources, const QString &host, const QString &method)
{
    const QRegularExpression head(QStringLiteral(R"(\n[^\n]*\b%1::%2\s*\()")
                                      .arg(programClass(host), QRegularExpression::escape(method)));
    const QRegularExpressionMatch m = head.match(sources);
    if (!m.hasMatch())
        return QString();
    const int open = sources.indexOf(QLatin1Char('{'), m.capturedEnd());
    const int close = sources.indexOf(QStringLiteral("\n}"), open);
    QString body = sources.mid(open + 1, close - open - 1);
    body.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
    return body.simplified();
}

// Every header and source of the program (tests and benchmarks aside), path relative to the root.
QStringList programFiles()
{
    QStringList files;
    const QStringList folders
        = { QStringLiteral("app"), QStringLiteral("calls"), QStringLiteral("core"),
              QStringLiteral("signin"), QStringLiteral("transfer"), QStringLiteral("ui") };
    const QDir root(QStringLiteral(TOVRA_SOURCE_DIR));
    for (const QString &folder : folders) {
        QDirIterator it(root.filePath(folder), { QStringLiteral("*.h"), QStringLiteral("*.cpp") },
            QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << root.relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

// The request contexts whose makeRequest declines outright (builds nothing, ever), with the file
// that says so.
QMap<QString, QString> contextsThatBuildNothing()
{
    QMap<QString, QString> found;
    static const QRegularExpression outOfLine(
        QStringLiteral(R"(\bbool\s+(\w+)::makeRequest\s*\(\s*\)\s*\{\s*return\s+false\s*;\s*\})"));
    static const QRegularExpression inClass(QStringLiteral(
        R"(\bbool\s+makeRequest\s*\(\s*\)\s*override\s*\{\s*return\s+false\s*;\s*\})"));
    static const QRegularExpression classHead(QStringLiteral(R"(\nclass\s+(\w+)\b[^;{]*\{)"));
    for (const QString &file : programFiles()) {
        const QString text = sourceText(file);
        for (auto it = outOfLine.globalMatch(text); it.hasNext();)
            found.insert(it.next().captured(1), file);
        for (auto it = inClass.globalMatch(text); it.hasNext();) {
            const int at = it.next().capturedStart();
            QString owner;
            for (auto heads = classHead.globalMatch(text.left(at)); heads.hasNext();)
                owner = heads.next().captured(1);
            found.insert(owner, file);
        }
    }
    return found;
}

bool isStub(const QString &body)
{
    static const QRegularExpression constant(
        QStringLiteral(R"(^(return\s*(false|true|nullptr|0|-1|\{\}|Q\w*\(\))\s*;)?$)"));
    return constant.match(body).hasMatch();
}

} // namespace

class tst_TovraWiringInventory : public QObject
{
    Q_OBJECT

private slots:
    void everyHostMethodHasOneRow();
    void answers_data();
    void answers();
    void handleRequestHasNothingToServe();
};

void tst_TovraWiringInventory::everyHostMethodHasOneRow()
{
    QStringList declared;
    for (const auto &interface : kInterfaces) {
        const QMap<QString, bool> methods = virtualMethods(interface[0], interface[1]);
        QVERIFY2(!methods.isEmpty(), interface[1]);
        for (const QString &method : methods.keys())
            declared << QStringLiteral("%1::%2").arg(interface[0], method);
    }
    QStringList listed;
    for (const Row &row : kInventory)
        listed << QStringLiteral("%1::%2").arg(row.host, row.method);
    QCOMPARE(listed.removeDuplicates(), 0);
    QStringList withoutRow;
    for (const QString &method : qAsConst(declared)) {
        if (!listed.contains(method))
            withoutRow << method;
    }
    QStringList withoutMethod;
    for (const QString &row : qAsConst(listed)) {
        if (!declared.contains(row))
            withoutMethod << row;
    }
    QVERIFY2(withoutRow.isEmpty(),
        qPrintable(QStringLiteral("host methods without a row: ") + withoutRow.join(", ")));
    QVERIFY2(withoutMethod.isEmpty(),
        qPrintable(QStringLiteral("rows without a method: ") + withoutMethod.join(", ")));
}

void tst_TovraWiringInventory::answers_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("probeFile");
    QTest::addColumn<QString>("probe");
    for (const Row &row : kInventory)
        QTest::addRow("%s::%s", row.host, row.method)
            << row.host << row.method << row.answer << row.probeFile << row.probe;
}

void tst_TovraWiringInventory::answers()
{
    QFETCH(QString, host);
    QFETCH(QString, method);
    QFETCH(QString, answer);
    QFETCH(QString, probeFile);
    QFETCH(QString, probe);
    static const QString sources = wiringSources();
    const QString body = definitionBody(sources, host, method);

    if (answer.startsWith(QLatin1String("not available: "))) {
        QVERIFY2(!probeFile.isEmpty() && !probe.isEmpty(), "a missing part needs its probe");
        const QString text = sourceText(probeFile);
        QVERIFY2(!text.isEmpty(), qPrintable(probeFile));
        QVERIFY2(!QRegularExpression(probe).match(text).hasMatch(),
            qPrintable(QStringLiteral("%1::%2 waits for what now exists (%3 in %4): wire it "
                                      "and make its answer real")
                           .arg(host, method, answer.mid(15), probeFile)));
        return;
    }
    QVERIFY2(answer == QLatin1String("real") || answer.startsWith(QLatin1String("real: ")),
        qPrintable(answer));
    if (body.isNull()) {
        // Only an interface's own default may stand in for the program's answer.
        const QMap<QString, bool> methods = virtualMethods(host, interfaceHeader(host));
        QVERIFY2(methods.contains(method) && !methods.value(method),
            qPrintable(QStringLiteral("%1::%2 has no answer in the program")
                           .arg(programClass(host), method)));
        return;
    }
    if (answer == QLatin1String("real"))
        QVERIFY2(!isStub(body),
            qPrintable(QStringLiteral("%1::%2 answers a constant (\"%3\"): make it real or say "
                                      "why it cannot be")
                           .arg(programClass(host), method, body)));
}

// The program's api host declines every request it is asked to handle. That holds only while the
// worker can serve each context on its own: the base makes every context build its own request,
// and a context that builds nothing is either a socket session or a local request, both the
// worker's own roads. A context that builds nothing and is neither waits for someone else to
// serve it, and handleRequest has to hand it there.
void tst_TovraWiringInventory::handleRequestHasNothingToServe()
{
    const QString base = sourceText(QStringLiteral("core/api/TovraRequestContext.h"));
    QVERIFY2(
        QRegularExpression(QStringLiteral(R"(virtual\s+bool\s+makeRequest\s*\(\s*\)\s*=\s*0\s*;)"))
            .match(base)
            .hasMatch(),
        "a context may no longer build its own request: see who serves the ones that do not");

    const QMap<QString, QString> buildNothing = contextsThatBuildNothing();
    QVERIFY2(buildNothing.contains(QStringLiteral("TovraSocketRequestContext")),
        "the scan no longer finds the socket context's decline: it has gone blind");
    QStringList unserved;
    for (auto it = buildNothing.cbegin(); it != buildNothing.cend(); ++it) {
        if (it.key() == QLatin1String("TovraSocketRequestContext"))
            continue; // the worker opens its session instead of sending
        QString header = it.value();
        header.replace(QRegularExpression(QStringLiteral(R"(\.cpp$)")), QStringLiteral(".h"));
        const QString body = classBody(sourceText(header), it.key());
        // A local request: the worker runs its processLocal instead of sending.
        if (body.contains(
                QRegularExpression(QStringLiteral(R"(\bprocessLocal\s*\(\s*\)\s*override)"))))
            continue;
        unserved << QStringLiteral("%1 (%2)").arg(it.key(), it.value());
    }
    QVERIFY2(unserved.isEmpty(),
        qPrintable(QStringLiteral("request contexts the task worker cannot serve alone; "
                                  "TovraProgramApiHost::handleRequest must hand them to whoever "
                                  "serves them: ")
            + unserved.join(QStringLiteral(", "))));
}

QTEST_GUILESS_MAIN(tst_TovraWiringInventory)
#include "tst_TovraWiringInventory.moc"
