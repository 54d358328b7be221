/*
 * Drives two client programs through a voice and video call and checks what each user sees and
 * hears. The free functions act on one or two clients: commands for the call window go through one
 * wrapper and one check of the reply, the rest use the client's main window directly. The calling
 * pair strings them into steps that share the conversation's id and the call entries noted before
 * a call, so it must meet before it calls, and note before it looks for a new entry. Steps are
 * joined with &&, so the first failure ends a chain and leaves its reason in error.
 */
#include "E2eCall.h"

#include "E2eFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTest>

#include <cstdlib>
#include <map>

namespace {

// The most common colour of the picture's rectangle, sampled on a grid and grouped by the upper
// four bits of each channel: a test pattern's colour despite its moving bar and the name plate.
QColor dominantColour(const QImage &picture, const QRect &area)
{
    // One group of similar pixels: how many there were and the sums of their full channel values,
    // kept so that the mean can be taken at the end.
    struct Bucket
    {
        int count = 0;
        qint64 r = 0, g = 0, b = 0;
    };
    std::map<int, Bucket> buckets;
    // A picture that could not be loaded has an empty rectangle, so nothing is sampled and the
    // result is an invalid colour.
    const QRect inside = area.intersected(picture.rect());
    // Every fourth pixel in both directions is enough for a colour that fills most of the area,
    // and keeps the repeated tries of a wait cheap.
    for (int y = inside.top() + 2; y < inside.bottom(); y += 4) {
        for (int x = inside.left() + 2; x < inside.right(); x += 4) {
            const QRgb p = picture.pixel(x, y);
            // The key is twelve bits, four for each channel: 0xd0, 0x20, 0x20 gives 0xd22, and so
            // does 0xd5, 0x2a, 0x21, while a red of 0xcf already falls into another bucket.
            Bucket &bucket
                = buckets[((qRed(p) >> 4) << 8) | ((qGreen(p) >> 4) << 4) | (qBlue(p) >> 4)];
            ++bucket.count;
            bucket.r += qRed(p);
            bucket.g += qGreen(p);
            bucket.b += qBlue(p);
        }
    }
    const Bucket *best = nullptr;
    // On equal counts the bucket with the lower key stays, as the map is walked in key order and
    // only a larger count replaces it.
    for (const auto &entry : buckets)
        if (!best || entry.second.count > best->count)
            best = &entry.second;
    if (!best)
        return QColor();
    // The mean of the bucket's own pixels, not the bucket's rounded value, which could be up to 15
    // off in a channel.
    return QColor(
        int(best->r / best->count), int(best->g / best->count), int(best->b / best->count));
}

// After coding: each channel within 48 of the camera's.
bool nearCameraColour(const QColor &seen, const QColor &expected)
{
    // For a camera of 208, 32, 32 this takes red from 161 to 255 and green and blue from 0 to 79.
    // The other camera's 32, 64, 208 is 176 away in red and in blue, so the two cannot be taken
    // for each other.
    return seen.isValid() && std::abs(seen.red() - expected.red()) < 48
        && std::abs(seen.green() - expected.green()) < 48
        && std::abs(seen.blue() - expected.blue()) < 48;
}

// The colour the tile at path shows in the call window as drawn (the window grabbed into file).
QColor tileColour(e2e::Client &client, const QString &path, const QString &file, QString *error)
{
    // The tile's box is asked for first and the window grabbed after it. The box is then used as
    // pixel coordinates in the grabbed picture, so both must be on the same scale.
    const QJsonObject box = e2e::call::onCallWindow(
        client, { QStringLiteral("find"), path }, e2e::scaledMs(e2e::kStepMs));
    if (!e2e::call::succeeded(client, box, error))
        return QColor();
    // A width of 16 is the least that leaves something to sample: the margin of 6 on both sides
    // leaves 4 pixels, and the grid then hits a single column of them.
    if (!box.value(QStringLiteral("found")).toBool()
        || !box.value(QStringLiteral("visible")).toBool()
        || box.value(QStringLiteral("width")).toDouble() < 16) {
        *error = client.name() + QStringLiteral(": no tile %1 shown").arg(path);
        return QColor();
    }
    if (!e2e::call::succeeded(client,
            e2e::call::onCallWindow(
                client, { QStringLiteral("grab"), file }, e2e::scaledMs(e2e::kStepMs)),
            error))
        return QColor();
    // The client wrote this file and the test reads it back, so the path must mean the same file
    // to both processes.
    const QImage picture(file);
    // A margin off the tile's outline.
    const QRect area = QRectF(box.value(QStringLiteral("x")).toDouble(),
        box.value(QStringLiteral("y")).toDouble(), box.value(QStringLiteral("width")).toDouble(),
        box.value(QStringLiteral("height")).toDouble())
                           .toAlignedRect()
                           .adjusted(6, 6, -6, -6);
    return dominantColour(picture, area);
}

} // namespace

