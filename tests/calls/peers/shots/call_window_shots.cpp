// call_window_shots: pictures of the call window in a real call, for a developer to look at.
// Peer A is this program: a callpeer in window mode (the real call window scene wired to its
// session adapter), driven here as the front-end controller would drive it; peer B is a plain
// callpeer process with a test-pattern camera and a synthetic screen to share. Both meet on a
// test relay of the peer driver. Then the real main window of the same engine rings with a fake
// incoming call. scripts/call-window-shots.sh runs it in both themes.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24 -screen 1 1080x1920x24"
//       call_window_shots OUTDIR [--theme light|dark]
//
// The microphone and speaker menus list the system's sound devices (none without a sound
// configuration: the script gives it two silent ones).
//
// Saves OUTDIR/<nn>-<state>-<theme>.png, one per state, and fails (exit 1, saying which state)
// when a state does not come about. It judges nothing about looks.

#include "PeerDriver.h"
#include "platform/kalo/Kalo.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"
#include "support/callpeer/CallPeer.h"
#include "support/callpeer/CallPeerProtocol.h"
#include "support/callpeer/CallPeerScene.h"
#include "ui/Branding.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// Users the test directory knows, so that tiles and badges show display names.
const QString kSelf = QStringLiteral("me");
const QString kOther = QStringLiteral("alex");

// A's own devices: two cameras for the camera menu, a landscape and a portrait screen for the
// chooser (one per X screen).
const char kDevicesOfA[] = "camera:#c0392b;microphone:440;speaker:null;camera:#2e86c1;"
                           "screen:1920x1080 #1f4e79;screen:1080x1920 #7d3c98";

class Shots
{
public:
    Shots(QQuickWindow *window, QString dir, QString theme)
        : m_window(window)
        , m_dir(std::move(dir))
        , m_theme(std::move(theme))
    { }

    // Runs a JavaScript expression in the scope of a window's root (its ids and functions).
    QVariant eval(const QString &js, QObject *root = nullptr)
    {
        QObject *scope = root ? root : m_window;
        QQmlExpression expression(qmlContext(scope), scope, js);
        const QVariant value = expression.evaluate();
        if (expression.hasError())
            fail(QStringLiteral("script failed: ") + expression.error().toString());
        return value;
    }

    bool waitFor(const QString &what, const std::function<bool()> &test, int ms = 20000)
    {
        if (tovratest::waitUntil(test, tovratest::scaledMs(ms)))
            return true;
        fail(QStringLiteral("timed out waiting for ") + what);
        return false;
    }

    bool waitForScript(const QString &js, QObject *root = nullptr, int ms = 20000)
    {
        return waitFor(
            js, [&] { return eval(js, root).toBool(); }, ms);
    }

    // The item of that name, or null.
    QQuickItem *find(const QString &name, QObject *root = nullptr) const
    {
        QObject *scope = root ? root : m_window;
        auto *found = scope->findChild<QQuickItem *>(name);
        // Popups hang their items on the window's overlay, outside the root's objects.
        if (!found)
            if (auto *window = qobject_cast<QQuickWindow *>(scope))
                found = visualChild(window->contentItem(), name);
        return found;
    }

    // The item of that name; its absence fails the run.
    QQuickItem *item(const QString &name, QObject *root = nullptr)
    {
        QQuickItem *found = find(name, root);
        if (!found)
            fail(QStringLiteral("no item ") + name);
        return found;
    }

    // A left click in the middle of an item, as the pointer would give it.
    void click(QQuickItem *target, QQuickWindow *window = nullptr)
    {
        if (!target)
            return;
        QQuickWindow *w = window ? window : m_window;
        const QPoint at
            = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseMove(w, at);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    }

