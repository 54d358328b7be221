// The contact manager's lookups of address-book entries ("/getXUsers.php").

#include "core/model/Contact.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraModelCore.h"
#include "core/model/TovraModelLog.h"

#include <QDebug>

namespace TovraCore {

namespace {

// With phonesOnly the address list simply stays empty; the entry keeps its phones, name and id.
ModelCore::ContactLookupEntry entryOf(const Contact &contact, bool phonesOnly)
{
    ModelCore::ContactLookupEntry entry;
    if (!phonesOnly)
        entry.emails = contact.emails();
    entry.phones = contact.phones();
    entry.name = contact.name();
    entry.id = contact.id();
    return entry;
}

} // namespace

QString TovraContactMan::contactScanString(
    const QList<Contact *> &contacts, bool phonesOnly, const QString &tag)
{
    QList<ModelCore::ContactLookupEntry> entries;
    for (const Contact *contact : contacts) {
        // Null contacts are skipped. If nothing remains, the library is still called, with an
        // empty list.
        if (contact)
            entries.append(entryOf(*contact, phonesOnly));
    }
    int status = 0;
    const QString text = ModelCore::contactScanString(entries, tag, &status);
    setRegistrationContext(&status);
    // hasStatus reads the manager status, so it has to follow setRegistrationContext to speak of
    // this call.
    if (hasStatus())
        qCDebug(lcModel) << "CONTACT MANAGER: contact scan text failed, status" << status;
    return text;
}

QString TovraContactMan::contactQueryString(const Contact *contact)
{
    // Returns before the library is called, so the manager status still describes an earlier call.
    if (!contact)
        return QString();
    qCDebug(lcModel).noquote() << "CONTACT MANAGER: get query string for" << contact->id();
    int status = 0;
    const QString text = ModelCore::contactQueryString(entryOf(*contact, false), &status);
    setRegistrationContext(&status);
    if (hasStatus())
        qCDebug(lcModel) << "CONTACT MANAGER: contact query text failed, status" << status;
    return text;
}

ContactQueryResult TovraContactMan::processContactQueryResult(
    const QByteArray &reply, const QString &text, bool markFoundNow)
{
    int status = 0;
    // Any code but 0 skips the saving below, and the start value -1 does so too when the library
    // sets none. The users are then returned without being stored here.
    int code = -1;
    ContactQueryResult result;
    result.users = ModelCore::contactLookupResult(reply, text, markFoundNow, &code, &status);
    setRegistrationContext(&status);
    result.errorCode = code;
    if (code == 0) {
        for (TovraUser *user : qAsConst(result.users)) {
            // The order matters: the record is marked as changed first, then getUserName is called
            // for its decoding, its result being ignored, so that save comes after the name has
            // been decoded.
            user->dirty = true;
            user->getUserName();
            user->save();
        }
    }
    return result;
}

ContactQueryResult TovraContactMan::contactQueryResult(
    const QByteArray &reply, const Contact *contact)
{
    // The contact's id is the tag that contactQueryString put into the request; the library gets
    // it back along with the reply. Without a contact the text is empty.
    return processContactQueryResult(reply, contact ? contact->id() : QString(), false);
}

ContactQueryResult TovraContactMan::contactScanResult(const QByteArray &reply, const QString &tag)
{
    // Expects the tag that was given to contactScanString for the request this reply answers.
    return processContactQueryResult(reply, tag, false);
}

} // namespace TovraCore