namespace e2e::call {

// The command is taken by value, so putting the prefix in front does not change the caller's
// array. The client's raw reply comes back unjudged; pass it to succeeded() for a verdict and a
// message.
QJsonObject onCallWindow(e2e::Client &client, QJsonArray command, int timeoutMs)
{
    command.prepend(QStringLiteral("callWindow"));
    return client.command(command, timeoutMs);
}

bool succeeded(e2e::Client &client, const QJsonObject &reply, QString *error)
{
    // A reply without "ok", such as an empty one, counts as a failure. On success error is left as
    // it was, not cleared.
    if (reply.value(QStringLiteral("ok")).toBool())
        return true;
    *error = client.name() + QStringLiteral(" (call window): ")
        + reply.value(QStringLiteral("error")).toString();
    return false;
}

bool clickInCall(e2e::Client &client, const QString &path, QString *error)
{
    return succeeded(client,
        onCallWindow(client, { QStringLiteral("click"), path }, e2e::scaledMs(e2e::kStepMs)),
        error);
}

// The client does the waiting itself, as the timeout travels in the command. The reply is given
// one step longer than that, so that the client's own answer about a wait that ran out can still
// arrive before the test gives up on it.
bool waitInCall(e2e::Client &client, const QString &path, const QString &property,
    const QString &value, int timeoutMs, QString *error)
{
    return succeeded(client,
        onCallWindow(client, { QStringLiteral("wait"), path, property, value, timeoutMs },
            timeoutMs + e2e::scaledMs(e2e::kStepMs)),
        error);
}

// Without TOVRA_SHOT_DIR no picture is wanted, and that counts as success, so that a test can call
// this unconditionally.
bool callShot(e2e::Client &client, const QString &name, QString *error)
{
    const QString folder = qEnvironmentVariable("TOVRA_SHOT_DIR");
    if (folder.isEmpty())
        return true;
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make ") + folder;
        return false;
    }
    return succeeded(client,
        onCallWindow(client,
            { QStringLiteral("grab"),
                QDir(folder).absoluteFilePath(name + QStringLiteral(".png")) },
            e2e::scaledMs(e2e::kStepMs)),
        error);
}

// Grabs the window again for each try, overwriting file, so after a failure the file holds the
// last picture that was taken. A try is not cut short by timeoutMs: its own two commands may each
// take up to a step.
bool tileShows(e2e::Client &client, const QString &path, const QColor &expected,
    const QString &file, int timeoutMs, QString *error)
{
    QColor seen;
    const bool shown = QTest::qWaitFor(
        [&] {
            // Early tries may fail because the tile is not there yet. Clearing here keeps such a
            // text from outliving a later good try, and leaves the last try's own reason if the
            // wait runs out.
            error->clear();
            seen = tileColour(client, path, file, error);
            return nearCameraColour(seen, expected);
        },
        timeoutMs);
    // An empty error means the last try did find the tile and grab the window, but its colour was
    // wrong or nothing could be sampled.
    if (!shown && error->isEmpty())
        *error = client.name()
            + QStringLiteral(": %1 shows %2, not %3")
                  .arg(path, seen.isValid() ? seen.name() : QStringLiteral("nothing"),
                      expected.name());
    return shown;
}

