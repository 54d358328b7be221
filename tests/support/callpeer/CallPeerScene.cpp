/*
 * Loads the call window's QML into a private engine and then drives it from two sides. Calls about
 * the call's course (its start, notices, a failed connection) become property writes and function
 * calls on the root object, while the root's own signals go back to the session adapter. JSON
 * commands take a second path: handle() picks a member function by name, that function finds its
 * object through resolve(), acts on it and reports through the done callback. load() has to
 * succeed before the rest is useful, since it sets the root and the two capture providers that the
 * other methods read.
 */
#include "support/callpeer/CallPeerScene.h"

#include "calls/AVDeviceSelectionHelper.h"
#include "calls/AppCaptureImageProvider.h"
#include "calls/CallQmlTypes.h"
#include "calls/CallWindowScene.h"
#include "calls/CallbackManager.h"
#include "calls/CaptureQmlTypes.h"
#include "calls/KaloProxyAdapter.h"
#include "calls/KaloVideoWindow.h"
#include "calls/ScreenCaptureImageProvider.h"
#include "qml/support/QmlTestEnvironment.h"
#include "support/EventLoopWait.h"
#include "support/callpeer/CallPeerProtocol.h"
#include "support/callpeer/RecordingCallWindow.h"
#include "ui/front/RootSignalConnect.h"
#include "ui/front/calls/CallWindowWiring.h"

#include <QJSValue>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>
#include <QtTest/QTest>

#include <memory>
#include <utility>
#include <vector>

