/*
 * Drives one program's window through the stages of an identity video: recording it, sending it,
 * watching the other's and checking the outcome. The words a recording highlighted are handed out
 * by recordOwnVideo, and the caller passes them to playIncoming on the other program, which
 * compares them with what its overlay shows during playback. The functions keep no state of their
 * own; it lives in the program, so the own drawer has to be open before recording and the
 * recording approved before sending. The steps that return a bool explain a failure through error.
 */
#include "VideoWords.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

namespace e2e::videowords {

namespace {

const QString kTrue = QStringLiteral("true");

// The first video stream's codec, width and height and the container's format names, as ffprobe
// reads the file; empty when it cannot.
QJsonObject probe(const QString &ffprobe, const QString &file)
{
    QProcess process;
    process.start(ffprobe,
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
            QStringLiteral("v:0"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=codec_name,width,height:format=format_name"),
            QStringLiteral("-of"), QStringLiteral("json"), file });
    // waitForFinished is also false when ffprobe could not be started. After a timeout the process
    // is still running, and QProcess ends it when it is destroyed on return.
    if (!process.waitForFinished(scaledMs(kStepMs)) || process.exitCode() != 0)
        return {};
    const QJsonObject all = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    // Without a video stream the array is empty, at(0) gives an undefined value and toObject an
    // empty object. The caller then reads an empty codec and a size of 0x0, which match nothing it
    // accepts.
    QJsonObject out = all.value(QStringLiteral("streams")).toArray().at(0).toObject();
    // ffprobe reports the container beside the streams, not within them. Copying its name in gives
    // the caller one flat object to read.
    out.insert(QStringLiteral("format_name"),
        all.value(QStringLiteral("format")).toObject().value(QStringLiteral("format_name")));
    return out;
}

} // namespace

// Draws a simple face, placed evenly about x = 240, the middle of the 480 wide picture: the head
// spans 140 to 340, the eyes 185 to 215 and 265 to 295, the mouth 200 to 280. Returns the file's
// path, or an empty string when it could not be saved, which the caller has to check.
QString writeCameraPicture(const QString &folder)
{
    QImage picture(480, 480, QImage::Format_RGB32);
    picture.fill(QColor(0x4a, 0x6f, 0x8a));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe8, 0xc3, 0x9e));
    painter.drawEllipse(QRectF(140, 100, 200, 260));
    painter.setBrush(QColor(0x3b, 0x2a, 0x20));
    painter.drawEllipse(QRectF(185, 190, 30, 20));
    painter.drawEllipse(QRectF(265, 190, 30, 20));
    painter.drawRoundedRect(QRectF(200, 290, 80, 16), 8, 8);
    // Ended before the save, so that no painter is still at work on the image while it is written.
    painter.end();
    const QString file = QDir(folder).filePath(QStringLiteral("camera.png"));
    return picture.save(file) ? file : QString();
}

// Takes the successive texts of an overlay and gives at most one word for each, in their order.
// The text one <font color="white">two</font> three gives "two"; a text with nothing highlighted
// gives none. Repeats are kept, so a word highlighted in two entries counts twice.
QStringList highlightedWords(const QJsonArray &overlayTexts)
{
    // The match is lazy, so it ends at the first closing tag. The opening tag has to read exactly
    // so: another colour or other quotes would leave the list empty.
    static const QRegularExpression highlighted(
        QStringLiteral("<font color=\"white\">(.*?)</font>"));
    QStringList words;
    for (const QJsonValue &value : overlayTexts) {
        const QRegularExpressionMatch match = highlighted.match(value.toString());
        // The captured piece is still markup, so its entities are undone before it is compared
        // with plain words.
        if (match.hasMatch())
            words << unescapeHtml(match.captured(1));
    }
    return words;
}

// Recording and watching use different units, kTimeUnitMs and kViewerTimeUnitMs. Each therefore
// writes its own before it starts and does not rely on what was set before.
bool setTimeUnit(Client &client, int ms, QString *error)
{
    return client.write(QStringLiteral("@tovraSettings"),
        QStringLiteral("verificationVideoTimeUnit"), QString::number(ms), error);
}