// Polls the client's list of played streams until one fits. User, frames, level and tone must all
// hold for the same stream, so one user's sound cannot make up for another's silence.
bool hears(e2e::Client &client, const QString &user, int toneHz, int timeoutMs, QString *error)
{
    QJsonArray last;
    const bool heard = QTest::qWaitFor(
        [&] {
            const QJsonObject reply
                = client.command({ QStringLiteral("callAudio") }, e2e::scaledMs(e2e::kStepMs));
            // Kept outside the lambda so that the failure message can show what was played at the
            // last try. A failed command gives an empty array here and is simply tried again.
            last = reply.value(QStringLiteral("value")).toArray();
            for (const QJsonValue &value : qAsConst(last)) {
                const QJsonObject stream = value.toObject();
                // The tone may be up to 14 Hz off: 440 takes 426 to 454 and 660 takes 646 to 674,
                // so the two microphones stay apart.
                if (stream.value(QStringLiteral("user")).toString() == user
                    && stream.value(QStringLiteral("frames")).toDouble() > 0
                    && stream.value(QStringLiteral("level")).toInt() > 0
                    && std::abs(stream.value(QStringLiteral("tone")).toInt() - toneHz) < 15)
                    return true;
            }
            return false;
        },
        timeoutMs);
    if (!heard)
        *error = client.name()
            + QStringLiteral(": does not hear %1 at %2 Hz; played: %3")
                  .arg(user)
                  .arg(toneHz)
                  .arg(QString::fromUtf8(QJsonDocument(last).toJson(QJsonDocument::Compact)));
    return heard;
}

// Client 0 has the red camera, any other index the blue one. Both the client's environment and the
// expected colours should come from here, and the two must stay much further apart than the
// tolerance of 48.
QColor cameraColour(int client)
{
    return client == 0 ? QColor(0xd0, 0x20, 0x20) : QColor(0x20, 0x40, 0xd0);
}

int microphoneTone(int client)
{
    return client == 0 ? 440 : 660;
}

// For client 0 the value reads "camera:Pattern #d02020;microphone:440 Hz;speaker:Measured". Colour
// and tone are taken from the functions above, so a change there reaches the devices and the
// checks together.
QProcessEnvironment devices(int client)
{
    QProcessEnvironment devices;
    devices.insert(QStringLiteral("TOVRA_KALO_DEVICES"),
        QStringLiteral("camera:Pattern %1;microphone:%2 Hz;speaker:Measured")
            .arg(cameraColour(client).name())
            .arg(microphoneTone(client)));
    return devices;
}

QJsonObject callingAllowed()
{
    return { { QStringLiteral("canStart11Call"), true }, { QStringLiteral("canVideoCall"), true } };
}