namespace {

// A property's value in a form JSON can carry: values without one as their text, objects by name.
QJsonValue jsonOf(QVariant value)
{
    // A QML var property can hand out a QJSValue wrapper; unwrapping it first lets the checks
    // below see the list, map or plain value inside.
    if (value.userType() == qMetaTypeId<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    // An invalid variant becomes JSON null. invoke() relies on this for functions that return
    // nothing.
    if (!value.isValid())
        return QJsonValue(QJsonValue::Null);
    switch (value.userType()) {
    // The integer and the floating types share a branch because toPointF() widens both, so
    // QPoint(3, 4) and QPointF(3, 4) both give x 3 and y 4 and compare equal in waitFor().
    case QMetaType::QPointF:
    case QMetaType::QPoint: {
        const QPointF p = value.toPointF();
        return QJsonObject { { "x", p.x() }, { "y", p.y() } };
    }
    case QMetaType::QSizeF:
    case QMetaType::QSize: {
        const QSizeF s = value.toSizeF();
        return QJsonObject { { "width", s.width() }, { "height", s.height() } };
    }
    case QMetaType::QRectF:
    case QMetaType::QRect: {
        const QRectF r = value.toRectF();
        return QJsonObject { { "x", r.x() }, { "y", r.y() }, { "width", r.width() },
            { "height", r.height() } };
    }
    default:
        break;
    }
    // A null object pointer fails this test and goes on to the general conversion, while an object
    // without a name gives an empty string.
    if (QObject *object = value.value<QObject *>())
        return object->objectName();
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isNull() && value.canConvert<QString>())
        return value.toString();
    return json;
}

// What lies below an object in the scene: its children, its child items (a repeater's entries have
// no other parent), and a window's or popup's content item.
QList<QObject *> below(QObject *object)
{
    // One object can enter this list twice, for instance as a QObject child and as a child item.
    // That is harmless only because findNamed() keeps a set of what it has seen.
    QList<QObject *> out = object->children();
    if (auto *item = qobject_cast<QQuickItem *>(object))
        for (QQuickItem *child : item->childItems())
            out.append(child);
    // The property is looked up by name in the meta-object, so windows, popups and controls are
    // handled alike without their C++ classes. An unset content item reads as null and is left
    // out.
    const int content = object->metaObject()->indexOfProperty("contentItem");
    if (content >= 0)
        if (auto *item = object->metaObject()->property(content).read(object).value<QQuickItem *>())
            out.append(item);
    return out;
}

// Every object named name below start, breadth first.
QList<QObject *> findNamed(QObject *start, const QString &name)
{
    QList<QObject *> found;
    // The start object counts as seen from the beginning, so it is never among its own results and
    // a cycle through parent and content links can't loop forever.
    QSet<QObject *> seen { start };
    QList<QObject *> queue { start };
    while (!queue.isEmpty()) {
        QObject *object = queue.takeFirst();
        for (QObject *next : below(object)) {
            if (seen.contains(next))
                continue;
            // Marking happens when an object is queued, not when it is taken out, so an object
            // reachable by two routes is queued and counted once. The search goes on past a match
            // because resolve() needs the full count to tell a unique name from an ambiguous one.
            seen.insert(next);
            if (next->objectName() == name)
                found.append(next);
            queue.append(next);
        }
    }
    return found;
}

// A property by name, dotted groups ("border.color") and attached properties included.
QQmlProperty propertyOf(QObject *object, const QString &name)
{
    // An object made in C++ may have no QML context. Where there is one it is passed along,
    // because attached properties are resolved through the imports of that context.
    QQmlContext *context = qmlContext(object);
    return context ? QQmlProperty(object, name, context) : QQmlProperty(object, name);
}

QString describe(const QJsonValue &value)
{
    // Objects and arrays are written as compact JSON because QVariant::toString() gives an empty
    // text for maps and lists. A point thus reads {"x":3,"y":4} in the time-out message of
    // waitFor().
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

} // namespace

// The adapter is borrowed: it is stored as a plain pointer, never deleted here, and used by the
// slots for as long as the window can send signals.
CallPeerScene::CallPeerScene(KaloProxyAdapter *adapter)
    : m_adapter(adapter)
{ }

// The destructor's body runs before the members are destroyed, so the registry is cleared while
// m_engine, and with it the root, still exists.
CallPeerScene::~CallPeerScene()
{
    // The registry must not reach a root that is going.
    CallbackManager::setCallWindowRoot(nullptr);
}

bool CallPeerScene::load(QString *error)
{
    // Environment, QML types, image providers and context properties all come before
    // m_engine.load(), because the scene's imports and first bindings are resolved during that
    // call.
    installQmlTestEnvironment(&m_engine);
    registerCallQmlTypes();
    registerCaptureQmlTypes();
    // The call window's own rows, real ones: the engine owns the providers.
    QQmlContext *context = m_engine.rootContext();
    auto *screens = new ScreenCaptureImageProvider();
    m_engine.addImageProvider(QStringLiteral("screencapture"), screens);
    context->setContextProperty(QStringLiteral("screenCaptureImageProvider"), screens);
    // Kept in a QPointer since the engine owns the provider: the pointer turns null by itself if
    // the provider goes first, and startScreenShare() tests for that.
    m_screens = screens;
    auto *apps = new AppCaptureImageProvider();
    m_engine.addImageProvider(QStringLiteral("appcapture"), apps);
    context->setContextProperty(QStringLiteral("appCaptureImageProvider"), apps);
    m_apps = apps;
    context->setContextProperty(QStringLiteral("avDeviceSelectionHelper"),
        new AVDeviceSelectionHelper(m_adapter, &m_engine));

    QStringList warnings;
    QObject::connect(
        &m_engine, &QQmlEngine::warnings, &m_engine, [&warnings](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                warnings << e.toString();
        });
    m_engine.load(QUrl(QLatin1String(CallWindowScene::kUrl)));
    // The engine reports a failed load only by having no root object, so the list is tested here,
    // and m_root stays null on failure.
    const QList<QObject *> roots = m_engine.rootObjects();
    if (roots.isEmpty()) {
        *error
            = QStringLiteral("the call window did not load: ") + warnings.join(QLatin1Char('\n'));
        return false;
    }
    m_root = roots.first();
    // The settings as the program's on this system: the platform is Linux.
    if (auto *settings
        = context->contextProperty(QStringLiteral("tovraSettings")).value<QObject *>()) {
        settings->setProperty("isLinux", true);
        settings->setProperty("isWindows", false);
    }
    wireCallWindowToAdapter(m_root, m_adapter);
    // What the front end's call controller hears of the root.
    using namespace CallWindowScene;
    // The slots are given as text, so the compiler doesn't check them. Renaming stopSession() or
    // startScreenShare(), or changing their parameters, has to be repeated in these strings.
    connectRootSignal(m_root, sig::signalStopAudioVideoSession, this, "stopSession()");
    connectRootSignal(m_root, sig::signalStartScreenShare, this, "startScreenShare(int,bool)");
    invokeRoot(fn::showAndRaise.name);
    return true;
}

QJsonArray CallPeerScene::tileStatistics() const
{
    // As the protocol has them: the large view belongs to no one (the real one bears the active
    // speaker's id), the called user's badge is no one's video, and the avatar is the cell's.
    const QString large = QStringLiteral(":activeSpeaker");
    const QString badge = QStringLiteral(":otherCallUserBadge");
    QJsonArray out;
    // Without a loaded window the answer is an empty array, not an error.
    if (!m_root)
        return out;
    for (const KaloVideoWindow *tile : m_root->findChildren<KaloVideoWindow *>()) {
        if (tile->streamId() == badge)
            continue;
        // The leading :: selects the free function of the same name; without it the call would
        // mean this member function, which takes no tile.
        QJsonObject entry = ::tileStatistics(tile);
        // A cell shows its avatar in place of the video item.
        const QQuickItem *cell = tile->parentItem();
        // A parent item without an avatarViewMode property gives an invalid variant, which
        // toBool() reads as false, as does a tile without a parent item.
        entry[QLatin1String(callpeer::tile::kShowAvatar)]
            = cell && cell->property("avatarViewMode").toBool();
        if (tile->streamId() == large)
            entry[QLatin1String(callpeer::tile::kUser)] = QString();
        out.append(entry);
    }
    return out;
}

// Calls a function of the QML root by name with up to two arguments. Each is wrapped as a
// QVariant, the parameter type of untyped QML functions; another type here would keep the function
// from being found. Without a root nothing happens.
void CallPeerScene::invokeRoot(const char *function, const QVariantList &args)
{
    if (!m_root)
        return;
    switch (args.size()) {
    case 0:
        QMetaObject::invokeMethod(m_root, function);
        break;
    case 1:
        QMetaObject::invokeMethod(m_root, function, Q_ARG(QVariant, args.at(0)));
        break;
    default:
        QMetaObject::invokeMethod(
            m_root, function, Q_ARG(QVariant, args.at(0)), Q_ARG(QVariant, args.at(1)));
        break;
    }
}

void CallPeerScene::addParticipants(int delta)
{
    const char *name = CallWindowScene::prop::numParticipantsJoined.name;
    // The count never goes below zero: at 0 a further leave gives qMax(0, 0 - 1) = 0, so a surplus
    // leave can't make a later join come out too low.
    m_root->setProperty(name, qMax(0, m_root->property(name).toInt() + delta));
}

void CallPeerScene::callStarting(const QJsonObject &start)
{
    if (!m_root)
        return;
    using namespace CallWindowScene;
    const QString user = start.value(QStringLiteral("user")).toString();
    const QString other = start.value(QStringLiteral("other")).toString();
    // An incoming call with an empty other is an accepted group call, and only there does hang-up
    // merely leave: incoming true and other empty give m_hangUpEnds = !(true && true) = false. An
    // incoming call with a named other, or an outgoing call of either kind, gives true.
    const bool incoming = start.value(QStringLiteral("incoming")).toBool(false);
    const bool camera = start.value(QStringLiteral("camera")).toBool(false);
    // Accepting a group call joins a meeting that goes on without us.
    m_hangUpEnds = !(incoming && other.isEmpty());
    // The signed-in user is the peer's: the preview's name, the local active speaker.
    if (auto *dashboard = m_engine.rootContext()
                              ->contextProperty(QStringLiteral("tovraDashboardData"))
                              .value<QObject *>()) {
        dashboard->setProperty("myUserId", user);
        dashboard->setProperty("myDisplayName", start.value(QStringLiteral("display")).toString());
    }
    // The count starts anew at 1, the local user, with each call. callUserJoined and callUserLeft
    // then move it, so one join makes it 2 and the matching leave brings it back to 1.
    m_root->setProperty(prop::numParticipantsJoined.name, 1);
    if (!other.isEmpty())
        invokeRoot(fn::setOtherCallUser.name, { other });
    // The view mode's argument is true for a call with one named user and false for a group call,
    // for which setOtherCallUser is skipped as well.
    invokeRoot(fn::setViewMode.name, { !other.isEmpty() });
    // The order differs on purpose of the flag: for an incoming call isIncoming is already true
    // when showAndRaise runs, while for an outgoing one it is cleared only afterwards, so code run
    // by showAndRaise still sees the earlier value.
    if (incoming) {
        m_root->setProperty(prop::isIncoming.name, true);
        invokeRoot(fn::showAndRaise.name);
    } else {
        invokeRoot(fn::showAndRaise.name);
        m_root->setProperty(prop::isIncoming.name, false);
    }
    // The window shows the camera the call starts with.
    invokeRoot(fn::updateCameraMuteState.name, { !camera });
}

void CallPeerScene::notice(const QString &name, const QVariantList &args)
{
    using namespace CallWindowScene;
    // The names are compared as text with those PeerCallHost sends, so both places have to change
    // together. A name without a branch, such as acceptIncomingCall, is ignored. args.value(i)
    // gives an invalid variant for a missing argument where at(i) would assert.
    if (name == QLatin1String("callUserJoined"))
        addParticipants(1);
    else if (name == QLatin1String("callUserLeft"))
        addParticipants(-1);
    else if (name == QLatin1String("updateAudioMuteState"))
        invokeRoot(fn::updateAudioMuteState.name, { args.value(0) });
    else if (name == QLatin1String("updateCameraMuteState"))
        invokeRoot(fn::updateCameraMuteState.name, { args.value(0) });
    else if (name == QLatin1String("showCallInviteNotificationToast"))
        invokeRoot(fn::showInviteNotificationToast.name, { args.value(0), args.value(1) });
    else if (name == QLatin1String("callConnectionEnded"))
        invokeRoot(fn::closeCallWindow.name);
}

// Ends in the same closeCallWindow call as the callConnectionEnded notice; the message isn't shown
// in the window.
void CallPeerScene::connectionError(const QString &)
{
    invokeRoot(CallWindowScene::fn::closeCallWindow.name);
}

void CallPeerScene::stopSession()
{
    // The flag was fixed by the last callStarting(), so the same button ends one call for everyone
    // and only leaves another.
    m_adapter->stop(m_hangUpEnds);
}

void CallPeerScene::startScreenShare(int index, bool appSharing)
{
    quint64 id = 0;
    // The index counts in one of two separate lists, and appSharing says which. With 3 application
    // images the indexes 0 to 2 are accepted and 3 or -1 returns without starting a share; for
    // screens desktopId() makes that decision and fills in the id.
    if (appSharing) {
        if (!m_apps || index < 0 || index >= m_apps->numImages())
            return;
        id = m_apps->id(index);
    } else if (!m_screens || !m_screens->desktopId(index, &id)) {
        return;
    }
    m_adapter->startScreenShare(int(id), appSharing);
}

// ---- Window commands ----

QObject *CallPeerScene::resolve(const QString &path, QString *error) const
{
    if (!m_root) {
        *error = QStringLiteral("no call window");
        return nullptr;
    }
    QObject *object = m_root;
    if (path.isEmpty())
        return object;
    // Each name is searched for below the object found for the one before, at any depth.
    // "panel/button" needs one object called panel below the root and then one called button below
    // that panel, so a longer path can single out a name that occurs several times in the window.
    const QStringList names = path.split(QLatin1Char('/'));
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        // Only the first name may start with @, which swaps the root for a context property's
        // object; the names after it are then searched below that object.
        if (i == 0 && name.startsWith(QLatin1Char('@'))) {
            object = m_engine.rootContext()->contextProperty(name.mid(1)).value<QObject *>();
            if (!object) {
                *error = QStringLiteral("no context object %1").arg(name.mid(1));
                return nullptr;
            }
            continue;
        }
        const QList<QObject *> found = findNamed(object, name);
        // Two matches are an error just as none is, so a command never acts on whichever object
        // happened to come first. The message gives the number found, which tells the caller to
        // lengthen the path.
        if (found.size() != 1) {
            *error = found.isEmpty()
                ? QStringLiteral("no %1 in %2").arg(name, path)
                : QStringLiteral("%1 objects named %2 in %3").arg(found.size()).arg(name, path);
            return nullptr;
        }
        object = found.first();
    }
    return object;
}