bool ownDrawerOpen(Client &client, QString *error)
{
    // The first wait is the long one, because the drawer may open only in answer to the other
    // person's request. Visible alone is not enough: while the content fades in its opacity is
    // below 1, and the clicks that follow need the page in place.
    return client.waitFor(kOwn, QStringLiteral("visible"), kTrue, scaledMs(kSessionMs), error)
        && client.waitFor(kOwn + QStringLiteral("/viewEditVideoVerification2"),
            QStringLiteral("opacity"), QStringLiteral("1"), scaledMs(kStepMs), error)
        && client.waitFor(kOwn + QStringLiteral("/existingVideoPage"), QStringLiteral("visible"),
            kTrue, scaledMs(kStepMs), error);
}

// Expects the own drawer to be open, as ownDrawerOpen leaves it. The recorder is followed through
// its states initial and reviewing, then the preview is played and approved. words has to point to
// a list and counts only when true is returned, since a mismatch fills it too. moment may be
// empty; when set, it is called at points worth a picture.
bool recordOwnVideo(Client &client, const QString &picture, QStringList *words, QString *error,
    const Moment &moment)
{
    const int wait = scaledMs(kStepMs);
    const QString state = QStringLiteral("securityVideoState");
    // Each camera opening makes a new live view in the loader: the picture follows it.
    if (!setTimeUnit(client, kTimeUnitMs, error)
        || !client.feedCamera(kRecorder + QStringLiteral("/contentLoader"), picture, error)
        || !client.click(kOwn + QStringLiteral("/takeVideoButton"), error)
        || !client.waitFor(kOwn + QStringLiteral("/confirmAcceptPage"), QStringLiteral("visible"),
            kTrue, wait, error)
        || !client.waitFor(kRecorder, state, QStringLiteral("initial"), wait, error)
        || !client.waitFor(kRecorder + QStringLiteral("/recordVideoButton"),
            QStringLiteral("visible"), kTrue, wait, error))
        return false;
    // The phrase of the user's key as the core library makes it: nine words, one per step.
    const QJsonObject phrase
        = client.command({ QStringLiteral("get"), kHelper, QStringLiteral("randomWords") }, wait);
    // Asked for with command, because the value is a list, while read gives a single string.
    const QStringList expected = texts(phrase.value(QStringLiteral("value")).toArray());
    // An empty string equals QString(), so a blank entry is caught too: nine entries with one
    // blank would pass the count alone.
    if (expected.size() != kWords || expected.contains(QString())) {
        *error = client.name()
            + QStringLiteral(": the recorder's phrase is \"%1\", not nine words")
                  .arg(expected.join(QLatin1Char('|')));
        return false;
    }
    // The watch has to be set before the click: the words change while the recording runs, and the
    // first could be gone by the time a later watch began.
    if (!client.watch(kRecorder + QStringLiteral("/messageText"), QStringLiteral("text"), error)
        || !client.click(kRecorder + QStringLiteral("/recordVideoButton"), error))
        return false;
    // For the pictures only: the words stand a moment each.
    if (moment && client.waitFor(kRecorder, state, QStringLiteral("recording"), wait, error))
        moment(QStringLiteral("recording"));
    // The wait for "recording" above is optional and may miss a short recording. Its error has to
    // go, or the isEmpty check after the words are read would fail a good run.
    error->clear();
    // Reaching the review does not mean the file is ready: the compression reports its end
    // separately, and the file handed over at the end depends on it.
    if (!client.waitFor(kRecorder, state, QStringLiteral("reviewing"), wait, error)
        || !client.waitFor(QStringLiteral("@windowsCameraRecorder"),
            QStringLiteral("compressionDone"), kTrue, scaledMs(kSessionMs), error))
        return false;
    *words = highlightedWords(
        client.watched(kRecorder + QStringLiteral("/messageText"), QStringLiteral("text"), error));
    if (!error->isEmpty())
        return false;
    // Compares order and number as well: a word the overlay skipped leaves eight against nine and
    // fails.
    if (*words != expected) {
        *error = client.name()
            + QStringLiteral(": the recorder showed \"%1\", not the helper's \"%2\"")
                  .arg(words->join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
        return false;
    }
    // The review plays what was assembled; Continue while it plays hands the file over.
    const QString preview = kRecorder + QStringLiteral("/videoPreview");
    if (!client.waitFor(preview, QStringLiteral("visible"), kTrue, wait, error)
        || !client.waitFor(preview, QStringLiteral("showPlayButton"), kTrue, wait, error))
        return false;
    if (moment)
        moment(QStringLiteral("review"));
    // The preview is its own play button. Waiting for "playing" makes sure that the approval below
    // falls within the playback.
    if (!client.click(preview, error)
        || !client.waitFor(
            preview, QStringLiteral("videoPreviewState"), QStringLiteral("playing"), wait, error))
        return false;
    // True means only that the click was made; what it leads to is for the caller to wait for, as
    // sendRequest does with the send page.
    return client.click(kRecorder + QStringLiteral("/approveVideoButton"), error);
}

bool fetchedOwnVideoIsSmallH264(Client &client, const QString &userName, QString *error)
{
    QString url;
    const bool fetched = QTest::qWaitFor(
        [&] {
            // The address of the blank clip counts as not fetched yet, so the polling goes on
            // until a different, non-empty one appears.
            url = client.read(kHelper, QStringLiteral("selfVideoUrl"), error);
            return !url.isEmpty() && url != kBlankClip;
        },
        scaledMs(kSessionMs));
    if (!fetched) {
        *error = client.name() + QStringLiteral(": the own video was not fetched back");
        return false;
    }
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty()) {
        // Without ffprobe the result is still true, so it then vouches for the fetch alone; this
        // line in the log tells the two cases apart.
        qInfo("ffprobe is not installed: the fetched video's format is not checked");
        return true;
    }
    // The screens get a copy made for playback; the fetch keeps the file as it came beside it,
    // named by the hash of the user name.
    const QString shown = QUrl(url).isLocalFile() ? QUrl(url).toLocalFile() : url;
    // The name is put in lower case before hashing, so Anna and anna lead to the same file. The
    // result is 64 hex digits.
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(userName.toLower().toUtf8(), QCryptographicHash::Sha256).toHex());
    const QString file
        = QFileInfo(shown).absoluteDir().absoluteFilePath(name + QStringLiteral(".mp4"));
    const QJsonObject format = probe(ffprobe, file);
    const QString seen = QStringLiteral("%1 %2x%3 in %4")
                             .arg(format.value(QStringLiteral("codec_name")).toString())
                             .arg(format.value(QStringLiteral("width")).toInt())
                             .arg(format.value(QStringLiteral("height")).toInt())
                             .arg(format.value(QStringLiteral("format_name")).toString());
    // ffprobe names the container by a comma-separated list of the formats its reader handles,
    // such as mov,mp4,m4a, so the list is split and searched for the entry mp4 instead of being
    // compared whole.
    if (format.value(QStringLiteral("codec_name")).toString() == QLatin1String("h264")
        && format.value(QStringLiteral("width")).toInt() == 160
        && format.value(QStringLiteral("height")).toInt() == 160
        && format.value(QStringLiteral("format_name"))
               .toString()
               .split(QLatin1Char(','))
               .contains(QStringLiteral("mp4")))
        return true;
    *error = QStringLiteral("%1: the fetched video %2 is \"%3\", not H.264 160x160 in MP4")
                 .arg(client.name(), file, seen);
    return false;
}