// Works through the drawer as a user would, then waits for the new conversation to be both open
// and listed. convoId is written at each try, so it means something only when this returns true.
bool newOneToOne(Client &client, const QString &userName, QString *convoId, QString *error)
{
    const QString convos = QStringLiteral("@oneToOneModel");
    const QString drawer = QStringLiteral("createConvo");
    const QString found = drawer + QStringLiteral("/#directoryListView");
    const QString row = found + QStringLiteral("/*[userName=%1]").arg(userName);
    const QString create = drawer + QStringLiteral("/#continueButtonMouseArea");
    // The order matters. The list must have shrunk to the one wanted user before Return is
    // pressed, and the user must show among the members and the button be enabled before it is
    // clicked. The drawer closing and the room reading as not secure come last.
    if (!(client.click(QStringLiteral("oneToOneConvoList/plusMouseArea"), error)
            && client.drawerOpen(drawer, error)
            && client.typeInto(drawer + QStringLiteral("/#filterQuery"), userName, error)
            && client.waitForRows(
                found, QStringLiteral("userName"),
                [&](const QJsonArray &names) { return texts(names) == QStringList { userName }; },
                scaledMs(kSessionMs), error)
            && client.waitFor(
                row, QStringLiteral("visible"), QStringLiteral("true"), scaledMs(kStepMs), error)
            // Return picks the one row that reads exactly what was typed, as a click would.
            && client.key(QStringLiteral("Return"), error)
            && client.waitFor(
                drawer + QStringLiteral("/#convoMembersContainer/*[userName=%1]").arg(userName),
                QStringLiteral("visible"), QStringLiteral("true"), scaledMs(kStepMs), error)
            && client.waitFor(
                create, QStringLiteral("enabled"), QStringLiteral("true"), scaledMs(kStepMs), error)
            && client.click(create, error)
            && client.waitFor(drawer, QStringLiteral("visible"), QStringLiteral("false"),
                scaledMs(kSessionMs), error)
            && client.waitFor(kActivator, QStringLiteral("isSecureRoom"), QStringLiteral("false"),
                scaledMs(kSessionMs), error)))
        return false;
    // Made, it is the open conversation and listed.
    const bool inIt = QTest::qWaitFor(
        [&] {
            // The id may still be empty or the list not yet updated, so each try starts with a
            // clean error and reads the id before looking for it in the list.
            error->clear();
            *convoId = client.read(kActivator, QStringLiteral("vgroupID"), error);
            return !convoId->isEmpty()
                && texts(client.rows(convos, QStringLiteral("vgroupID"), error)).contains(*convoId);
        },
        scaledMs(kSessionMs));
    if (!inIt && error->isEmpty())
        *error = client.name() + QStringLiteral(": the new one-to-one is not listed");
    return inIt;
}

// Returns with the call still ringing: the caller's window is up and names the callee, and the
// callee's banner is in place. What depends on the other client, here the ringing, gets the longer
// kCallMs; what a client does by itself gets a step.
bool placeCall(Client &caller, Client &callee, const QString &calleeName, QString *error)
{
    const QString banner = QStringLiteral("callStatusPopDown");
    return caller.click(QStringLiteral("audioVideoCallingButtonRec/mouseArea"), error)
        && waitInCall(caller, QStringLiteral("window"), QStringLiteral("visible"),
            QStringLiteral("true"), scaledMs(kStepMs), error)
        && waitInCall(caller, QStringLiteral("window"), QStringLiteral("otherCallUser"), calleeName,
            scaledMs(kStepMs), error)
        && callee.waitFor(QStringLiteral("@incomingCallHelper"), QStringLiteral("callRinging"),
            QStringLiteral("true"), scaledMs(kCallMs), error)
        // In view once it has slid down.
        && callee.waitFor(
            banner, QStringLiteral("y"), QStringLiteral("0"), scaledMs(kStepMs), error)
        && callee.waitFor(banner + QStringLiteral("/statusLbl"), QStringLiteral("text"),
            QStringLiteral("Incoming Call"), scaledMs(kStepMs), error);
}

// Expects the call to ring as placeCall() leaves it. The callee's own side is checked first, then
// the connection on both sides, and last that each window shows the other user's tile and counts
// time.
bool answerCall(Client &caller, const QString &callerName, Client &callee,
    const QString &calleeName, QString *error)
{
    const QString tileOf = QStringLiteral("callPartipantGrid/*[userId=%1]");
    if (!(callee.click(QStringLiteral("callStatusPopDown/acceptCallButtonMouseArea"), error)
            && callee.waitFor(QStringLiteral("@incomingCallHelper"), QStringLiteral("callRinging"),
                QStringLiteral("false"), scaledMs(kStepMs), error)
            && waitInCall(callee, QStringLiteral("window"), QStringLiteral("visible"),
                QStringLiteral("true"), scaledMs(kStepMs), error)))
        return false;
    // Both ends are checked, as one client reading connected says nothing about the other.
    for (Client *client : { &caller, &callee }) {
        if (!(waitInCall(*client, QStringLiteral("window"), QStringLiteral("connected"),
                  QStringLiteral("true"), scaledMs(kCallMs), error)
                && client->waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("inCall"),
                    QStringLiteral("true"), scaledMs(kStepMs), error)))
            return false;
    }
    // Each side is searched for the other's tile: the caller's grid for the callee's name and the
    // callee's grid for the caller's.
    return waitInCall(caller, tileOf.arg(calleeName), QStringLiteral("visible"),
               QStringLiteral("true"), scaledMs(kCallMs), error)
        && waitInCall(callee, tileOf.arg(callerName), QStringLiteral("visible"),
            QStringLiteral("true"), scaledMs(kCallMs), error)
        && callLasts(caller, 2, error) && callLasts(callee, 2, error);
}