QObject *CallPeerScene::resolveFrom(const QJsonObject &command, QString *error) const
{
    // A command without an item gives an empty path, which resolve() answers with the root itself.
    return resolve(command.value(QStringLiteral("item")).toString(), error);
}

bool CallPeerScene::handle(const QJsonObject &command, const Done &done)
{
    namespace cmd = callpeer::cmd;
    const QString name = command.value(QStringLiteral("cmd")).toString();
    using Handler = void (CallPeerScene::*)(const QJsonObject &, const Done &);
    // A new window command needs a row here and a handler of this signature. The handler has to
    // call done exactly once on every path, early returns included.
    static const std::pair<const char *, Handler> handlers[] = {
        { cmd::kClick, &CallPeerScene::click },
        { cmd::kHover, &CallPeerScene::hover },
        { cmd::kShot, &CallPeerScene::shot },
        { cmd::kGet, &CallPeerScene::get },
        { cmd::kSet, &CallPeerScene::set },
        { cmd::kInvoke, &CallPeerScene::invoke },
        { cmd::kWaitFor, &CallPeerScene::waitFor },
    };
    for (const auto &entry : handlers) {
        if (name == QLatin1String(entry.first)) {
            (this->*entry.second)(command, done);
            // True means only that the command was recognised: it may have failed through done,
            // or, for waitFor(), still be unanswered.
            return true;
        }
    }
    return false;
}