    void hover(QQuickItem *target, QQuickWindow *window = nullptr)
    {
        if (!target)
            return;
        QQuickWindow *w = window ? window : m_window;
        QTest::mouseMove(
            w, target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    // Saves the window once every image in it has loaded.
    bool shot(const QString &name, QQuickWindow *window = nullptr)
    {
        QQuickWindow *w = window ? window : m_window;
        // Laid out at its size, every image in, and one frame drawn since the last change.
        if (!waitFor(name + QStringLiteral(": the window shown"),
                [w] {
                    return w->isExposed() && w->contentItem()->width() == w->width()
                        && w->contentItem()->height() == w->height();
                })
            || !waitFor(
                name + QStringLiteral(": images loaded"), [w] { return !imagesLoading(w); }))
            return false;
        if (!drawFrame(name, w))
            return false;
        const QString file = QDir(m_dir).filePath(QStringLiteral("%1-%2-%3.png")
                                                      .arg(++m_count, 2, 10, QLatin1Char('0'))
                                                      .arg(name, m_theme));
        const QImage picture = w->grabWindow();
        if (picture.isNull() || !picture.save(file, "PNG")) {
            fail(QStringLiteral("cannot write ") + file);
            return false;
        }
        std::fprintf(stderr, "saved %s\n", qUtf8Printable(file));
        return true;
    }

    // One frame drawn since now: what changed before is laid out and polished.
    bool drawFrame(const QString &what, QQuickWindow *window = nullptr)
    {
        QQuickWindow *w = window ? window : m_window;
        bool drawn = false;
        const QMetaObject::Connection frames
            = QObject::connect(w, &QQuickWindow::frameSwapped, w, [&drawn] { drawn = true; });
        w->update();
        const bool swapped
            = waitFor(what + QStringLiteral(": a frame"), [&drawn] { return drawn; });
        QObject::disconnect(frames);
        return swapped;
    }

    bool failed() const { return m_failed; }
    void fail(const QString &why)
    {
        if (!m_failed)
            std::fprintf(stderr, "call_window_shots: %s\n", qUtf8Printable(why));
        m_failed = true;
    }

private:
    static QQuickItem *visualChild(QQuickItem *item, const QString &name)
    {
        for (QQuickItem *child : item->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *found = visualChild(child, name))
                return found;
        }
        return nullptr;
    }

    static bool imagesLoading(QQuickWindow *window)
    {
        const QList<QQuickItem *> items = window->contentItem()->findChildren<QQuickItem *>();
        for (const QQuickItem *item : items) {
            // Image.Loading is 2 for every image type.
            if (item->inherits("QQuickImageBase") && item->isVisible()
                && item->property("status").toInt() == 2)
                return true;
        }
        return false;
    }

    QQuickWindow *m_window;
    QString m_dir;
    QString m_theme;
    int m_count = 0;
    bool m_failed = false;
};

// Whether the tile of that stream id (":preview", ":activeSpeaker"), or else a participant's tile
// of that user, has shown frames.
bool showsFrames(const CallPeerScene &scene, const QString &streamOrUser)
{
    const bool special = streamOrUser.startsWith(QLatin1Char(':'));
    for (const QJsonValue &value : scene.tileStatistics()) {
        const QJsonObject tile = value.toObject();
        const QString stream = tile.value(QStringLiteral("stream")).toString();
        const bool match = special ? stream == streamOrUser
                                   : !stream.startsWith(QLatin1Char(':'))
                && tile.value(QStringLiteral("user")).toString() == streamOrUser;
        // A tile's first frames may be black until its source's pictures come through.
        const QString colour = tile.value(QStringLiteral("colour")).toString();
        if (match && tile.value(QStringLiteral("frames")).toInt() > 2 && !colour.isEmpty()
            && colour != QLatin1String("#000000"))
            return true;
    }
    return false;
}

// The main window of the same engine, signed in, as a call rings (the pointer on accept).
bool bannerInMainWindow(QQmlEngine *engine, Shots &shots)
{
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/main.qml")));
    std::unique_ptr<QObject> object(component.create());
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
        shots.fail(QStringLiteral("main window: ") + component.errorString());
        return false;
    }
    window->resize(1100, 700);
    window->show();
    shots.eval(QStringLiteral("startSession()"), window);
    QObject *helper = engine->rootContext()
                          ->contextProperty(QStringLiteral("incomingCallHelper"))
                          .value<QObject *>();
    if (!helper) {
        shots.fail(QStringLiteral("no incomingCallHelper"));
        return false;
    }
    helper->setProperty("userId", kOther);
    helper->setProperty("callStatusMsg", QStringLiteral("Incoming Call"));
    helper->setProperty(
        "callSubStatusMsg", QStringLiteral("From Alex Sample \u2013 Design Review <b>Q3</b>"));
    helper->setProperty("callRinging", true);
    QQuickItem *banner = shots.item(QStringLiteral("callStatusPopDown"), window);
    if (!banner || !shots.waitFor(QStringLiteral("the banner in view"), [banner] {
            return banner->isVisible() && banner->y() == 0;
        }))
        return false;
    shots.hover(shots.item(QStringLiteral("acceptCallButton"), window), window);
    const bool saved = shots.shot(QStringLiteral("banner"), window);
    helper->setProperty("callRinging", false);
    window->hide();
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int themeAt = args.indexOf(QStringLiteral("--theme"));
    const QString theme = themeAt > 0 ? args.value(themeAt + 1) : QStringLiteral("light");
    QString dir;
    for (int i = 1; i < args.size(); ++i) {
        if (i == themeAt || i == themeAt + 1)
            continue;
        dir = args.at(i);
    }
    if (dir.isEmpty() || (theme != QLatin1String("light") && theme != QLatin1String("dark"))) {
        std::fprintf(stderr, "usage: call_window_shots OUTDIR [--theme light|dark]\n");
        return 2;
    }
    QDir().mkpath(dir);
    if (KaloAVSetDevices(kDevicesOfA) != KALO_OK)
        return 1;

