// The call list against the library and the program: every listed call exists with its listed
// signature (checked at compile time), the list and the header declare the same calls, the
// program calls exactly the calls the list marks as reached, and every call that builds a request
// text has a test where the server half reads it.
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

// One row of kCalls. TOVRA_LIST_ENTRY turns the macro arguments into strings, so the tests compare
// the exact spelling used in the list, while the address and both flags are worked out by the
// compiler from the real function and its listed return type.
struct ListedCall
{
    const char *family;
    // Either "Interface" or "Own"; the first test refuses other spellings.
    const char *origin;
    // Either "Reached" or "Unreached", held against the program's sources by
    // programReachesExactlyTheCallsMarkedReached.
    const char *reach;
    const char *name;
    // Taking the address makes the linker look for a definition, so a call that is only declared
    // cannot get into a built test.
    const void *address;
    // True only when the listed return type is exactly CFStringRef; a pointer to a record leaves
    // it false even if the record holds a text.
    bool returnsText;
    // Comes from CarriesRequest of the return type, which is how a call that hands back its
    // request inside a record is recognised.
    bool returnsRequestRecord;
};

// Records that carry a request text beside what they return.
template <typename T> struct CarriesRequest : std::false_type
{
};
// The specialisations are on the pointer type because that is what the list gives as return type;
// the bare struct would match nothing and fall back to false. A new record that carries a request
// text needs its own specialisation, or its call, once in the request list, is reported as
// building no request text.
template <> struct CarriesRequest<TovraRegistrationJson *> : std::true_type
{
};
template <> struct CarriesRequest<TovraKeygenReceipt *> : std::true_type
{
};
template <> struct CarriesRequest<TovraComposeReceipt *> : std::true_type
{
};
template <> struct CarriesRequest<TovraConvoBackupReceipt *> : std::true_type
{
};
template <> struct CarriesRequest<TovraRegReceipt *> : std::true_type
{
};