namespace {

// The shown item's centre in its window; null with why not.
QQuickWindow *centreOf(QObject *object, QPointF *centre, QString *error)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    // The window is fetched ahead of the type check but only if the cast succeeded, so an object
    // that is no item gets its own message and not the one about being hidden.
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!item) {
        *error = QStringLiteral("not an item");
        return nullptr;
    }
    if (!window || !window->isVisible() || !item->isVisible()) {
        *error = QStringLiteral("%1 is not shown").arg(item->objectName());
        return nullptr;
    }
    // A window can be visible before the platform has exposed it, so up to 10 seconds are allowed.
    // The centre is worked out after this wait, so that it reflects the layout at that time: an
    // item of 40 by 20 at (100, 50) gives (120, 60).
    if (!tovratest::waitUntil([window] { return window->isExposed(); }, 10000)) {
        *error = QStringLiteral("the window is not exposed");
        return nullptr;
    }
    *centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (!QRectF(0, 0, window->width(), window->height()).contains(*centre)) {
        *error = QStringLiteral("%1 lies outside its window").arg(item->objectName());
        return nullptr;
    }
    return window;
}

} // namespace

void CallPeerScene::click(const QJsonObject &command, const Done &done)
{
    QString error;
    QObject *object = resolveFrom(command, &error);
    QPointF centre;
    // With no object, error already holds the reason from resolve(); otherwise centreOf() sets it.
    // One test of window thus covers both failures.
    QQuickWindow *window = object ? centreOf(object, &centre, &error) : nullptr;
    if (!window) {
        done(false, error, QJsonValue::Undefined);
        return;
    }
    // A missing button means left; any other name than left or right is refused before an event is
    // sent.
    const QString buttonName = command.value(QStringLiteral("button")).toString();
    if (!buttonName.isEmpty() && buttonName != QLatin1String("left")
        && buttonName != QLatin1String("right")) {
        done(false, QStringLiteral("no button %1").arg(buttonName), QJsonValue::Undefined);
        return;
    }
    const Qt::MouseButton button
        = buttonName == QLatin1String("right") ? Qt::RightButton : Qt::LeftButton;
    if (command.value(QStringLiteral("double")).toBool(false))
        QTest::mouseDClick(window, button, Qt::NoModifier, centre.toPoint());
    else
        QTest::mouseClick(window, button, Qt::NoModifier, centre.toPoint());
    // Success means the mouse events were sent, not that an item reacted to them. A caller that
    // needs the effect can follow up with get or waitFor.
    done(true, QString(), QJsonValue::Undefined);
}