// Polls the duration shown by the call window until it reaches seconds. The wait is a single step,
// so a count that cannot be reached within it fails. A reply without a value reads as 0.
bool callLasts(Client &client, int seconds, QString *error)
{
    QJsonObject reply;
    const bool lasted = QTest::qWaitFor(
        [&] {
            reply = onCallWindow(client,
                { QStringLiteral("get"), QStringLiteral("window"), QStringLiteral("callDuration") },
                scaledMs(kStepMs));
            return reply.value(QStringLiteral("value")).toInt() >= seconds;
        },
        scaledMs(kStepMs));
    if (!lasted)
        *error = client.name()
            + QStringLiteral(": the call window counts no %1 s of the call: %2")
                  .arg(seconds)
                  .arg(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
    return lasted;
}

// The window's closing gets timeoutMs, as it may hang on the other side hanging up. The call flag
// and the ringing must then follow within a step each.
bool callGone(Client &client, int timeoutMs, QString *error)
{
    return waitInCall(client, QStringLiteral("window"), QStringLiteral("visible"),
               QStringLiteral("false"), timeoutMs, error)
        && client.waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("inCall"),
            QStringLiteral("false"), scaledMs(kStepMs), error)
        && client.waitFor(QStringLiteral("@incomingCallHelper"), QStringLiteral("callRinging"),
            QStringLiteral("false"), scaledMs(kStepMs), error);
}

// The box need only contain text, not equal it. With the wrong text the box is left open.
bool boxShownAndClosed(Client &client, const QString &text, QString *error)
{
    const QString box = QStringLiteral("messageBox");
    if (!client.waitFor(
            box, QStringLiteral("visible"), QStringLiteral("true"), scaledMs(kStepMs), error))
        return false;
    const QString shown = client.read(box, QStringLiteral("messageText"), error);
    if (!shown.contains(text)) {
        // A failed read also gives a text that does not fit, and its own error says more than this
        // one would.
        if (error->isEmpty())
            *error = client.name() + QStringLiteral(": the box reads \"%1\"").arg(shown);
        return false;
    }
    return client.click(box + QStringLiteral("/button0"), error)
        && client.waitFor(
            box, QStringLiteral("visible"), QStringLiteral("false"), scaledMs(kStepMs), error);
}

bool connectionProblemShownAndClosed(Client &client, QString *error)
{
    return boxShownAndClosed(client, QStringLiteral("Connection problem"), error);
}

// Collects the ids of the entries with msgType 5, the ones treated as calls throughout. Opens the
// conversation in the client as a side effect. The verdict is whether error is empty, so it must
// come in empty.
bool callEntryIds(Client &client, const QString &convoId, QSet<QString> *ids, QString *error)
{
    if (!client.openConvo(convoId, error))
        return false;
    ids->clear();
    for (const QJsonObject &row :
        client.rowsOf(kMessages, { QStringLiteral("msgType"), QStringLiteral("msgId") }, error)) {
        if (row.value(QStringLiteral("msgType")).toInt() == 5)
            ids->insert(row.value(QStringLiteral("msgId")).toString());
    }
    return error->isEmpty();
}