// Needs a recording that was just approved, which is what brings up the send page. The own drawer
// has to be gone before the click, as it would take it while sliding away. One button serves both
// states: its label turning from "Send Video" to "Close" is the sign that the sending went
// through, and it is not clicked again.
bool sendRequest(Client &client, QString *error)
{
    const QString button = kSend + QStringLiteral("/sendVideoButton");
    return client.waitFor(kSend, QStringLiteral("visible"), kTrue, scaledMs(kSessionMs), error)
        && notShown(client, kOwn, error)
        && client.waitFor(button, QStringLiteral("btnLabelText"), QStringLiteral("Send Video"),
            scaledMs(kStepMs), error)
        && client.click(button, error)
        && client.waitFor(button, QStringLiteral("btnLabelText"), QStringLiteral("Close"),
            scaledMs(kStepMs), error);
}

// Passes for an item that does not exist as well as for one that is not visible. The path is
// polled, so an item that is still sliding away gets its time.
bool notShown(Client &client, const QString &path, QString *error)
{
    QString seen;
    const bool hidden = QTest::qWaitFor(
        [&] {
            const QJsonObject item
                = client.command({ QStringLiteral("find"), path }, scaledMs(kStepMs));
            seen = QString::fromUtf8(QJsonDocument(item).toJson(QJsonDocument::Compact));
            // The answer itself has to be ok: a command that failed says nothing about the item
            // and must not count as hidden. Found false passes; found true with visible true is
            // asked again.
            return item.value(QStringLiteral("ok")).toBool()
                && (!item.value(QStringLiteral("found")).toBool()
                    || !item.value(QStringLiteral("visible")).toBool());
        },
        scaledMs(kStepMs));
    if (!hidden)
        *error = QStringLiteral("%1: %2 still shows (%3)").arg(client.name(), path, seen);
    return hidden;
}