void CallPeerScene::hover(const QJsonObject &command, const Done &done)
{
    QString error;
    // Without an item the pointer is moved to (-10, -10), outside the window, which takes it off
    // whatever it was hovering over.
    if (command.value(QStringLiteral("item")).toString().isEmpty()) {
        auto *window = qobject_cast<QQuickWindow *>(m_root);
        if (window)
            QTest::mouseMove(window, QPoint(-10, -10));
        done(window != nullptr, QStringLiteral("no call window"), QJsonValue::Undefined);
        return;
    }
    QObject *object = resolveFrom(command, &error);
    QPointF centre;
    QQuickWindow *window = object ? centreOf(object, &centre, &error) : nullptr;
    if (window)
        QTest::mouseMove(window, centre.toPoint());
    done(window != nullptr, error, QJsonValue::Undefined);
}

void CallPeerScene::shot(const QJsonObject &command, const Done &done)
{
    const QString file = command.value(QStringLiteral("file")).toString();
    // Pictures are taken from the root window alone, so the root has to be a window even when the
    // command names an item inside it.
    auto *window = qobject_cast<QQuickWindow *>(m_root);
    QString error;
    QObject *object = resolveFrom(command, &error);
    if (!window || !object) {
        done(false, window ? error : QStringLiteral("the call window's root is no window"),
            QJsonValue::Undefined);
        return;
    }
    if (!tovratest::waitUntil([window] { return window->isExposed(); }, 10000)) {
        done(false, QStringLiteral("the call window is not shown"), QJsonValue::Undefined);
        return;
    }
    QImage picture = window->grabWindow();
    if (object != m_root && !picture.isNull()) {
        auto *item = qobject_cast<QQuickItem *>(object);
        // The item must belong to the grabbed window; the coordinates of an item in another window
        // would cut out an unrelated piece of this picture.
        if (!item || item->window() != window) {
            done(false, QStringLiteral("not an item of the call window"), QJsonValue::Undefined);
            return;
        }
        // The grabbed picture is in device pixels and item geometry is not. At a ratio of 2, an
        // item at (10, 20) of 30 by 40 becomes the pixel area (20, 40) of 60 by 80. Fractional
        // edges are rounded outwards, so no part of the item's border is lost.
        const qreal ratio = picture.devicePixelRatio();
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio)
                                 .toAlignedRect()
                                 .intersected(picture.rect());
        picture = picture.copy(pixels);
    }
    if (picture.isNull() || !picture.save(file, "PNG")) {
        done(false, QStringLiteral("the picture could not be written to ") + file,
            QJsonValue::Undefined);
        return;
    }
    done(true, QString(), QJsonValue::Undefined);
}

