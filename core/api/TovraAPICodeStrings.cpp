/*
 * Turns numeric API result codes into translated sentences for the user. The constructor fills a
 * hash from code to text and one default text; codeText builds the single instance on its first
 * call and only reads it afterwards. A lookup picks the text for the code, or the default, and
 * then puts the caller's argument in place of %1. Because the texts are fixed at that first call,
 * the translator and the runtime's start-up mode must be in place before it.
 */
#include "core/api/TovraAPICodeStrings.h"

#include "core/runtime/TovraRuntimeGlobals.h"

#include <memory>

#ifndef TOVRA_SUPPORT_EMAIL
// A build may define its own address. It has to be a quoted literal, because QStringLiteral below
// pastes a prefix onto it.
#define TOVRA_SUPPORT_EMAIL "support@tovra.com"
#endif

TovraAPICodeStrings::TovraAPICodeStrings()
{
    // Appended after tr() rather than written inside it: tr() looks texts up by a fixed literal,
    // and this address can differ between builds.
    const QString support = QStringLiteral(TOVRA_SUPPORT_EMAIL);
    auto &t = m_texts;
    // Each English literal is also the key of its translation, so rewording one shows the English
    // text in other languages until their catalogues follow.
    t.insert(-2, tr("Tovra status unknown."));
    t.insert(-1, tr("Tovra status is blob."));
    t.insert(0, tr("Tovra status OK."));
    t.insert(1, tr("Unexpected Tovra database error."));
    t.insert(2, tr("%1 is not a valid tovraID."));
    t.insert(3,
        tr("Your Tovra ID has been suspended. If you feel this is in error please contact us by "
           "email at ")
            + support);
    t.insert(4,
        tr("Your account is currently suspended. \nIf you feel this is in error, please contact ")
            + support);
    t.insert(5, tr("Device not in the account"));
    // Read once here: the start-up mode does not change after the runtime started.
    t.insert(6,
        (clientVariant == 0 || clientVariant == 2) ? tr("Tovra ID already exists")
                                                   : tr("Email already exists"));
    t.insert(7, tr("App already exists"));
    t.insert(8, tr("Device ID change detected."));
    t.insert(9, tr("Validation Error"));
    t.insert(10, tr("Your current privacy settings do not allow you to message %1."));
    t.insert(11, tr("%1 is not currently accepting messages from you."));
    t.insert(12,
        tr("The username you entered does not currently have Sync mode enabled. \n"
           "Please enable it from the Account screen on an existing device."));
    t.insert(13, tr("Either the username or password you entered was invalid."));
    t.insert(14,
        tr("A maximum amount of attempts has been reached while trying to Sync this Tovra ID "
           "within the last 24 hours.  Please try again after waiting 24 hours.  If you "
           "believe this is an error, please contact Tovra support."));
    t.insert(15,
        tr("You have previously logged in to Tovra using an Android device \nwith the tag %1. "
           "\nTap \"Continue\" to suspend your old app and continue or tap \"Cancel\"  \n"
           "to go back and change the tag you have selected."));
    t.insert(16, tr("Empty user list."));
    t.insert(17, tr("AES Decryption Error."));
    t.insert(18, tr("SIEM Rate Limit."));
    t.insert(19, tr("Device banned"));
    t.insert(20, tr("Cache OK"));
    t.insert(21,
        tr("Tovra has detected that your privacy list is out of date \nand is currently being "
           "updated. Please retry when the update has completed."));
    t.insert(22, tr("You can't perform a search for your own username."));
    t.insert(23, tr("ECC max keys."));
    t.insert(24, tr("%1 is currently not an active user."));
    t.insert(25, tr("Voice connection error."));
    t.insert(26, tr("Migration error."));
    t.insert(27, tr("Sync error."));
    t.insert(28,
        tr("An unknown error has occured while registering your account.  If you continue to "
           "see this message, please contact Tovra support."));
    t.insert(29, tr("Invalid business email domain"));
    t.insert(30, tr("Wrong cell auth code"));
    t.insert(31, tr("attempt to join the specified network is invalid/unauthorized"));
    // Code 32 has no entry, nor have 36 to 49, so they get the default text.
    t.insert(33, tr("Registration Token has expired"));
    t.insert(34, tr("Cannot provision into SCIF network"));
    t.insert(35, tr("Cannot provision into VANTA network"));
    // Same text as code 25, so a displayed message does not always identify its code.
    t.insert(50, tr("Voice connection error."));
    t.insert(51, tr("User not migrated"));
    t.insert(52, tr("Two-factor authentication enabled, login requires one-time passcode."));
    t.insert(
        53, tr("Two-factor authentication already enabled, 2FA configuration request denied."));
    t.insert(54, tr("User Key already set."));
    t.insert(55, tr("SSO Provisioning failed."));
    t.insert(56, tr("SSO Session has expired, please reauthenticate to log back in."));
    t.insert(
        57, tr("SSO Session tokens are invlaid for login, please reauthenticate to log back in."));
    t.insert(-33,
        tr("Automatic verification of %1 key has failed. If this error persists, please contact ")
            + support);
    t.insert(-34, tr("No verified apps found for %1"));
    // Here %1 stands for an activity, such as "signing in", whereas code 2 takes an ID in that
    // place.
    m_defaultText
        = tr("An unknown error has occurred while %1. \nIf you continue to see this message "
             "please contact Tovra support.");
}

QString TovraAPICodeStrings::codeText(int code, const QString &argument)
{
    // Function-local static: one-time, thread-safe construction; destroyed at process exit.
    static const std::unique_ptr<TovraAPICodeStrings> instance(new TovraAPICodeStrings);
    // value() does not insert a missing key, and nothing changes the hash after construction, so
    // threads can look up at the same time without a lock. Code -100, set locally when no answer
    // came, has no entry and yields the default.
    const QString text = instance->m_texts.value(code, instance->m_defaultText);
    // Only texts with a placeholder take the argument: arg() on one without would warn, naming it.
    if (argument.isEmpty() || !text.contains(QLatin1String("%1")))
        return text;
    // Code 2 with the argument AB12 gives "AB12 is not a valid tovraID."; code 0 has no
    // placeholder and has already returned above.
    return text.arg(argument);
}