bool waitVerified(Client &client, const QString &convo, const QString &contact, QString *error)
{
    // The list of conversations is checked first, then the conversation is opened, because the
    // member model read below follows the open conversation.
    if (!waitForRowValue(
            client, kConvos, convo, QStringLiteral("keyVerState"), QJsonValue(4), error)
        || !client.openConvo(convo, error))
        return false;
    // The contact as the open conversation's member list shows him.
    const QJsonObject row = client.waitForRow(
        QStringLiteral("@convoMembersModel"),
        { QStringLiteral("userName"), QStringLiteral("verificationStatus") },
        [&contact](const QJsonObject &member) {
            // Name and status have to match in one row, so another member who is verified does not
            // stand in for the contact.
            return member.value(QStringLiteral("userName")).toString() == contact
                && member.value(QStringLiteral("verificationStatus")).toString()
                == QLatin1String("verified");
        },
        scaledMs(kStepMs), error);
    // A reason that waitForRow has already given is kept; this text only fills the gap.
    if (row.isEmpty() && error->isEmpty())
        *error = client.name() + QStringLiteral(": %1 is not listed as verified").arg(contact);
    return !row.isEmpty();
}

// expected is the list that recordOwnVideo gave for the sender. The video is played to its end and
// the words its overlay highlighted have to be the same.
bool playIncoming(Client &client, const QStringList &expected, QString *error)
{
    const int wait = scaledMs(kStepMs);
    const QString preview = kIncoming + QStringLiteral("/videoPreview");
    const QString overlay = kIncoming + QStringLiteral("/verifyVideoPage/messageText");
    // The video comes from the other program, so the screen gets the session's wait; its page and
    // play button then follow within a step's.
    if (!client.waitFor(kIncoming, QStringLiteral("visible"), kTrue, scaledMs(kSessionMs), error)
        || !client.waitFor(kIncoming + QStringLiteral("/verifyVideoPage"),
            QStringLiteral("visible"), kTrue, wait, error)
        || !client.waitFor(preview, QStringLiteral("showPlayButton"), kTrue, wait, error))
        return false;
    if (client.read(kHelper, QStringLiteral("receivedVideoUrl"), error).isEmpty()) {
        *error = client.name() + QStringLiteral(": the incoming screen has no video");
        return false;
    }
    // The time unit and the watch both come before the click that starts playback, so the overlay
    // is followed at the viewer's pace from its first word.
    if (!setTimeUnit(client, kViewerTimeUnitMs, error)
        || !client.watch(overlay, QStringLiteral("text"), error) || !client.click(preview, error)
        || !client.waitFor(
            preview, QStringLiteral("videoPreviewState"), QStringLiteral("playing"), wait, error))
        return false;
    // To its end: the player stops by itself.
    if (!client.waitFor(
            preview, QStringLiteral("videoPreviewState"), QStringLiteral("stopped"), wait, error))
        return false;
    // Read only after the player has stopped, when the overlay has gone through all its texts.
    const QJsonArray shown = client.watched(overlay, QStringLiteral("text"), error);
    if (!error->isEmpty())
        return false;
    const QStringList words = highlightedWords(shown);
    // Equality alone would accept two empty lists, so the count and the blank check are repeated
    // on the words seen.
    if (words == expected && words.size() == kWords && !words.contains(QString())) {
        qInfo("%s read the contact's nine words: %s", qUtf8Printable(client.name()),
            qUtf8Printable(words.join(QLatin1Char(' '))));
        return true;
    }
    *error = QStringLiteral("%1 read \"%2\" over the contact's video, who read \"%3\"; the overlay "
                            "showed %4")
                 .arg(client.name(), words.join(QLatin1Char('|')), expected.join(QLatin1Char('|')),
                     QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact)));
    return false;
}

} // namespace e2e::videowords