// Waits for a call entry that is not in before and has the wanted status; without before, an
// earlier call that ended the same way would pass at once. msgId may be null when only the verdict
// is wanted.
bool newCallEntryReads(Client &client, const QString &convoId, const QSet<QString> &before,
    const QString &status, QString *error, QString *msgId)
{
    if (!client.openConvo(convoId, error))
        return false;
    const QStringList roles { QStringLiteral("msgType"), QStringLiteral("msgId"),
        QStringLiteral("callStatusMsg"), QStringLiteral("callDuration"),
        QStringLiteral("msgInbox") };
    const QJsonObject entry = client.waitForRow(
        kMessages, roles,
        [&](const QJsonObject &row) {
            return row.value(QStringLiteral("msgType")).toInt() == 5
                && !before.contains(row.value(QStringLiteral("msgId")).toString())
                && row.value(QStringLiteral("callStatusMsg")).toString() == status;
        },
        scaledMs(kCallMs), error);
    if (!entry.isEmpty()) {
        if (msgId)
            *msgId = entry.value(QStringLiteral("msgId")).toString();
        return true;
    }
    // What the conversation shows of calls instead.
    QStringList entries;
    // These rows serve only the message. An error in reading them is dropped so that it does not
    // hide why the wait failed.
    QString ignored;
    for (const QJsonObject &row : client.rowsOf(kMessages, roles, &ignored)) {
        // An entry reads for example "Call Ended (2 s, own)", or "Call Ended (2 s, received,
        // before)" if it was there before the call.
        if (row.value(QStringLiteral("msgType")).toInt() == 5)
            entries << QStringLiteral("%1 (%2 s, %3%4)")
                           .arg(row.value(QStringLiteral("callStatusMsg")).toString())
                           .arg(row.value(QStringLiteral("callDuration")).toDouble())
                           .arg(row.value(QStringLiteral("msgInbox")).toBool()
                                   ? QStringLiteral("received")
                                   : QStringLiteral("own"),
                               before.contains(row.value(QStringLiteral("msgId")).toString())
                                   ? QStringLiteral(", before")
                                   : QString());
    }
    *error += QStringLiteral("; no new call entry reads \"%1\"; the call entries: %2")
                  .arg(status, entries.join(QStringLiteral(", ")));
    return false;
}

// Checks one entry as drawn: its first line, its place in the list, its second line and that no
// link to join shows. An empty line1 skips the check of that text, but the line must still be
// visible.
bool callEntryShows(Client &client, const QString &msgId, const QString &line1,
    const QString &line2, QString *error)
{
    const QString first = messageRow(msgId, QStringLiteral("callMsgLine1"));
    const QString second = messageRow(msgId, QStringLiteral("callMsgLine2"));
    const QString link = messageRow(msgId, QStringLiteral("clickToJoin"));
    const int wait = scaledMs(kStepMs);
    if (!((line1.isEmpty() || client.waitFor(first, QStringLiteral("text"), line1, wait, error))
            && client.waitFor(
                first, QStringLiteral("visible"), QStringLiteral("true"), wait, error)))
        return false;
    // The link is hidden with its row too: the row's first line must be drawn inside the list.
    const QJsonObject list = client.find(QStringLiteral("messages"), error);
    const QJsonObject shown = client.find(first, error);
    // The two finds are judged by error alone, so a text left in it by the caller would fail here.
    if (!error->isEmpty())
        return false;
    const auto top
        = [](const QJsonObject &box) { return box.value(QStringLiteral("y")).toDouble(); };
    const auto bottom = [&top](const QJsonObject &box) {
        return top(box) + box.value(QStringLiteral("height")).toDouble();
    };
    // The whole line must lie within the list. In a list from y 100 to 500, a line at 490 that is
    // 20 high ends at 510 and fails.
    if (top(shown) < top(list) || bottom(shown) > bottom(list)) {
        *error = client.name()
            + QStringLiteral(
                ": the call entry %1 is drawn at y %2 to %3, outside the list's %4 to %5")
                  .arg(msgId)
                  .arg(top(shown))
                  .arg(bottom(shown))
                  .arg(top(list))
                  .arg(bottom(list));
        return false;
    }
    // A received entry stays under its cover until its reader clicks it: read as he reads it.
    if (!uncover(client, msgId, wait, error))
        return false;
    // Both read, so that a failure names all that is wrong.
    QString textError;
    QString linkError;
    const bool textShown = client.waitFor(second, QStringLiteral("text"), line2, wait, &textError);
    const bool linkHidden = client.waitFor(
        link, QStringLiteral("visible"), QStringLiteral("false"), wait, &linkError);
    if (textShown && linkHidden)
        return true;
    QStringList wrong;
    if (!textShown)
        wrong << textError;
    if (!linkHidden)
        wrong << linkError;
    // The bubble's texts are read again for the message only; the link's text is added when the
    // link was not hidden.
    QString ignored;
    *error = wrong.join(QStringLiteral("; "))
        + QStringLiteral("; the bubble reads \"%1\", \"%2\"%3")
              .arg(client.read(first, QStringLiteral("text"), &ignored),
                  client.read(second, QStringLiteral("text"), &ignored),
                  linkHidden ? QString()
                             : QStringLiteral(" and \"%1\"")
                                   .arg(client.read(link, QStringLiteral("text"), &ignored)));
    return false;
}

