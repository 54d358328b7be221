// The call list against the library and the program: every listed call exists with its listed
// signature (checked at compile time), the list and the header declare the same calls, and the
// program calls exactly the calls the list marks as reached.
#include "platform/tovracore/TovraCore.h"
#include "platform/tovracore/TovraCoreCallList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <type_traits>

namespace {

struct ListedCall
{
    const char *family;
    const char *origin;
    const char *reach;
    const char *name;
    const void *address;
};

// A call missing from the library fails to compile here; one whose signature moved away from the
// list fails the static_assert.
#define TOVRA_CHECK_SIGNATURE(family, origin, reach, name, ret, args)                              \
    static_assert(std::is_same<decltype(&name), ret(*) args>::value,                               \
        #name " does not have the listed signature");
TOVRA_CORE_CALLS(TOVRA_CHECK_SIGNATURE)
#undef TOVRA_CHECK_SIGNATURE

#define TOVRA_LIST_ENTRY(family, origin, reach, name, ret, args)                                   \
    { #family, #origin, #reach, #name, reinterpret_cast<const void *>(&name) },
const ListedCall kCalls[] = { TOVRA_CORE_CALLS(TOVRA_LIST_ENTRY) };
#undef TOVRA_LIST_ENTRY

struct ListedRecord
{
    const char *family;
    const char *type;
    const char *freeFunction;
};

// A record type or free function that is gone fails to compile.
#define TOVRA_RECORD_ENTRY(family, type, freeFunction)                                             \
    { #family, (static_cast<void>(static_cast<type *>(nullptr)), #type),                           \
        (static_cast<void>(&freeFunction), #freeFunction) },
const ListedRecord kRecords[] = { TOVRA_CORE_RECORDS(TOVRA_RECORD_ENTRY) };
#undef TOVRA_RECORD_ENTRY

QString readSource(const QString &relative)
{
    QFile file(QStringLiteral(TOVRA_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString withoutComments(QString text)
{
    static const QRegularExpression block(
        QStringLiteral(R"(/\*.*?\*/)"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression line(QStringLiteral(R"(//[^\n]*)"));
    return text.remove(block).remove(line);
}

// The function names a C header declares (outside comments and struct bodies).
QSet<QString> declaredFunctions(const QString &relative)
{
    const QString text = withoutComments(readSource(relative));
    QSet<QString> names;
    static const QRegularExpression declaration(QStringLiteral(
        R"(^\s*(?:const\s+)?[A-Za-z_]\w*(?:\s+[A-Za-z_]\w*)*[\s*]+([A-Za-z_]\w*)\s*\([^()]*\)\s*$)"));
    static const QRegularExpression separators(QStringLiteral(R"([;{}])"));
    for (const QString &piece : text.split(separators)) {
        QString flat = piece;
        flat.replace(QRegularExpression(
                         QStringLiteral(R"(^\s*#[^\n]*$)"), QRegularExpression::MultilineOption),
            QString());
        flat = flat.simplified();
        const auto match = declaration.match(flat);
        if (match.hasMatch() && !flat.startsWith(QLatin1String("typedef")))
            names.insert(match.captured(1));
    }
    return names;
}

// Program code: every source folder except our platform layers, tests, benchmarks and builds.
QString programText()
{
    const QDir root(QStringLiteral(TOVRA_SOURCE_DIR));
    const QStringList skipped = { QStringLiteral("platform"), QStringLiteral("tests"),
        QStringLiteral("bench"), QStringLiteral("cmake"), QStringLiteral("scripts") };
    QString all;
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (skipped.contains(folder) || folder.startsWith(QLatin1String("build")))
            continue;
        QDirIterator it(root.filePath(folder),
            { QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.c") }, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                all += withoutComments(QString::fromUtf8(file.readAll())) + QLatin1Char('\n');
        }
    }
    return all;
}

QSet<QString> listedNames()
{
    QSet<QString> names;
    for (const ListedCall &call : kCalls)
        names.insert(QString::fromLatin1(call.name));
    return names;
}

QString joined(QSet<QString> names)
{
    QStringList list = names.values();
    list.sort();
    return list.join(QLatin1String(", "));
}

} // namespace

class tst_TovraCoreCallList : public QObject
{
    Q_OBJECT

private slots:
    void everyListedCallHasAnAddressAndAKnownFamily();
    void listAndHeaderDeclareTheSameCalls();
    void programReachesExactlyTheCallsMarkedReached();
    void everyRecordIsFreedByAListedCall();
};

void tst_TovraCoreCallList::everyListedCallHasAnAddressAndAKnownFamily()
{
    const QSet<QString> families = { "Product", "ValueCrypto", "DatabaseKey", "Session",
        "PreRegistration", "Users", "Verification", "Conversations", "MessageDownload",
        "MessageCompose", "UserValidation", "ConvoBackup", "ContactBackup", "ServerRequests",
        "AccountRequests", "Registration", "Provisioning", "LegacyContacts", "ContactBook",
        "StreamCrypto", "FileCrypto", "StatusReplies" };
    QSet<QString> seenFamilies;
    QSet<QString> names;
    for (const ListedCall &call : kCalls) {
        QVERIFY2(call.address, call.name);
        QVERIFY2(families.contains(QString::fromLatin1(call.family)), call.family);
        QVERIFY2(!names.contains(QString::fromLatin1(call.name)), call.name);
        names.insert(QString::fromLatin1(call.name));
        seenFamilies.insert(QString::fromLatin1(call.family));
        const QByteArray origin(call.origin);
        QVERIFY2(origin == "Interface" || origin == "Own", call.name);
        const QByteArray reach(call.reach);
        QVERIFY2(reach == "Reached" || reach == "Unreached", call.name);
    }
    QCOMPARE(seenFamilies, families);
}

void tst_TovraCoreCallList::listAndHeaderDeclareTheSameCalls()
{
    const QSet<QString> declared
        = declaredFunctions(QStringLiteral("platform/tovracore/TovraCore.h"))
        | declaredFunctions(QStringLiteral("platform/tovracore/TovraCoreStatus.h"));
    QVERIFY2(declared.size() > 100, "the header reads as empty: the declaration scan is broken");
    const QSet<QString> listed = listedNames();
    QVERIFY2((declared - listed).isEmpty(),
        qPrintable(QStringLiteral("declared but not listed: ") + joined(declared - listed)));
    QVERIFY2((listed - declared).isEmpty(),
        qPrintable(QStringLiteral("listed but not declared: ") + joined(listed - declared)));
}

void tst_TovraCoreCallList::programReachesExactlyTheCallsMarkedReached()
{
    const QString program = programText();
    QVERIFY(program.contains(QLatin1String("activeSessionContext")));
    QSet<QString> markedReached, reached;
    for (const ListedCall &call : kCalls) {
        const QString name = QString::fromLatin1(call.name);
        if (QByteArray(call.reach) == "Reached")
            markedReached.insert(name);
        const QRegularExpression use(QStringLiteral("\\b%1\\b").arg(name));
        if (program.contains(use))
            reached.insert(name);
    }
    QVERIFY2((markedReached - reached).isEmpty(),
        qPrintable(QStringLiteral("marked reached, no longer called: ")
            + joined(markedReached - reached)));
    QVERIFY2((reached - markedReached).isEmpty(),
        qPrintable(QStringLiteral("called, marked unreached: ") + joined(reached - markedReached)));
}

void tst_TovraCoreCallList::everyRecordIsFreedByAListedCall()
{
    const QSet<QString> listed = listedNames();
    QSet<QString> types;
    for (const ListedRecord &record : kRecords) {
        QVERIFY2(listed.contains(QString::fromLatin1(record.freeFunction)), record.freeFunction);
        QVERIFY2(!types.contains(QString::fromLatin1(record.type)), record.type);
        types.insert(QString::fromLatin1(record.type));
    }
    // Every record type the header defines is in the table.
    const QString header
        = withoutComments(readSource(QStringLiteral("platform/tovracore/TovraCore.h")));
    static const QRegularExpression recordType(QStringLiteral(R"(typedef\s+struct\s+(\w+))"));
    QSet<QString> defined;
    for (auto it = recordType.globalMatch(header); it.hasNext();)
        defined.insert(it.next().captured(1));
    defined.remove(QStringLiteral("tovra_legacy_contact")); // borrowed from a static table
    QVERIFY2((defined - types).isEmpty(),
        qPrintable(QStringLiteral("records without a free function: ") + joined(defined - types)));
}

QTEST_APPLESS_MAIN(tst_TovraCoreCallList)
#include "tst_TovraCoreCallList.moc"
