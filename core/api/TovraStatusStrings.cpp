/*
 * Turns a core status number into a sentence for the user by way of one switch, with a fallback
 * that shows the bare number. The static statusText is the way in: it builds a short-lived object
 * and asks it for the text. Nothing is stored between calls, so each lookup stands alone.
 */
#include "core/api/TovraStatusStrings.h"

QString TovraStatusStrings::statusText(int code)
{
    // text() is not static, so an instance is needed, and the private constructor keeps its
    // creation inside the class. The object has no members of its own, so concurrent calls share
    // no state through it.
    const TovraStatusStrings strings;
    return strings.text(code);
}

QString TovraStatusStrings::text(int code) const
{
    // Core codes do not follow the server's convention: here 1 is success and 0 an error, whereas
    // a server code of 0 means success. The cases run without a gap from 1 down to -31, with -201
    // standing apart.
    switch (code) {
    case 1:
        return tr("Success!");
    case 0:
        return tr("Internal error inside the libTovraCore library.");
    case -1:
        // TovraSocketRequestContext also sets -1 for network failures, but with an errorText of
        // its own that says more than this general sentence.
        return tr("An unknown error has occurred.");
    case -2:
        // Adjacent literals are joined into one string, and that whole string is the key of the
        // translation lookup. Correcting even a space or a spelling here makes existing
        // translations miss until they are updated as well.
        return tr(
            "One of the fields that has been passed into the library did not pass validation EX: "
            "Has a letter when all numbers required");
    case -3:
        return tr(
            "A registration context is already in progress. This should be handled as a singleton. "
            "The library can only handle one at a time.");
    case -4:
        return tr("A registration context command has been passed into the library without a "
                  "registration context having been created");
    case -5:
        return tr(
            "A session was attempted to be created while another session is already in progress.  "
            "Like registration, a TovraSession must be a singleton. A logout must happen on the "
            "previous session before starting a new one.");
    case -6:
        return tr(
            "A session command has been passed into the library while there is no active session");
    case -7:
        return tr("Login Error - Incorrect Password");
    case -8:
        return tr("The session has been corrupted by a previous command, please contact support");
    case -9:
        return tr(
            "You are attempting to call a function on a compose context, even though one does not "
            "exist. Make sure to read the documentation and balance your initCompose and "
            "endCompose calls");
    case -10:
        return tr("The library could not find the recipient you are looking for");
    case -11:
        return tr(
            "You are attempting to call a compose context function that is not available in the "
            "current compose type. Please check the documention of TovraComposeCtx");
    case -12:
        // The pieces join without a separator, so each carries its own trailing space: "1 Sec ",
        // "- 7 days " and "(In seconds)" read as "1 Sec - 7 days (In seconds)".
        return tr("The Self Destruct time you attempted to set is invalid. Valid values are 1 Sec "
                  "- 7 days "
                  "(In seconds)");
    case -13:
        return tr("You have already added the maximum amount of attachments");
    case -14:
        return tr(
            "You are attempting to delete an attachment that does not exist (check slot number)");
    case -15:
        return tr(
            "You are attempting to send a message that is empty. A message must have at least a "
            "body or attachment to be sent");
    case -16:
        return tr("The key for this message is missing");
    case -17:
        return tr("You are attempting to send a message with 0 recipients");
    case -18:
        return tr("You are attempting to add an attachment with a slot number that has already "
                  "been used");
    case -19:
        return tr("There was an error decrypting the input to a function");
    case -20:
        // The wording calls this error harmless, but the lookup treats it like the others; a
        // caller that wants to ignore it has to test for -20 itself.
        return tr(
            "The decode context already exists (this error can be ignored since a duplicate is not "
            "created)");
    case -21:
        return tr("A decode context can't be found for the msgID provided");
    case -22:
        return tr("You are trying to perform an TovraInbox function on a TovraOutbox object");
    case -23:
        return tr("The message has failed to unlock properly");
    case -24:
        return tr(
            "You can't perform the function you requested because the message in question has not "
            "been unlocked");
    case -25:
        return tr("You are trying to perform a TxtMessage/Attachment function on an audio message "
                  "or visa "
                  "versa");
    case -26:
        return tr("The messsage you are attempting to open is corrupted");
    case -27:
        return tr(
            "You are trying to perform a privacy management function without initializing the "
            "privacy manager");
    case -28:
        return tr("You are trying to access a contact query that does not exist");
    case -29:
        return tr("No contact query is in progress even though you are trying to access one");
    case -30:
        return tr(
            "You are looking for an encode context that does not exist or has already been closed");
    case -31:
        return tr("A ECC Key downloaded had a bad signature");
    case -201:
        return tr("Please quit all instances and Tovra Apps and restart");
    default:
        // The number is added outside tr(), so one translation serves every code, and the trailing
        // space belongs to its key. Codes between -32 and -200 land here, as do positive ones
        // above 1: -32 gives "Unknown error -32" and 2 gives "Unknown error 2".
        return tr("Unknown error ") + QString::number(code);
    }
}