// Any answer but "ok" is a failure and is reported with the command. The result is read from
// error, which must therefore be empty on entry.
bool relayCommand(Run &run, const QString &command, QString *error)
{
    const QString answer = run.deployment().ask(command, scaledMs(kStepMs));
    if (answer != QLatin1String("ok"))
        *error = command + QStringLiteral(": ") + answer;
    return error->isEmpty();
}

// Sets up what the clients will find when they start, so it must come before that: a home folder
// with a sound configuration, the users' settings and the devices.
bool CallingPair::prepare(QString *error)
{
    for (const QString &name : { QStringLiteral("client1"), QStringLiteral("client2") }) {
        const QString home = Client::homeFolder(m_run.folder(), name);
        QFile rc(QDir(home).filePath(QStringLiteral(".asoundrc")));
        // Makes ALSA's null device the default, so that sound sent there needs no sound card. The
        // file is flushed and closed when rc goes out of scope at the end of each round.
        if (!(QDir().mkpath(home) && rc.open(QIODevice::WriteOnly)
                && rc.write("pcm.!default { type null }\n") > 0)) {
            *error = QStringLiteral("cannot write ") + rc.fileName();
            return false;
        }
    }
    m_run.deployment().setUserSettings({ { QStringLiteral("useDirectorySearch"), true },
        { QStringLiteral("CALLING"), callingAllowed() } });
    // The function itself is handed over, not a result, as each client needs the environment made
    // for its own index.
    m_run.addClientEnvironment(&devices);
    return true;
}

// Sets m_convo, which the later steps open, compare and search. The first client makes the
// conversation and writes in it, and only then does the second open it by the same id.
bool CallingPair::meet(QString *error)
{
    return newOneToOne(a(), nameOf(1), &m_convo, error)
        && a().sendText(QStringLiteral("Hello"), error) && b().openConvo(m_convo, error);
}

bool CallingPair::noteCallEntries(QString *error)
{
    return callEntryIds(a(), m_convo, &m_entriesBefore[0], error)
        && callEntryIds(b(), m_convo, &m_entriesBefore[1], error);
}

// Clients are told apart by address: a() has index 0 and anything else is taken for b(). The
// reference is to the member, so its content changes with the next noteCallEntries().
const QSet<QString> &CallingPair::entriesBefore(Client &client)
{
    return m_entriesBefore[&client == &a() ? 0 : 1];
}

bool CallingPair::aCallsB(QString *error)
{
    // The entries are noted before the call is placed. Noted later, this call's own entry could
    // already be among them and would then never count as new.
    return noteCallEntries(error) && placeCall(a(), b(), nameOf(1), error);
}

bool CallingPair::bAnswers(QString *error)
{
    return answerCall(a(), nameOf(0), b(), nameOf(1), error);
}

// The banner's button ends the call on b's side at once, so that side gets a step; a has to hear
// of it from there and gets the longer wait.
bool CallingPair::bDeclines(QString *error)
{
    return b().click(QStringLiteral("callStatusPopDown/declineCallButtonMouseArea"), error)
        && callGone(b(), scaledMs(kStepMs), error) && callGone(a(), scaledMs(kCallMs), error);
}

bool CallingPair::startAgain(Client &client, const QString &program, QString *error)
{
    // Signs in as the user who belongs to this place in the pair, so client must be the pair's own
    // object and not a copy.
    return client.start(program, m_run.folder(), error)
        && client.signIn(nameOf(&client == &a() ? 0 : 1), m_run.deployment().password(), error);
}