void CallPeerScene::get(const QJsonObject &command, const Done &done)
{
    QString error;
    QObject *object = resolveFrom(command, &error);
    const QString name = command.value(QStringLiteral("property")).toString();
    if (!object) {
        done(false, error, QJsonValue::Undefined);
        return;
    }
    const QQmlProperty property = propertyOf(object, name);
    // An unknown name is reported as such; otherwise reading it would give an invalid value, which
    // looks the same as a property that holds null.
    if (!property.isValid()) {
        done(false, QStringLiteral("no property %1").arg(name), QJsonValue::Undefined);
        return;
    }
    done(true, QString(), jsonOf(property.read()));
}

void CallPeerScene::set(const QJsonObject &command, const Done &done)
{
    QString error;
    QObject *object = resolveFrom(command, &error);
    const QString name = command.value(QStringLiteral("property")).toString();
    if (!object) {
        done(false, error, QJsonValue::Undefined);
        return;
    }
    QQmlProperty property = propertyOf(object, name);
    if (!property.isValid() || !property.isWritable()) {
        done(false, QStringLiteral("no writable property %1").arg(name), QJsonValue::Undefined);
        return;
    }
    // QQmlProperty converts the JSON value to the property's type where it can and returns false
    // where it can't. A successful write also removes a binding on the property, so the property
    // no longer follows its former sources.
    if (!property.write(command.value(QStringLiteral("value")).toVariant())) {
        done(false, QStringLiteral("%1 did not take the value").arg(name), QJsonValue::Undefined);
        return;
    }
    done(true, QString(), QJsonValue::Undefined);
}

