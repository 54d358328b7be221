// The two-person driver's stage(s): callAndSummary.

#include "TwoPeople.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cstdlib>
#include <map>

namespace {

// A call's set-up goes through the deployment and its relay: as slow as a session step.
constexpr int kCallMs = e2e::kSessionMs;

QJsonObject onCallWindow(e2e::Client &client, QJsonArray command, int timeoutMs)
{
    command.prepend(QStringLiteral("callWindow"));
    return client.command(command, timeoutMs);
}

bool succeeded(e2e::Client &client, const QJsonObject &reply, QString *error)
{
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

bool waitInCall(e2e::Client &client, const QString &path, const QString &property,
    const QString &value, int timeoutMs, QString *error)
{
    return succeeded(client,
        onCallWindow(client, { QStringLiteral("wait"), path, property, value, timeoutMs },
            timeoutMs + e2e::scaledMs(e2e::kStepMs)),
        error);
}

// The call window as <name>.png for people to look at, only when TOVRA_SHOT_DIR is set.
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

// The most common colour of the picture's rectangle, sampled on a grid and grouped by the upper
// four bits of each channel: a test pattern's colour despite its moving bar and the name plate.
QColor dominantColour(const QImage &picture, const QRect &area)
{
    struct Bucket
    {
        int count = 0;
        qint64 r = 0, g = 0, b = 0;
    };
    std::map<int, Bucket> buckets;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top() + 2; y < inside.bottom(); y += 4) {
        for (int x = inside.left() + 2; x < inside.right(); x += 4) {
            const QRgb p = picture.pixel(x, y);
            Bucket &bucket
                = buckets[((qRed(p) >> 4) << 8) | ((qGreen(p) >> 4) << 4) | (qBlue(p) >> 4)];
            ++bucket.count;
            bucket.r += qRed(p);
            bucket.g += qGreen(p);
            bucket.b += qBlue(p);
        }
    }
    const Bucket *best = nullptr;
    for (const auto &entry : buckets)
        if (!best || entry.second.count > best->count)
            best = &entry.second;
    if (!best)
        return QColor();
    return QColor(
        int(best->r / best->count), int(best->g / best->count), int(best->b / best->count));
}

// After coding: each channel within 48 of the camera's.
bool nearColour(const QColor &seen, const QColor &expected)
{
    return seen.isValid() && std::abs(seen.red() - expected.red()) < 48
        && std::abs(seen.green() - expected.green()) < 48
        && std::abs(seen.blue() - expected.blue()) < 48;
}

// The colour the tile at path shows in the call window as drawn (the window grabbed into file).
QColor tileColour(e2e::Client &client, const QString &path, const QString &file, QString *error)
{
    const QJsonObject box
        = onCallWindow(client, { QStringLiteral("find"), path }, e2e::scaledMs(e2e::kStepMs));
    if (!succeeded(client, box, error))
        return QColor();
    if (!box.value(QStringLiteral("found")).toBool()
        || !box.value(QStringLiteral("visible")).toBool()
        || box.value(QStringLiteral("width")).toDouble() < 16) {
        *error = client.name() + QStringLiteral(": no tile %1 shown").arg(path);
        return QColor();
    }
    if (!succeeded(client,
            onCallWindow(client, { QStringLiteral("grab"), file }, e2e::scaledMs(e2e::kStepMs)),
            error))
        return QColor();
    const QImage picture(file);
    // A margin off the tile's outline.
    const QRect area = QRectF(box.value(QStringLiteral("x")).toDouble(),
        box.value(QStringLiteral("y")).toDouble(), box.value(QStringLiteral("width")).toDouble(),
        box.value(QStringLiteral("height")).toDouble())
                           .toAlignedRect()
                           .adjusted(6, 6, -6, -6);
    return dominantColour(picture, area);
}

// Runs the event loop until the tile shows that colour.
bool tileShows(e2e::Client &client, const QString &path, const QColor &expected,
    const QString &file, int timeoutMs, QString *error)
{
    QColor seen;
    const bool shown = QTest::qWaitFor(
        [&] {
            error->clear();
            seen = tileColour(client, path, file, error);
            return nearColour(seen, expected);
        },
        timeoutMs);
    if (!shown && error->isEmpty())
        *error = client.name()
            + QStringLiteral(": %1 shows %2, not %3")
                  .arg(path, seen.isValid() ? seen.name() : QStringLiteral("nothing"),
                      expected.name());
    return shown;
}

// Runs the event loop until the program has played user's stream at that tone (within 15 Hz).
bool hears(e2e::Client &client, const QString &user, int toneHz, int timeoutMs, QString *error)
{
    QJsonArray last;
    const bool heard = QTest::qWaitFor(
        [&] {
            const QJsonObject reply
                = client.command({ QStringLiteral("callAudio") }, e2e::scaledMs(e2e::kStepMs));
            last = reply.value(QStringLiteral("value")).toArray();
            for (const QJsonValue &value : qAsConst(last)) {
                const QJsonObject stream = value.toObject();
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

} // namespace

// Each program's synthetic camera, microphone and speaker (what each sends and what it measures
// of what it hears), and a network that lets its users call with video.
QColor tst_TwoPeople::cameraColour(int client)
{
    return client == 0 ? QColor(0xd0, 0x20, 0x20) : QColor(0x20, 0x40, 0xd0);
}

int tst_TwoPeople::microphoneTone(int client)
{
    return client == 0 ? 440 : 660;
}

QProcessEnvironment tst_TwoPeople::callDevices(int client)
{
    QProcessEnvironment devices;
    devices.insert(QStringLiteral("TOVRA_KALO_DEVICES"),
        QStringLiteral("camera:Pattern %1;microphone:%2 Hz;speaker:Measured")
            .arg(cameraColour(client).name())
            .arg(microphoneTone(client)));
    return devices;
}

QJsonObject tst_TwoPeople::callingAllowed()
{
    return { { QStringLiteral("canStart11Call"), true }, { QStringLiteral("canVideoCall"), true } };
}

void tst_TwoPeople::callAndSummary()
{
    if (!goOn())
        QSKIP("a stage before failed");
    const QString grabs = m_run.folder();
    const QString tileOf = QStringLiteral("callPartipantGrid/*[userId=%1]");
    const auto shot = [&grabs](const QString &name) { return QDir(grabs).filePath(name); };

    if (!step(QStringLiteral("A opens the one-to-one with B"),
            [&](QString *error) { return ensureOneToOne(error) && a().openConvo(m_convo, error); }))
        return;

    if (!step(QStringLiteral("A presses the header's call button: her call window rings B"),
            [&](QString *error) {
                return a().click(QStringLiteral("audioVideoCallingButtonRec/mouseArea"), error)
                    && waitInCall(a(), QStringLiteral("window"), QStringLiteral("visible"),
                        QStringLiteral("true"), waitMs(e2e::kStepMs), error)
                    && waitInCall(a(), QStringLiteral("window"), QStringLiteral("otherCallUser"),
                        m_userB, waitMs(e2e::kStepMs), error)
                    && waitInCall(a(), QStringLiteral("otherCallUserBadge"),
                        QStringLiteral("visible"), QStringLiteral("true"), waitMs(e2e::kStepMs),
                        error)
                    && callShot(a(), QStringLiteral("call-ringing"), error);
            }))
        return;

    if (!step(QStringLiteral("B's main window shows the ringing banner; B accepts"),
            [&](QString *error) {
                const QString banner = QStringLiteral("callStatusPopDown");
                // In view once it has slid down.
                return b().waitFor(QStringLiteral("@incomingCallHelper"),
                           QStringLiteral("callRinging"), QStringLiteral("true"), waitMs(kCallMs),
                           error)
                    && b().waitFor(banner, QStringLiteral("y"), QStringLiteral("0"),
                        waitMs(e2e::kStepMs), error)
                    && b().waitFor(banner + QStringLiteral("/statusLbl"), QStringLiteral("text"),
                        QStringLiteral("Incoming Call"), waitMs(e2e::kStepMs), error)
                    && b().shot(QStringLiteral("call-banner"), error)
                    && b().click(banner + QStringLiteral("/acceptCallButtonMouseArea"), error)
                    && b().waitFor(QStringLiteral("@incomingCallHelper"),
                        QStringLiteral("callRinging"), QStringLiteral("false"),
                        waitMs(e2e::kStepMs), error)
                    && waitInCall(b(), QStringLiteral("window"), QStringLiteral("visible"),
                        QStringLiteral("true"), waitMs(e2e::kStepMs), error);
            }))
        return;

    if (!step(
            QStringLiteral("both calls connect, each with the other's tile"), [&](QString *error) {
                for (e2e::Client *client : { &a(), &b() }) {
                    if (!waitInCall(*client, QStringLiteral("window"), QStringLiteral("connected"),
                            QStringLiteral("true"), waitMs(kCallMs), error))
                        return false;
                }
                return waitInCall(a(), tileOf.arg(m_userB), QStringLiteral("visible"),
                           QStringLiteral("true"), waitMs(kCallMs), error)
                    && waitInCall(b(), tileOf.arg(m_userA), QStringLiteral("visible"),
                        QStringLiteral("true"), waitMs(kCallMs), error)
                    && waitInCall(a(), QStringLiteral("otherCallUserBadge"),
                        QStringLiteral("visible"), QStringLiteral("false"), waitMs(e2e::kStepMs),
                        error);
            }))
        return;

    if (!step(QStringLiteral("both turn their cameras on"), [&](QString *error) {
            for (e2e::Client *client : { &a(), &b() }) {
                // The synthetic camera is the call client's own: Qt's multimedia module, which
                // the button asks, lists no camera on a virtual display.
                const QString bar = QStringLiteral("callControlsRect");
                if (!(succeeded(*client,
                          onCallWindow(*client,
                              { QStringLiteral("set"), bar, QStringLiteral("__cameraPresent"),
                                  QStringLiteral("true") },
                              waitMs(e2e::kStepMs)),
                          error)
                        && waitInCall(*client, bar + QStringLiteral("/videoButton"),
                            QStringLiteral("enabled"), QStringLiteral("true"), waitMs(e2e::kStepMs),
                            error)
                        && clickInCall(*client, bar + QStringLiteral("/videoButton"), error)
                        && waitInCall(*client, QStringLiteral("window"),
                            QStringLiteral("videoState"), QStringLiteral("on"),
                            waitMs(e2e::kStepMs), error)))
                    return false;
            }
            return true;
        }))
        return;

    if (!step(QStringLiteral("each sees the other's pattern and the own preview"),
            [&](QString *error) {
                return tileShows(a(), tileOf.arg(m_userB), cameraColour(1),
                           shot(QStringLiteral("a-call.png")), waitMs(kCallMs), error)
                    && tileShows(b(), tileOf.arg(m_userA), cameraColour(0),
                        shot(QStringLiteral("b-call.png")), waitMs(kCallMs), error)
                    && tileShows(a(), QStringLiteral("preview"), cameraColour(0),
                        shot(QStringLiteral("a-call.png")), waitMs(e2e::kStepMs), error)
                    && tileShows(b(), QStringLiteral("preview"), cameraColour(1),
                        shot(QStringLiteral("b-call.png")), waitMs(e2e::kStepMs), error)
                    && callShot(a(), QStringLiteral("call-a"), error)
                    && callShot(b(), QStringLiteral("call-b"), error);
            }))
        return;

    if (!step(QStringLiteral("each hears the other's tone"), [&](QString *error) {
            return hears(a(), m_userB, microphoneTone(1), waitMs(kCallMs), error)
                && hears(b(), m_userA, microphoneTone(0), waitMs(kCallMs), error);
        }))
        return;

    if (!step(QStringLiteral("A hangs up: both call windows go"), [&](QString *error) {
            return clickInCall(a(), QStringLiteral("callControlsRect/endButton"), error)
                && waitInCall(a(), QStringLiteral("window"), QStringLiteral("visible"),
                    QStringLiteral("false"), waitMs(e2e::kStepMs), error)
                && waitInCall(b(), QStringLiteral("window"), QStringLiteral("visible"),
                    QStringLiteral("false"), waitMs(kCallMs), error)
                && a().waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("inCall"),
                    QStringLiteral("false"), waitMs(e2e::kStepMs), error)
                && b().waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("inCall"),
                    QStringLiteral("false"), waitMs(e2e::kStepMs), error);
        }))
        return;

    step(QStringLiteral("both conversations show the call's summary"), [&](QString *error) {
        // One completed call of the same length at both, shown in the open conversation's list.
        const QStringList roles { QStringLiteral("msgType"), QStringLiteral("callStatusMsg"),
            QStringLiteral("callDuration"), QStringLiteral("msgId") };
        const auto summary = [&](e2e::Client &client) {
            return client.waitForRow(
                e2e::kMessages, roles,
                [](const QJsonObject &row) {
                    return row.value(QStringLiteral("msgType")).toInt() == 5
                        && row.value(QStringLiteral("callStatusMsg")).toString()
                        == QLatin1String("Call Ended");
                },
                waitMs(kCallMs), error);
        };
        if (!b().openConvo(m_convo, error))
            return false;
        const QJsonObject atA = summary(a());
        if (atA.isEmpty())
            return false;
        const QJsonObject atB = summary(b());
        if (atB.isEmpty())
            return false;
        const double lasted = atA.value(QStringLiteral("callDuration")).toDouble();
        if (lasted < 1 || atB.value(QStringLiteral("callDuration")).toDouble() != lasted) {
            *error = QStringLiteral("the summaries' lengths: A %1 s, B %2 s")
                         .arg(lasted)
                         .arg(atB.value(QStringLiteral("callDuration")).toDouble());
            return false;
        }
        for (e2e::Client *client : { &a(), &b() }) {
            const QJsonObject row = client == &a() ? atA : atB;
            const QString shown = QStringLiteral("messages/*[@msgId=%1]")
                                      .arg(row.value(QStringLiteral("msgId")).toString());
            const QJsonObject box = client->find(shown, error);
            if (!box.value(QStringLiteral("visible")).toBool()) {
                if (error->isEmpty())
                    *error = client->name() + QStringLiteral(": the summary row is not shown");
                return false;
            }
        }
        return a().shot(QStringLiteral("call-summary-a"), error)
            && b().shot(QStringLiteral("call-summary-b"), error);
    });
}
