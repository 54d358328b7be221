// Core-library adapter of the verification video and verify info, the key-verification word list,
// the QR codes of the two-factor set-up, the key upload reply and the conversation backup receipt.

#include "core/api/TovraSessionVerify.h"

#include "core/api/TovraApiLog.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

namespace {

// Output pointers are optional across these adapters: a null one is skipped, so callers can leave
// out what they do not need.
void setOut(int *out, int value)
{
    if (out)
        *out = value;
}

// The signed-in account's inner context; null without a session.
TovraContext *innerContext()
{
    // A pointer that comes back together with an error status is dropped, so callers only have to
    // test for null.
    int status = 0;
    TovraContext *context = activeSessionGetActiveContext(activeSessionContext(), &status);
    return tovraIsError(status) ? nullptr : context;
}

} // namespace

// The CFData made from the input belongs to a temporary that lives until the end of the full
// expression, so it outlasts the library call. The output is converted before the status is
// tested, so that a buffer returned along with an error still goes through the bridge, and only
// then is it discarded.
QByteArray tovraEncryptVerificationData(const QByteArray &data)
{
    CFDataRef encrypted = nullptr;
    const int status
        = encVerificationData(cfOwn(qByteArrayToCFData(data)).get(), &encrypted, nullptr);
    const QByteArray bytes = cfDataToQByteArray(encrypted, true);
    return tovraIsError(status) ? QByteArray() : bytes;
}

QString tovraVerificationDataGetRequestString(const QString &userId, int *status)
{
    // Starts at 0, which TovraStatusStrings words as an internal error, success being 1. A call
    // that never writes its status therefore does not read as a success.
    int st = 0;
    CFStringRef text = activeSessionGetVerificationDataString(
        activeSessionContext(), cfOwn(qStringToCFString(userId)).get(), &st);
    setOut(status, st);
    const QString result = cfStringToQString(text, true);
    return tovraIsError(st) ? QString() : result;
}

QString tovraVerificationDataSetRequestString(const QByteArray &encrypted, int *status)
{
    int st = 0;
    CFStringRef text = activeSessionSetVerificationDataString(
        activeSessionContext(), cfOwn(qByteArrayToCFData(encrypted)).get(), &st);
    setOut(status, st);
    const QString result = cfStringToQString(text, true);
    return tovraIsError(st) ? QString() : result;
}

QByteArray tovraVerificationDataResult(
    const QByteArray &reply, const QByteArray &key, int *version, int *status, QString *dataHash)
{
    int st = 0;
    TovraVerificationData *record = nullptr;
    // The library takes the key first and the reply second, the reverse of this function's own
    // parameters. Both are CFData, so the compiler would not notice a swap.
    getVerificationDataResult(
        cfOwn(qByteArrayToCFData(key)).get(), cfOwn(qByteArrayToCFData(reply)).get(), &record, &st);
    setOut(status, st);
    setOut(version, record ? record->version : 0);
    if (dataHash)
        *dataHash = record ? cfStringToQString(record->hash, false) : QString();
    // The record still owns its data and hash, hence the false flag. Both have to be converted
    // before freeVerificationData; without a record the results are an empty array, an empty hash
    // and version 0.
    const QByteArray video = record ? cfDataToQByteArray(record->data, false) : QByteArray();
    freeVerificationData(record);
    return video;
}

QByteArray tovraCommitDefaultVerifyInfo()
{
    // The default info is read whether or not there is a session, and the commit is skipped
    // without one. Non-empty bytes therefore do not prove that a commit took place.
    const QByteArray info = cfDataToQByteArray(tovraVerifyGetDefaultInfo(), true);
    if (TovraContext *context = innerContext())
        tovraContextCommitVerifyInfo(context);
    return info;
}

QByteArray tovraSetVerifyInfo(const QString &text)
{
    // The text has to be installed before the default info is read, or the returned bytes would
    // describe the info from before the call. Without a session nothing is installed and the
    // current default comes back.
    if (TovraContext *context = innerContext())
        tovraContextVerifySetVInfo(context, cfOwn(qStringToCFString(text)).get());
    return cfDataToQByteArray(tovraVerifyGetDefaultInfo(), true);
}

QString tovraContextVerifyDataHash()
{
    TovraContext *context = innerContext();
    return context ? cfStringToQString(tovraContextVerifyGetDataHashFromInfo(context), true)
                   : QString();
}

QByteArray tovraContextVerifyDataKey()
{
    TovraContext *context = innerContext();
    return context ? cfDataToQByteArray(tovraContextVerifyGetDataKeyFromInfo(context), true)
                   : QByteArray();
}

QStringList tovraWordsFromData(const QByteArray &data)
{
    // Empty data never reaches the library, yet it gives the same empty list and log line as a
    // failed conversion.
    const QStringList words = data.isEmpty()
        ? QStringList()
        : cfArrayToQStringList(wordMongerDataToWords(cfOwn(qByteArrayToCFData(data)).get()), true);
    if (words.isEmpty())
        qCDebug(lcApi) << "wordMongerDataToWords failed!";
    return words;
}

bool tovraLoadWordList(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A blank line is appended as an empty string, so the list holds one entry for each line read.
    // An empty file still reaches wordMongerInit, whose answer becomes the result.
    QStringList lines;
    QTextStream stream(&file);
    while (!stream.atEnd())
        lines.append(stream.readLine());
    return wordMongerInit(CFStringArray(qStringListToCFArrayWithEmpty(lines)).get());
}

QStringList tovraQRCodesResult(const QByteArray &reply, int *apiCode, int *status)
{
    int st = 0;
    // Starts at -1 because 0 is the server's success code; a reply that yields no code must not
    // pass for a success.
    int api = -1;
    CFArrayRef codes = activeSessionProcessQRCodes(
        activeSessionContext(), cfOwn(qByteArrayToCFData(reply)).get(), &api, &st);
    setOut(status, st);
    setOut(apiCode, api);
    // The array stays with the library, hence the false flag, and goes back through its own free
    // function once the strings are converted.
    const QStringList list = cfArrayToQStringList(codes, false);
    if (codes)
        activeSessionFreeQRCodes(codes);
    return list;
}

bool tovraTakeConvoBackupReceipt(TovraConvoBackupReceipt *receipt, QString *text, QByteArray *blob)
{
    if (!receipt)
        return false;
    // Both parts have to be converted before the receipt is freed. The receipt is freed even when
    // text and blob are null, so after a true result the caller's pointer is dangling.
    if (text)
        *text = cfStringToQString(receipt->request, false);
    if (blob)
        *blob = cfDataToQByteArray(receipt->blob, false);
    freeTovraConvoBackupReceipt(receipt);
    return true;
}

int tovraKeyUploadResult(const QByteArray &reply, int *status)
{
    int st = 0;
    // The code is returned even when the core status is an error, so a caller has to look at
    // *status before relying on it.
    const int api = tovraGetKeyUploadResult(cfOwn(qByteArrayToCFData(reply)).get(), &st);
    setOut(status, st);
    return api;
}