// A call missing from the library fails to compile here; one whose signature moved away from the
// list fails the static_assert.
#define TOVRA_CHECK_SIGNATURE(family, origin, reach, name, ret, args)                              \
    static_assert(std::is_same<decltype(&name), ret(*) args>::value,                               \
        #name " does not have the listed signature");
// Expands to one static_assert for each listed call. The args column brings its own parentheses,
// so a return type CFStringRef with args (int) forms the pointer type CFStringRef(*)(int), which
// must be the same type as the address of the function, not merely convertible to it.
TOVRA_CORE_CALLS(TOVRA_CHECK_SIGNATURE)
#undef TOVRA_CHECK_SIGNATURE

#define TOVRA_LIST_ENTRY(family, origin, reach, name, ret, args)                                   \
    { #family, #origin, #reach, #name, reinterpret_cast<const void *>(&name),                      \
        std::is_same<ret, CFStringRef>::value, CarriesRequest<ret>::value },
const ListedCall kCalls[] = { TOVRA_CORE_CALLS(TOVRA_LIST_ENTRY) };
#undef TOVRA_LIST_ENTRY

// One row of kRecords: a record type and the function that releases it, both kept as text for
// comparison with the listed calls and with the header.
struct ListedRecord
{
    const char *family;
    const char *type;
    // Must itself be a listed call, which everyRecordIsFreedByAListedCall looks up by name.
    const char *freeFunction;
};

// A record type or free function that is gone fails to compile.
#define TOVRA_RECORD_ENTRY(family, type, freeFunction)                                             \
    { #family, (static_cast<void>(static_cast<type *>(nullptr)), #type),                           \
        (static_cast<void>(&freeFunction), #freeFunction) },
// Each entry uses the comma operator: the left side names the type or function only so that the
// compiler has to resolve it, the cast to void discards the result, and the right side supplies
// the string that is stored.
const ListedRecord kRecords[] = { TOVRA_CORE_RECORDS(TOVRA_RECORD_ENTRY) };
#undef TOVRA_RECORD_ENTRY

// One row of kRequests: a call that builds a request text and the server path that the text is
// meant for.
struct RequestCall
{
    const char *name;
    // A path that starts with a slash and ends in .php, written exactly as the loopback deployment
    // quotes it.
    const char *endpoint;
};

// A request call that is not a listed call fails to compile.
#define TOVRA_REQUEST_ENTRY(name, endpoint) { (static_cast<void>(&name), #name), endpoint },
// The same comma trick as in kRecords, applied to the call only. The endpoint is a plain string
// the compiler cannot check, so everyRequestEndpointIsServedByTheLoopbackDeployment searches for
// it in the sources.
const RequestCall kRequests[] = { TOVRA_CORE_REQUESTS(TOVRA_REQUEST_ENTRY) };
#undef TOVRA_REQUEST_ENTRY

// Where the server half reads each request text and answers it: the test file (under tests/) and
// the function in it that builds the text and hands it to the server half.
struct ServerHalfTest
{
    // Must be a name from kRequests; a row for any other call fails as "not a request".
    const char *call;
    const char *file;
    // The bare name without its class. It may be a helper as well as a test slot, since
    // functionBody accepts any member function defined in the file.
    const char *function;
};

// Every call in kRequests needs at least one row here. Rows may share a function:
// networkMembershipThroughTheServerHalf stands for five calls. The call's name has to appear in
// the body of the named function itself, so when a test builds the text through a helper, the row
// must name the helper.
const ServerHalfTest kServerHalfTests[] = {
    { "activeSessionDefaultServerHeaderString", "platform/tovracore/tst_TovraCoreContactBook.cpp",
        "qrCodesOfTheAccount" },
    { "activeSessionGetVerificationDataString", "platform/tovracore/tst_TovraCoreVerify.cpp",
        "fetchVideo" },
    { "activeSessionSetVerificationDataString", "platform/tovracore/tst_TovraCoreVerify.cpp",
        "uploadVideo" },
    { "activeSessionGenerateEcKeys", "platform/tovracore/tst_TovraCoreMessages.cpp",
        "keyGenerationAndUpload" },
    { "activeSessionMessageCheckString", "support/deployment/tst_TovraLoopbackDeployment.cpp",
        "check" },
    { "activeSessionDownloadMsgString", "support/deployment/tst_TovraLoopbackDeployment.cpp",
        "download" },
    { "activeSessionAckMsgOpenString", "support/deployment/tst_TovraLoopbackDeployment.cpp",
        "ack" },
    { "activeSessionEncodeGetReceipt", "platform/tovracore/tst_TovraCoreMessages.cpp", "send" },
    { "activeSessionGetUserValidationString", "platform/tovracore/tst_TovraCoreValidation.cpp",
        "requestText" },
    { "activeSessionGetConvoUploadString", "platform/tovracore/tst_TovraCoreBackup.cpp",
        "convoBackupOutAndIn" },
    { "activeSessionGetConvoDownloadString", "platform/tovracore/tst_TovraCoreBackup.cpp",
        "convoBackupOutAndIn" },
    { "activeSessionSetBackupString", "platform/tovracore/tst_TovraCoreBackup.cpp",
        "contactBackupOutAndIn" },
    { "activeSessionGetBackupString", "platform/tovracore/tst_TovraCoreBackup.cpp",
        "contactBackupOutAndIn" },
    { "activeSessionLoginString", "platform/tovracore/tst_TovraCoreRequests.cpp", "loginText" },
    { "activeSessionGetUserProfileString", "platform/tovracore/tst_TovraCoreRequests.cpp",
        "ownPictureSetAndFetchedThroughTheServerHalf" },
    { "activeSessionSetUserProfileString", "platform/tovracore/tst_TovraCoreRequests.cpp",
        "ownPictureSetAndFetchedThroughTheServerHalf" },
    { "activeSessionGetSelfQueryString", "platform/tovracore/tst_TovraCoreAccount.cpp",
        "identitiesAndDevicesThroughTheServerHalf" },
    { "activeSessionGetNetworkInfoString", "platform/tovracore/tst_TovraCoreAccount.cpp",
        "networkMembershipThroughTheServerHalf" },
    { "activeSessionGetNetworkInvitesString", "platform/tovracore/tst_TovraCoreAccount.cpp",
        "networkMembershipThroughTheServerHalf" },
    { "activeSessionJoinNetworkString", "platform/tovracore/tst_TovraCoreAccount.cpp",
        "networkMembershipThroughTheServerHalf" },
    { "activeSessionRefuseNetworkString", "platform/tovracore/tst_TovraCoreAccount.cpp",
        "networkMembershipThroughTheServerHalf" },
    { "activeSessionInviteUsersString", "platform/tovracore/tst_TovraCoreAccount.cpp",
        "networkMembershipThroughTheServerHalf" },
    { "activeSessionIDConnectString", "platform/tovracore/tst_TovraCoreAccount.cpp",
        "identitiesAndDevicesThroughTheServerHalf" },
    { "activeSessionIDConnectVerifyString", "platform/tovracore/tst_TovraCoreAccount.cpp",
        "identitiesAndDevicesThroughTheServerHalf" },
    { "activeSessionSuspendAccountString", "platform/tovracore/tst_TovraCoreAccount.cpp",
        "twoFactorAndTerminationThroughTheServerHalf" },
    { "activeSessionSuspendDeviceString", "platform/tovracore/tst_TovraCoreAccount.cpp",
        "identitiesAndDevicesThroughTheServerHalf" },
    { "activeSessionGetConfirmTwoFactorString", "platform/tovracore/tst_TovraCoreAccount.cpp",
        "twoFactorAndTerminationThroughTheServerHalf" },
    { "activeSessionGetInitCallString", "platform/tovracore/tst_TovraCoreAccount.cpp",
        "callSetUpThroughTheServerHalf" },
    { "tovraEncryptServerRegistration", "platform/tovracore/tst_TovraCoreRequests.cpp",
        "registrationEnvelopeRoundTrip" },
    { "tovraCheckRegistrationString", "platform/tovracore/tst_TovraCoreRegistration.cpp",
        "existingAccountNeedsSaltAndRightPassword" },
    { "tovraCheckRegistrationGetSaltString", "platform/tovracore/tst_TovraCoreRegistration.cpp",
        "existingAccountNeedsSaltAndRightPassword" },
    { "tovraCommitRegistration", "platform/tovracore/tst_TovraCoreRegistration.cpp",
        "addsDeviceToExistingAccount" },
    { "activeSessionInitPasswordChangeString", "platform/tovracore/tst_TovraCoreRegistration.cpp",
        "changeText" },
    { "activeSessionGet117MigrationString", "platform/tovracore/tst_TovraCoreRegistration.cpp",
        "migrationMovesTheSignInKey" },
    { "tovraProvisionUserString", "platform/tovracore/tst_TovraCoreProvisioning.cpp",
        "verificationDataIsBoundToItsStep" },
    { "activeSessionContactScanString", "platform/tovracore/tst_TovraCoreContactBook.cpp",
        "scanFindsOwnersOfAnyAddress" },
    { "activeSessionContactQueryString", "platform/tovracore/tst_TovraCoreContactBook.cpp",
        "queryOfOneEntryEchoesItsId" },
};

// Reads a file given relative to the source root. TOVRA_SOURCE_DIR has to be a string literal, as
// it is joined with the slash at compile time.
QString readSource(const QString &relative)
{
    QFile file(QStringLiteral(TOVRA_SOURCE_DIR "/") + relative);
    // A file that cannot be opened gives an empty string instead of an error, so a caller has to
    // check for emptiness where a missing file must fail the test.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Takes the text by value and edits that copy. The searches run on the result, so a name that is
// mentioned only in a comment does not count as a declaration, a call or an endpoint.
QString withoutComments(QString text)
{
    // The lazy match ends each block at its first closing mark; a greedy one would also swallow
    // the code between the first and the last block comment. The dot must match newlines for
    // blocks that span lines.
    static const QRegularExpression block(
        QStringLiteral(R"(/\*.*?\*/)"), QRegularExpression::DotMatchesEverythingOption);
    // Stops before the newline, so the line structure survives for the later removal of
    // preprocessor lines.
    static const QRegularExpression line(QStringLiteral(R"(//[^\n]*)"));
    return text.remove(block).remove(line);
}

// The function names a C header declares (outside comments and struct bodies).
QSet<QString> declaredFunctions(const QString &relative)
{
    const QString text = withoutComments(readSource(relative));
    QSet<QString> names;
    // Matches a whole flattened piece: a return type, blanks or stars, the name, and one pair of
    // parentheses with none nested inside. "CFStringRef makeText(int n)" captures makeText, while
    // a struct field such as "int count" has no parentheses and is passed over.
    static const QRegularExpression declaration(QStringLiteral(
        R"(^\s*(?:const\s+)?[A-Za-z_]\w*(?:\s+[A-Za-z_]\w*)*[\s*]+([A-Za-z_]\w*)\s*\([^()]*\)\s*$)"));
    // Cutting at semicolons and braces leaves each prototype, and each struct field, as a piece of
    // its own.
    static const QRegularExpression separators(QStringLiteral(R"([;{}])"));
    for (const QString &piece : text.split(separators)) {
        QString flat = piece;
        // Directives end without a semicolon, so they stick to the front of the declaration that
        // follows and would break the anchored match. They have to go before simplified(), which
        // folds the newlines into blanks and leaves no line ends to find them by.
        flat.replace(QRegularExpression(
                         QStringLiteral(R"(^\s*#[^\n]*$)"), QRegularExpression::MultilineOption),
            QString());
        flat = flat.simplified();
        const auto match = declaration.match(flat);
        // A typedef of a function type, such as "typedef void callback(int n)", has the shape of a
        // prototype and would otherwise be taken for a call.
        if (match.hasMatch() && !flat.startsWith(QLatin1String("typedef")))
            names.insert(match.captured(1));
    }
    return names;
}

// Program code: every source folder except our platform layers, tests, benchmarks and builds.
QString programText()
{
    // Only folders directly below the root are considered, so sources lying in the root itself are
    // not part of the text.
    const QDir root(QStringLiteral(TOVRA_SOURCE_DIR));
    const QStringList skipped = { QStringLiteral("platform"), QStringLiteral("tests"),
        QStringLiteral("bench"), QStringLiteral("cmake"), QStringLiteral("scripts") };
    QString all;
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The listed folders are skipped by exact name, build folders by prefix, so both "build"
        // and "build-debug" drop out. Reading the tests or the platform layer would make calls
        // look reached merely because they are defined or tested there.
        if (skipped.contains(folder) || folder.startsWith(QLatin1String("build")))
            continue;
        QDirIterator it(root.filePath(folder),
            { QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.c") }, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // Comments are stripped file by file, and the newline added after each file keeps its
            // last word from running into the first word of the next, which would hide a name from
            // the whole-word search.
            if (file.open(QIODevice::ReadOnly))
                all += withoutComments(QString::fromUtf8(file.readAll())) + QLatin1Char('\n');
        }
    }
    return all;
}

// The body of a member function defined in a test file (from its opening brace to the matching
// one); empty when the file defines no such function.
QString functionBody(const QString &text, const QString &function)
{
    // Wants a class qualifier, the name, a parameter list and an opening brace with no semicolon
    // or other brace before it. A qualified call such as "Helper::send(x);" reaches its semicolon
    // first and is not taken for the definition.
    const QRegularExpression definition(
        QStringLiteral(R"(\w+::%1\s*\([^;{]*\)[^;{]*\{)").arg(function));
    const auto match = definition.match(text);
    if (!match.hasMatch())
        return {};
    // The match has already consumed the opening brace, so counting starts at one. For "{ if (x) {
    // g(); } }" the depth goes 1, 2, 1, 0, and i stops just past the last brace.
    int depth = 1;
    int i = match.capturedEnd();
    for (; i < text.size() && depth > 0; ++i) {
        if (text.at(i) == QLatin1Char('{'))
            ++depth;
        else if (text.at(i) == QLatin1Char('}'))
            --depth;
    }
    // The closing brace is part of the result, so even a function with nothing in it returns "}"
    // and stays distinct from one that was not found.
    return text.mid(match.capturedEnd(), i - match.capturedEnd());
}

// Being a set, this hides a name listed twice; everyListedCallHasAnAddressAndAKnownFamily is where
// duplicates are caught.
QSet<QString> listedNames()
{
    QSet<QString> names;
    for (const ListedCall &call : kCalls)
        names.insert(QString::fromLatin1(call.name));
    return names;
}

// A QSet has no dependable order, so the names are sorted to make the same failure always print
// the same message.
QString joined(QSet<QString> names)
{
    QStringList list = names.values();
    list.sort();
    return list.join(QLatin1String(", "));
}

} // namespace

// The slots share no state: each one compares the compiled tables with each other or with source
// text read afresh from disk, so they can be run singly and in any order.
class tst_TovraCoreCallList : public QObject
{
    Q_OBJECT

private slots:
    void everyListedCallHasAnAddressAndAKnownFamily();
    void listAndHeaderDeclareTheSameCalls();
    void programReachesExactlyTheCallsMarkedReached();
    void everyRecordIsFreedByAListedCall();
    void everyCallThatBuildsARequestIsListedAsOne();
    void everyRequestEndpointIsServedByTheLoopbackDeployment();
    void everyRequestHasAServerHalfTest();
};

void tst_TovraCoreCallList::everyListedCallHasAnAddressAndAKnownFamily()
{
    // The families are checked in both directions: a call with an unknown family fails in the
    // loop, and a family left without calls fails in the comparison at the end. Adding or retiring
    // a family therefore means editing this set too.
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
        // Wrapped in QByteArray so that == compares the characters; on two plain char pointers it
        // would compare addresses.
        const QByteArray origin(call.origin);
        QVERIFY2(origin == "Interface" || origin == "Own", call.name);
        const QByteArray reach(call.reach);
        // The spelling matters because the reach test looks only for "Reached": a mistyped mark
        // would silently count as unreached.
        QVERIFY2(reach == "Reached" || reach == "Unreached", call.name);
    }
    QCOMPARE(seenFamilies, families);
}

void tst_TovraCoreCallList::listAndHeaderDeclareTheSameCalls()
{
    const QSet<QString> declared
        = declaredFunctions(QStringLiteral("platform/tovracore/TovraCore.h"))
        | declaredFunctions(QStringLiteral("platform/tovracore/TovraCoreStatus.h"));
    // An unreadable header yields an empty set, and the "declared but not listed" check below
    // would then pass with nothing to compare. The threshold makes a failed scan show up as such.
    QVERIFY2(declared.size() > 100, "the header reads as empty: the declaration scan is broken");
    const QSet<QString> listed = listedNames();
    // The two differences are checked apart so that the message says which side lacks the name.
    QVERIFY2((declared - listed).isEmpty(),
        qPrintable(QStringLiteral("declared but not listed: ") + joined(declared - listed)));
    QVERIFY2((listed - declared).isEmpty(),
        qPrintable(QStringLiteral("listed but not declared: ") + joined(listed - declared)));
}

void tst_TovraCoreCallList::programReachesExactlyTheCallsMarkedReached()
{
    const QString program = programText();
    // Makes sure the program's sources were really read, before missing names are blamed on the
    // marks.
    QVERIFY(program.contains(QLatin1String("activeSessionContext")));
    QSet<QString> markedReached, reached;
    for (const ListedCall &call : kCalls) {
        const QString name = QString::fromLatin1(call.name);
        if (QByteArray(call.reach) == "Reached")
            markedReached.insert(name);
        // The word boundaries keep a name from being found inside a longer one. Any whole-word
        // mention outside comments counts, so handing the function on as a pointer marks it
        // reached as well.
        const QRegularExpression use(QStringLiteral("\\b%1\\b").arg(name));
        if (program.contains(use))
            reached.insert(name);
    }
    // A call the program has dropped must have its mark changed to Unreached, and a newly used one
    // to Reached; the check after this one covers the second case.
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
        // One row per type, so that a record cannot have two competing free functions.
        QVERIFY2(!types.contains(QString::fromLatin1(record.type)), record.type);
        types.insert(QString::fromLatin1(record.type));
    }
    // Every record type the header defines is in the table.
    const QString header
        = withoutComments(readSource(QStringLiteral("platform/tovracore/TovraCore.h")));
    // Captures the struct tag, not the typedef name after the closing brace, so a type is found in
    // the table only if it is listed under the same name as its tag.
    static const QRegularExpression recordType(QStringLiteral(R"(typedef\s+struct\s+(\w+))"));
    QSet<QString> defined;
    for (auto it = recordType.globalMatch(header); it.hasNext();)
        defined.insert(it.next().captured(1));
    defined.remove(QStringLiteral("tovra_legacy_contact")); // borrowed from a static table
    QVERIFY2((defined - types).isEmpty(),
        qPrintable(QStringLiteral("records without a free function: ") + joined(defined - types)));
}

// A request text comes back as an "activeSession...String" text (the value family's are no
// requests) or in a record that carries one: exactly these calls are in the request list.
void tst_TovraCoreCallList::everyCallThatBuildsARequestIsListedAsOne()
{
    // Collected from the table first, with duplicates refused, then compared both ways with what
    // the call list implies.
    QSet<QString> requests;
    for (const RequestCall &request : kRequests) {
        QVERIFY2(!requests.contains(QString::fromLatin1(request.name)), request.name);
        requests.insert(QString::fromLatin1(request.name));
    }
    QSet<QString> builders;
    for (const ListedCall &call : kCalls) {
        const QString name = QString::fromLatin1(call.name);
        // Covers calls such as activeSessionLoginString. activeSessionGenerateEcKeys lacks the
        // ending and tovraProvisionUserString the prefix, so those can count only through the
        // record they return.
        const bool namedAsText = name.startsWith(QLatin1String("activeSession"))
            && name.endsWith(QLatin1String("String"));
        if ((call.returnsText && namedAsText && QByteArray(call.family) != "ValueCrypto")
            || call.returnsRequestRecord)
            builders.insert(name);
    }
    QVERIFY2((builders - requests).isEmpty(),
        qPrintable(QStringLiteral("builds a request, not in the request list: ")
            + joined(builders - requests)));
    QVERIFY2((requests - builders).isEmpty(),
        qPrintable(QStringLiteral("in the request list, builds no request text: ")
            + joined(requests - builders)));
}

void tst_TovraCoreCallList::everyRequestEndpointIsServedByTheLoopbackDeployment()
{
    QString deployment;
    // Without the Subdirectories flag only files directly in this folder are read, and only those
    // whose names start with Tovra; an endpoint registered elsewhere counts as not served.
    QDirIterator it(QStringLiteral(TOVRA_SOURCE_DIR "/tests/support/deployment"),
        { QStringLiteral("Tovra*.cpp") }, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            deployment += withoutComments(QString::fromUtf8(file.readAll()));
    }
    QVERIFY2(deployment.contains(QLatin1String("addEndpoint")), "the deployment reads as empty");
    for (const RequestCall &request : kRequests) {
        const QString endpoint = QString::fromLatin1(request.endpoint);
        QVERIFY2(endpoint.startsWith(QLatin1Char('/')) && endpoint.endsWith(QLatin1String(".php")),
            request.name);
        // The quotes are part of the search, so the entire literal must match: "/login.php" is not
        // satisfied by a deployment that only has "/v2/login.php".
        QVERIFY2(deployment.contains(QLatin1Char('"') + endpoint + QLatin1Char('"')),
            qPrintable(
                QStringLiteral("%1: %2 is not served").arg(QLatin1String(request.name), endpoint)));
    }
}

// The table above names a real function of a test that uses the server half, and that function
// builds the request it is listed for.
void tst_TovraCoreCallList::everyRequestHasAServerHalfTest()
{
    QSet<QString> requests, covered;
    for (const RequestCall &request : kRequests)
        requests.insert(QString::fromLatin1(request.name));
    // The checks on a row run from the table outwards: known request, readable file, server half
    // included, function found, call named in it. Each failure message thus points at the first
    // thing that is wrong with the row.
    for (const ServerHalfTest &test : kServerHalfTests) {
        const QString call = QString::fromLatin1(test.call);
        const QString where
            = QStringLiteral("%1 in %2::%3")
                  .arg(call, QLatin1String(test.file), QLatin1String(test.function));
        QVERIFY2(requests.contains(call), qPrintable(where + QStringLiteral(": not a request")));
        const QString source
            = withoutComments(readSource(QStringLiteral("tests/") + QLatin1String(test.file)));
        QVERIFY2(!source.isEmpty(), qPrintable(where + QStringLiteral(": no such file")));
        // Looked for after the comments are gone, so an include that is commented out does not
        // count.
        QVERIFY2(source.contains(QLatin1String("#include \"support/tovracore/"))
                || source.contains(QLatin1String("#include \"support/deployment/")),
            qPrintable(where + QStringLiteral(": the file does not use the server half")));
        const QString body = functionBody(source, QLatin1String(test.function));
        QVERIFY2(!body.isEmpty(), qPrintable(where + QStringLiteral(": no such function")));
        QVERIFY2(body.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(call))),
            qPrintable(where + QStringLiteral(": the function does not build it")));
        // Reached only after the row has passed all its checks, so a call counts as covered by a
        // verified row and not by its mere presence in the table.
        covered.insert(call);
    }
    QVERIFY2((requests - covered).isEmpty(),
        qPrintable(
            QStringLiteral("requests without a server-half test: ") + joined(requests - covered)));
}

// Runs without an application object, which is enough for tests that only read files and match
// text. The moc output is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_APPLESS_MAIN(tst_TovraCoreCallList)
#include "tst_TovraCoreCallList.moc"