    PeerDriver driver;
    if (!driver.isValid()) {
        std::fprintf(stderr, "call_window_shots: %s\n", qUtf8Printable(driver.error()));
        return 1;
    }
    PeerProcess *other = driver.launch(
        kOther, QStringLiteral("blue"), 880, QStringLiteral("screen:1600x900 #117a65"));
    if (!other)
        return 1;

    CallPeer peer(false);
    CallPeerScene scene(peer.adapter());
    QString error;
    if (!scene.load(&error)) {
        std::fprintf(stderr, "call_window_shots: %s\n", qUtf8Printable(error));
        return 1;
    }
    // The scene does what the front-end controller does with the call's start and the calls
    // client's notices (participant count, mute states restored after hold).
    peer.setWindow(&scene);
    auto *window = qobject_cast<QQuickWindow *>(scene.root());
    QQmlEngine *engine = qmlEngine(scene.root());
    auto *branding = qobject_cast<Branding *>(
        engine->rootContext()->contextProperty(QStringLiteral("branding")).value<QObject *>());
    if (!window || !branding)
        return 1;
    if (theme == QLatin1String("dark"))
        branding->loadDefaultDarkTheme();
    Shots shots(window, dir, theme);
    int commandsDone = 0;
    QObject::connect(&peer, &CallPeer::event, [&](const QJsonObject &event) {
        if (event.value(QStringLiteral("event")) != QLatin1String(callpeer::ev::kDone))
            return;
        if (!event.value(QStringLiteral("ok")).toBool())
            shots.fail(QStringLiteral("A refused ") + event.value(QStringLiteral("cmd")).toString()
                + QStringLiteral(": ") + event.value(QStringLiteral("error")).toString());
        ++commandsDone;
    });