void CallPeerScene::invoke(const QJsonObject &command, const Done &done)
{
    QString error;
    QObject *object = resolveFrom(command, &error);
    if (!object) {
        done(false, error, QJsonValue::Undefined);
        return;
    }
    const QByteArray fn = command.value(QStringLiteral("fn")).toString().toUtf8();
    const QJsonArray args = command.value(QStringLiteral("args")).toArray();
    // Ten is the most that QMetaMethod::invoke() takes, and the size of the arguments array below.
    if (args.size() > 10) {
        done(false, QStringLiteral("too many arguments"), QJsonValue::Undefined);
        return;
    }
    const QMetaObject *meta = object->metaObject();
    QMetaMethod method;
    // The search runs from the last method to the first, so a function added by the QML type or a
    // derived class wins over an inherited one with the same name and argument count. Signals
    // don't match, and parameter types play no part in the choice.
    for (int i = meta->methodCount() - 1; i >= 0 && !method.isValid(); --i) {
        const QMetaMethod candidate = meta->method(i);
        if (candidate.name() == fn && candidate.parameterCount() == args.size()
            && (candidate.methodType() == QMetaMethod::Method
                || candidate.methodType() == QMetaMethod::Slot))
            method = candidate;
    }
    if (!method.isValid()) {
        done(false,
            QStringLiteral("no function %1 with %2 arguments")
                .arg(QString::fromUtf8(fn))
                .arg(args.size()),
            QJsonValue::Undefined);
        return;
    }
    // Each argument as the function's parameter type; a QML function takes QVariants.
    std::vector<QVariant> values(size_t(args.size()));
    // These entries hold plain pointers into values, which is why that vector gets its full size
    // at once: growing it later would move the elements and leave the pointers dangling.
    QGenericArgument arguments[10];
    for (int i = 0; i < args.size(); ++i) {
        QVariant value = args.at(i).toVariant();
        const int type = method.parameterType(i);
        // A QVariant parameter wants the address of the variant itself, any other type the address
        // of the data inside it.
        if (type == QMetaType::QVariant) {
            values[size_t(i)] = value;
            arguments[i] = QGenericArgument("QVariant", &values[size_t(i)]);
            continue;
        }
        // Conversion comes first because the call reads raw memory as the parameter's type: a JSON
        // number held as a double has to become a real int for an int parameter.
        if (!value.convert(type)) {
            done(false,
                QStringLiteral("argument %1 is no %2").arg(i).arg(QMetaType::typeName(type)),
                QJsonValue::Undefined);
            return;
        }
        // The converted value is stored before its address is taken, since the local variable ends
        // with this round of the loop and the call comes after it.
        values[size_t(i)] = value;
        arguments[i] = QGenericArgument(QMetaType::typeName(type), values[size_t(i)].constData());
    }
    QVariant result;
    QGenericReturnArgument returned;
    // The returned value needs storage of its own type: a QVariant is written straight into
    // result, another type into a default-made value inside it. For a void function result stays
    // invalid and is answered as null.
    if (method.returnType() == QMetaType::QVariant) {
        returned = QGenericReturnArgument("QVariant", &result);
    } else if (method.returnType() != QMetaType::Void) {
        result = QVariant(method.returnType(), nullptr);
        returned = QGenericReturnArgument(method.typeName(), result.data());
    }
    // A direct connection runs the function before invoke() returns, which is what makes result
    // readable below. Unused places among the ten are empty arguments and mark the end of the
    // list.
    const bool ok = method.invoke(object, Qt::DirectConnection, returned, arguments[0],
        arguments[1], arguments[2], arguments[3], arguments[4], arguments[5], arguments[6],
        arguments[7], arguments[8], arguments[9]);
    if (!ok) {
        done(false, QStringLiteral("the call failed"), QJsonValue::Undefined);
        return;
    }
    done(true, QString(), jsonOf(result));
}