bool CallingPair::newCallEntryReads(Client &client, const QString &status, QString *error)
{
    // The full name is needed: inside the class the plain one finds this method, which hides the
    // free function.
    return e2e::call::newCallEntryReads(client, m_convo, entriesBefore(client), status, error);
}

bool CallingPair::bothNewCallEntriesRead(const QString &status, QString *error)
{
    return newCallEntryReads(a(), status, error) && newCallEntryReads(b(), status, error);
}

// Newness is judged against the entries noted before the call, but the offer to join against all
// call entries, so an old entry that has become joinable fails too. No new entry fails just as two
// do.
bool CallingPair::oneNewCallEntryNoneJoinable(Client &client, QString *error)
{
    const QSet<QString> &before = entriesBefore(client);
    if (!client.openConvo(m_convo, error))
        return false;
    QStringList added;
    QStringList joinable;
    for (const QJsonObject &row : client.rowsOf(kMessages,
             { QStringLiteral("msgType"), QStringLiteral("msgId"), QStringLiteral("callStatusMsg"),
                 QStringLiteral("isJoinable") },
             error)) {
        if (row.value(QStringLiteral("msgType")).toInt() != 5)
            continue;
        const QString status = row.value(QStringLiteral("callStatusMsg")).toString();
        if (!before.contains(row.value(QStringLiteral("msgId")).toString()))
            added << status;
        if (row.value(QStringLiteral("isJoinable")).toBool())
            joinable << status;
    }
    if (!error->isEmpty())
        return false;
    if (added.size() != 1 || !joinable.isEmpty())
        *error = client.name()
            + QStringLiteral(": new call entries: %1; entries offering to join: %2")
                  .arg(added.join(QStringLiteral(", ")), joinable.join(QStringLiteral(", ")));
    return error->isEmpty();
}

bool CallingPair::newCallEntryShows(
    Client &client, const QString &status, const QString &line2, QString *error)
{
    QString msgId;
    // stillOpen() must come first, as the next step opens the conversation itself and would cover
    // up that the client had moved to another. The id found there then picks the row to check,
    // with status as its first line.
    return stillOpen(client, error)
        && e2e::call::newCallEntryReads(
            client, m_convo, entriesBefore(client), status, error, &msgId)
        && oneNewCallEntryNoneJoinable(client, error)
        && callEntryShows(client, msgId, status, line2, error)
        // With TOVRA_SHOT_DIR set, the window as its user sees the entry, e.g.
        // client2-call-declined.png.
        && client.shot(client.name() + QLatin1Char('-')
                + status.toLower().replace(QLatin1Char(' '), QLatin1Char('-')),
            error);
}

// Only reads which conversation is open and does not open it. As the verdict is whether error is
// empty, it must come in empty.
bool CallingPair::stillOpen(Client &client, QString *error)
{
    const QString open = client.read(kActivator, QStringLiteral("vgroupID"), error);
    if (error->isEmpty() && open != m_convo)
        *error = client.name()
            + QStringLiteral(": the one-to-one %1 is not the open conversation (%2 is)")
                  .arg(m_convo, open);
    return error->isEmpty();
}

// Needs meet() to have succeeded. Each side must hear the other's tone, a listening for 660 Hz and
// b for 440, before a hangs up. Both must then show a new entry, which relies on the ids noted in
// aCallsB().
bool CallingPair::fullCall(QString *error)
{
    return aCallsB(error) && bAnswers(error)
        && hears(a(), nameOf(1), microphoneTone(1), scaledMs(kCallMs), error)
        && hears(b(), nameOf(0), microphoneTone(0), scaledMs(kCallMs), error)
        && clickInCall(a(), QStringLiteral("callControlsRect/endButton"), error)
        && callGone(a(), scaledMs(kStepMs), error) && callGone(b(), scaledMs(kCallMs), error)
        && bothNewCallEntriesRead(QStringLiteral("Call Ended"), error);
}

} // namespace e2e::call