    const auto run = [&]() -> bool {
        // An outgoing one-to-one call, placed as the conversation's call button places it.
        QJsonObject start = driver.startFields(kSelf, false);
        start.insert(QStringLiteral("other"), kOther);
        start.insert(QStringLiteral("cmd"), QLatin1String(callpeer::cmd::kStart));
        peer.handle(start);
        if (!shots.waitFor(QStringLiteral("A's start"), [&] { return commandsDone > 0; })
            || !shots.waitFor(QStringLiteral("the called user's badge"),
                [&] {
                    QQuickItem *badge = shots.find(QStringLiteral("otherCallUserBadge"));
                    return badge && badge->isVisible();
                })
            || !shots.shot(QStringLiteral("ringing")))
            return false;

        // B answers with the camera off and switches it on, as a user does: its tile arrives
        // through the calls client, the call connects, the video shows.
        if (!driver.join(other, /*camera*/ false)
            || !shots.waitForScript(QStringLiteral("connected")))
            return false;
        if (!other->command(QLatin1String(callpeer::cmd::kCameraOn))
            || !shots.waitFor(QStringLiteral("B's frames in A's tile"),
                [&] { return showsFrames(scene, kOther); })
            || !shots.waitForScript(
                QStringLiteral("(function () { var c = callPartipantGrid.children;"
                               " for (var i = 0; i < c.length; ++i)"
                               "   if (c[i].userId === '%1' && c[i].streamId.charAt(0) !== ':' && "
                               "!c[i].avatarViewMode)"
                               "     return true;"
                               " return false; })()")
                    .arg(kOther)))
            return false;
        // The camera goes on as the user switches it on: the own preview. A's camera is the call
        // layer's synthetic one: the button is enabled once A's session has listed it.
        if (!shots.waitFor(QStringLiteral("the camera button enabled"), [&] {
                QQuickItem *button = shots.item(QStringLiteral("videoButton"));
                return button && button->isEnabled();
            }))
            return false;
        shots.click(shots.item(QStringLiteral("videoButton")));
        if (!shots.waitFor(QStringLiteral("the own preview's frames"),
                [&] { return showsFrames(scene, QStringLiteral(":preview")); })
            || !shots.shot(QStringLiteral("grid")))
            return false;

        // A mutes, so B's tone makes B the active speaker.
        shots.click(shots.item(QStringLiteral("muteButton")));
        if (!shots.waitForScript(QStringLiteral("__activeSpeakerId === '%1'").arg(kOther))
            || !shots.shot(QStringLiteral("speaker")))
            return false;

        const int beforeHold = other->mark();
        shots.click(shots.item(QStringLiteral("holdCallButton")));
        if (!shots.waitForScript(QStringLiteral("onHoldState === 'on'"))
            || !shots.shot(QStringLiteral("hold")))
            return false;
        // Resumed only once the hold has reached the call (B sees it), or the two cancel out.
        const QJsonObject held = other->waitEvent(
            [](const QJsonObject &e) {
                return e.value(QStringLiteral("event")) == QLatin1String(callpeer::ev::kTile)
                    && e.value(QStringLiteral("user")) == kSelf
                    && e.value(QStringLiteral("change")) == QLatin1String(callpeer::change::kOnHold)
                    && e.value(QStringLiteral("value")).toBool();
            },
            beforeHold);
        if (held.isEmpty()) {
            shots.fail(QStringLiteral("B never saw the hold"));
            return false;
        }
        // Resumed, the calls client gives the camera and the muted microphone back.
        shots.click(shots.item(QStringLiteral("holdCallButton")));
        if (!shots.waitForScript(QStringLiteral(
                "onHoldState === 'off' && videoState === 'on' && muteState === 'on'")))
            return false;

        // B shares its screen: the large view over the strip.
        if (!other->command(QLatin1String(callpeer::cmd::kShare), { { "screen", 1 } })
            || !shots.waitForScript(QStringLiteral("remoteSharingScreen"))
            || !shots.waitFor(QStringLiteral("the shared screen's frames"),
                [&] { return showsFrames(scene, QStringLiteral(":activeSpeaker")); }))
            return false;
        shots.hover(shots.item(QStringLiteral("sharedScreen")));
        if (!shots.shot(QStringLiteral("remote-share")))
            return false;
        if (!other->command(QLatin1String(callpeer::cmd::kStopShare))
            || !shots.waitForScript(QStringLiteral("!remoteSharingScreen")))
            return false;

        // The chooser over the providers' real thumbnails, the first picked.
        shots.click(shots.item(QStringLiteral("shareButton")));
        // Clicked once the fresh thumbnails are in and laid out.
        if (!shots.waitForScript(QStringLiteral("screenSelectionDialog.opened"))
            || !shots.waitFor(QStringLiteral("the chooser's thumbnails"),
                [&] {
                    QQuickItem *entry = shots.find(QStringLiteral("desktopEntry0"));
                    QQuickItem *first
                        = entry ? shots.find(QStringLiteral("image"), entry) : nullptr;
                    return first && first->property("status").toInt() == 1 // Image.Ready
                        && first->isVisible();
                })
            || !shots.drawFrame(QStringLiteral("the chooser")))
            return false;
        shots.click(
            shots.item(QStringLiteral("area"), shots.item(QStringLiteral("desktopEntry0"))));
        if (!shots.waitForScript(QStringLiteral("screenSelectionDialog.selectedScreenIndex === 0"))
            || !shots.shot(QStringLiteral("chooser")))
            return false;
        shots.click(shots.item(QStringLiteral("cancelButton")));
        if (!shots.waitForScript(QStringLiteral("!screenSelectionDialog.visible")))
            return false;

        // The invite drawer through the add-to-call button, then the toast of an invitation.
        shots.click(shots.item(QStringLiteral("addToCallButtonMA")));
        if (!shots.waitForScript(QStringLiteral("__showingAddUserDialog"))
            || !shots.shot(QStringLiteral("invite-drawer")))
            return false;
        shots.eval(QStringLiteral("inviteDrawer.closeDrawer(); true"));
        shots.eval(QStringLiteral("showInviteNotificationToast('Alex Sample', "
                                  "['Kim de la Test', 'Dana Rowe']); true"));
        // Held, so that the picture is taken before it fades.
        shots.eval(QStringLiteral("inviteNotificationToast.toastTimer.stop(); true"));
        if (!shots.waitForScript(QStringLiteral("inviteNotificationToast.opacity > 0.85"))
            || !shots.shot(QStringLiteral("toast")))
            return false;
        shots.eval(QStringLiteral("inviteNotificationToast.opacity = 0; true"));

        // A stream the calls client reports unstable.
        shots.eval(QStringLiteral("networkUnstable(true); true"));
        if (!shots.shot(QStringLiteral("unstable")))
            return false;
        shots.eval(QStringLiteral("networkUnstable(false); true"));

        // The device menus, with their flag forced on.
        shots.eval(QStringLiteral("tovraSettings.isAudioDeviceSelectionEnabled = true; true"));
        if (!shots.drawFrame(QStringLiteral("the device row")))
            return false;
        const struct
        {
            const char *area;
            const char *menu;
            const char *name;
        } menus[] = { { "avCameraSelectionMouseArea", "cameraSelectionMenu", "camera-menu" },
            { "avMicrophoneSelectionMouseArea", "microphoneSelectionMenu", "microphone-menu" },
            { "avSpeakerSelectionMouseArea", "speakerSelectionMenu", "speaker-menu" } };
        for (const auto &menu : menus) {
            QQuickItem *area = shots.item(QLatin1String(menu.area));
            QQuickItem *list = shots.item(QLatin1String(menu.menu));
            if (!area || !list)
                return false;
            shots.click(area);
            if (!shots.waitFor(QLatin1String(menu.name), [list] { return list->isVisible(); })
                || !shots.shot(QLatin1String(menu.name)))
                return false;
            list->setVisible(false);
        }
        shots.eval(QStringLiteral("tovraSettings.isAudioDeviceSelectionEnabled = false; true"));

        return bannerInMainWindow(engine, shots);
    };
    const bool ok = run() && !shots.failed();
    if (!ok)
        std::fprintf(stderr, "tiles: %s\n",
            QJsonDocument(scene.tileStatistics()).toJson(QJsonDocument::Compact).constData());
    if (!ok)
        driver.dumpLogs();
    other->finish();
    peer.shutDown();
    return ok ? 0 : 1;
}