void CallPeerScene::waitFor(const QJsonObject &command, const Done &done)
{
    QString error;
    QObject *object = resolveFrom(command, &error);
    const QString name = command.value(QStringLiteral("property")).toString();
    if (!object) {
        done(false, error, QJsonValue::Undefined);
        return;
    }
    const QQmlProperty property = propertyOf(object, name);
    if (!property.isValid()) {
        done(false, QStringLiteral("no property %1").arg(name), QJsonValue::Undefined);
        return;
    }
    const QJsonValue expected = command.value(QStringLiteral("value"));
    // A value that already matches is answered at once, as there may be no further change signal
    // to wait for.
    if (jsonOf(property.read()) == expected) {
        done(true, QString(), expected);
        return;
    }
    // Checked on each change the property signals; answered once, by a match, the time-out or
    // the object's end.
    auto *waiter = new QObject(this);
    // A zero timer stands between the signal and the check: several changes in one turn of the
    // event loop restart it and cause a single comparison, made after the code that changed the
    // property has finished.
    auto *change = new QTimer(waiter);
    change->setSingleShot(true);
    change->setInterval(0);
    // Only a property with a notify signal can be answered by a later match; for others the
    // deadline or the object's end gives the answer.
    if (property.hasNotifySignal())
        property.connectNotifySignal(change, SLOT(start()));
    auto *deadline = new QTimer(waiter);
    deadline->setSingleShot(true);
    QPointer<QObject> watched(object);
    // Each lambda below holds its own copy of finish, so the flag is shared through a pointer; a
    // plain bool would be copied and let two of them answer.
    const auto over = std::make_shared<bool>(false);
    const auto finish = [waiter, done, over](bool ok, const QString &why, const QJsonValue &value) {
        if (*over)
            return;
        *over = true;
        // Deleted later, not at once, because finish runs inside a slot of the waiter's own timers
        // or connections, and deleting here would destroy the lambda that is running.
        waiter->deleteLater();
        done(ok, why, value);
    };
    QObject::connect(change, &QTimer::timeout, waiter, [=] {
        // The object may have gone between the change signal and this check, so the pointer is
        // tested before the property is read. A value that doesn't match leaves the waiter in
        // place for the next change.
        if (watched && jsonOf(property.read()) == expected)
            finish(true, QString(), expected);
    });
    QObject::connect(deadline, &QTimer::timeout, waiter, [=] {
        finish(false,
            watched ? QStringLiteral("%1 is %2").arg(name, describe(jsonOf(property.read())))
                    : QStringLiteral("the item is gone"),
            QJsonValue::Undefined);
    });
    QObject::connect(object, &QObject::destroyed, waiter,
        [=] { finish(false, QStringLiteral("the item is gone"), QJsonValue::Undefined); });
    // Without ms the limit is 10000 milliseconds, and a negative value counts as 0, which lets the
    // deadline fire on the next turn of the event loop.
    deadline->start(qMax(0, command.value(QStringLiteral("ms")).toInt(10000)));
}
