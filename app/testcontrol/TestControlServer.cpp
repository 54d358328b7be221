/*
 * Lets another process drive the program's windows over a local socket: a JSON array on a line is
 * a command, a JSON object on a line its answer. onReadable() cuts the input into lines, and run()
 * chooses the branch by the first element, then typically resolves a path, acts on the object and
 * replies. A wait is answered from a timer, a later command runs after its reply, and callWindow
 * sends its inner command through run() again. The logs of rows, properties, links and sign-in
 * pages belong to the server, so they outlast a connection.
 */
#include "app/testcontrol/TestControlServer.h"

#include "app/testcontrol/CallAudioReport.h"
#include "app/testcontrol/ItemPaths.h"
#include "core/model/TovraMessage.h"
#include "signin/TovraSsoBrowser.h"
#include "ui/front/tovraQuickMain.h"
#include "ui/models/MessageItem.h"
#include "ui/models/MessageModel.h"

#ifdef TOVRA_TEST_CAMERA
#include "support/SyntheticCamera.h"
#endif

#include <QAbstractItemModel>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMimeData>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>

using namespace testcontrol;

namespace {

// 1,048,576 bytes; it caps one read and is also the size at which input without a newline ends the
// connection.
constexpr qint64 kLongestLine = 1 << 20;
// A wait tests its limit at these ticks, so its failure may come about one period late.
constexpr int kWaitPollMs = 50;

// A driven program's messages go to its standard error, which the driver keeps as its log (the
// program otherwise discards them).
void logToStandardError(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    static const char *const prefixes[] = { "D", "W", "C", "F", "I" };
    // The prefixes follow the numbers of QtMsgType, where info is 4 and comes after fatal; a value
    // outside 0 to 4 is logged as D.
    const int index = type >= 0 && type <= QtInfoMsg ? int(type) : 0;
    std::fprintf(stderr, "%s %s\n", prefixes[index], qPrintable(text));
}

} // namespace

TestControlServer::TestControlServer(QObject *parent)
    : QObject(parent)
{ }

// Links the program opens are recorded instead of reaching the desktop; "opened" lists them.
static const char *const kRecordedSchemes[] = { "http", "https", "file", "ftp", "mailto", "tel",
    "sms", "callto", "sip", "smb", "data", "javascript" };

// The sign-in factory holds a pointer to m_ssoPageUrl and the link handlers name this object, so
// both registrations are taken back here. The flags limit this to what the server did register,
// and the main object may already be gone.
TestControlServer::~TestControlServer()
{
    if (m_recordsSsoPages) {
        if (tovraQuickMain *main = tovraQuickMain::instance())
            main->setSsoWebViewFactory({});
    }
    if (m_recordsUrls) {
        for (const char *scheme : kRecordedSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
}

bool TestControlServer::listenFromEnvironment()
{
    const QString path = qEnvironmentVariable(kSocketVariable);
    if (path.isEmpty())
        return false;
    // Unmissable in any log: this process obeys whoever owns the socket.
    std::fprintf(stderr, "TovraLumo: test build, remote control on %s\n", qPrintable(path));
    qInstallMessageHandler(logToStandardError);
    // The slot is found by its name at run time, so renaming recordOpenedUrl without this string
    // would still compile but stop the recording.
    for (const char *scheme : kRecordedSchemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "recordOpenedUrl");
    // Set before listen(), so the destructor removes the handlers even when listening fails.
    m_recordsUrls = true;
    return listen(path);
}

bool TestControlServer::listen(const QString &path)
{
    // QLocalServer puts a relative name in a directory of its own choice; an absolute path lets
    // both sides agree on the place.
    if (!QDir::isAbsolutePath(path))
        return false;
    // Sockets handed out by a QLocalServer are its children, so listening again also ends the
    // connections of the server before.
    delete m_server;
    m_server = new QLocalServer(this);
    // Has to come before listen(), which creates the socket with these permissions: access for the
    // user who runs the program.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        std::fprintf(stderr, "TovraLumo: cannot listen on %s: %s\n", qPrintable(path),
            qPrintable(m_server->errorString()));
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &TestControlServer::onConnection);
    return true;
}

void TestControlServer::onConnection()
{
    // Empties the queue, so that connections arriving together are all hooked up by one signal.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // The socket may still be running its own code while it emits this signal, so its deletion
        // is left to the event loop.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
    }
}

// readyRead tells of bytes and not of commands: one signal may bring half a line or several lines.
// Complete lines run in order, and a partial one stays in the socket's buffer until its newline
// arrives.
void TestControlServer::onReadable(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kLongestLine).trimmed();
        // A blank line gets no answer, so a client that counts answers must not count it.
        if (line.isEmpty())
            continue;
        QJsonParseError parseError {};
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        // A bad line costs one failure reply; the connection stays and the next line is read.
        if (!document.isArray() || document.array().isEmpty()) {
            reply(socket, failure(QStringLiteral("a command is a JSON array")));
            continue;
        }
        run(socket, document.array());
    }
    // What is left has no newline yet. Beyond the limit the client is told and cut off, as the
    // buffer would otherwise go on growing.
    if (!socket->canReadLine() && socket->bytesAvailable() > kLongestLine) {
        reply(socket, failure(QStringLiteral("line too long")));
        socket->disconnectFromServer();
    }
}

// Carries out one command. A branch that fails replies and returns, so that the success reply
// further down isn't sent as well. onCallWindow is true when runOnCallWindow() has unwrapped the
// command, and it decides which window the paths are resolved in.
void TestControlServer::run(QLocalSocket *socket, const QJsonArray &command, bool onCallWindow)
{
    const QString verb = command.at(0).toString();
    // at() beyond the end gives an undefined value, whose text is empty, so a left-out argument
    // reads as an empty string. A number does too, and arguments for emit, call and signal must
    // therefore be sent as JSON strings.
    const auto text = [&command](int i) { return command.at(i).toString(); };
    if (verb == QLatin1String("callWindow") && !onCallWindow) {
        runOnCallWindow(socket, command);
        return;
    }
    // Looked up for each command, so no window pointer is kept from one command to the next.
    QQuickWindow *window = onCallWindow ? callWindow() : tovraQuickMain::mainRoot();
    if (!window) {
        reply(socket,
            failure(onCallWindow ? QStringLiteral("no call window")
                                 : QStringLiteral("no main window yet")));
        return;
    }
    // Tried again at each command that has a window, because the factory can't be set before the
    // main object exists; once it is set, the call returns at once.
    recordSsoPages();
    QString error;
    if (verb == QLatin1String("find")) {
        // An item that isn't there is an answer and not a failure: ok stays true and found is
        // false, so a client can test that something is absent.
        QQuickItem *item = resolve(window, text(1), &error);
        if (!item) {
            reply(socket,
                QJsonObject { { QStringLiteral("ok"), true }, { QStringLiteral("found"), false },
                    { QStringLiteral("why"), error } });
            return;
        }
        // The box is in scene coordinates and includes the parents' transforms: an item of 100 by
        // 20 in a parent scaled by 2 is reported as 200 by 40.
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        reply(socket,
            QJsonObject { { QStringLiteral("ok"), true }, { QStringLiteral("found"), true },
                { QStringLiteral("visible"), item->isVisible() }, { QStringLiteral("x"), box.x() },
                { QStringLiteral("y"), box.y() }, { QStringLiteral("width"), box.width() },
                { QStringLiteral("height"), box.height() } });
    } else if (verb == QLatin1String("click")) {
        QQuickItem *item = resolve(window, text(1), &error);
        if (!item) {
            reply(socket, failure(error));
            return;
        }
        // The click goes to the window at a point, not to the item itself, so with a hidden item
        // it would reach whatever else lies there.
        if (!item->isVisible()) {
            reply(socket, failure(QStringLiteral("\"%1\" is not visible").arg(text(1))));
            return;
        }
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2.0, item->height() / 2.0));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        reply(socket, QJsonObject { { QStringLiteral("ok"), true } });
    } else if (verb == QLatin1String("type")) {
        const QString typed = text(1);
        // The whole text is checked before the first key goes out, so a refused text types
        // nothing. The range runs from space (0x20) to tilde (0x7e), where toLatin1() below loses
        // nothing.
        for (const QChar c : typed) {
            if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
                reply(socket, failure(QStringLiteral("only printable ASCII can be typed")));
                return;
            }
        }
        for (const QChar c : typed)
            QTest::keyClick(window, c.toLatin1());
        reply(socket, QJsonObject { { QStringLiteral("ok"), true } });
    } else if (verb == QLatin1String("key")) {
        const QKeySequence sequence = QKeySequence::fromString(text(1));
        // A sequence may hold several chords: "Ctrl+A" counts 1 and passes, "Ctrl+K, Ctrl+C"
        // counts 2 and is refused, and an empty text counts 0.
        if (sequence.count() != 1) {
            reply(socket, failure(QStringLiteral("not one key: \"%1\"").arg(text(1))));
            return;
        }
        // Key and modifiers share one int in separate bits: Ctrl+A is 0x04000041, which the mask
        // splits into the key 0x41 and the modifier 0x04000000.
        const int combined = sequence[0];
        QTest::keyClick(window, Qt::Key(combined & ~Qt::KeyboardModifierMask),
            Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
        reply(socket, QJsonObject { { QStringLiteral("ok"), true } });
    } else if (verb == QLatin1String("get")) {
        QObject *object = resolveObject(window, text(1), &error);
        if (!object) {
            reply(socket, failure(error));
            return;
        }
        const QVariant value = object->property(text(2).toLatin1().constData());
        // An invalid variant is what property() gives for an unknown name; false, zero and an
        // empty text are valid and are answered as values.
        if (!value.isValid()) {
            reply(socket, failure(QStringLiteral("no property \"%1\"").arg(text(2))));
            return;
        }
        reply(socket,
            QJsonObject {
                { QStringLiteral("ok"), true }, { QStringLiteral("value"), jsonOf(value) } });
    } else if (verb == QLatin1String("set")) {
        QObject *object = resolveObject(window, text(1), &error);
        if (!object || !writeProperty(object, text(2), text(3), &error)) {
            reply(socket, failure(error));
            return;
        }
        reply(socket, QJsonObject { { QStringLiteral("ok"), true } });
    } else if (verb == QLatin1String("grab")) {
        const QString file = text(1);
        if (!QDir::isAbsolutePath(file)) {
            reply(socket, failure(QStringLiteral("give an absolute path")));
            return;
        }
        const QImage image = window->grabWindow();
        // The picture is written as PNG whatever suffix the path has.
        if (image.isNull() || !image.save(file, "PNG")) {
            reply(socket, failure(QStringLiteral("cannot grab into %1").arg(file)));
            return;
        }
        reply(socket, QJsonObject { { QStringLiteral("ok"), true } });
    } else if (verb == QLatin1String("wait")) {
        // Returns at once, so commands that follow on the same connection may be answered before
        // the wait is. A client must not match answers to commands by order alone here.
        wait(socket, command, onCallWindow);
    } else if (verb == QLatin1String("emit") || verb == QLatin1String("call")) {
        const bool isEmit = verb == QLatin1String("emit");
        // ["emit", signal, args...] has its name at 1 and its arguments from 2; ["call", path,
        // method, args...] has them at 2 and 3. The name is thus at first - 1 in both.
        const int first = isEmit ? 2 : 3; // the first argument's place in the command
        QStringList args;
        for (int i = first; i < command.size(); ++i)
            args << text(i);
        // emit takes no path, because it raises a signal of the window itself.
        QObject *object = isEmit ? window : resolveObject(window, text(1), &error);
        QVariant result;
        if (!object
            || !invokeByName(object, isEmit ? QMetaMethod::Signal : QMetaMethod::Method,
                text(first - 1), args, &result, &error)) {
            reply(socket, failure(error));
            return;
        }
        QJsonObject answer { { QStringLiteral("ok"), true } };
        // A signal returns nothing, so just call gets a value in its answer.
        if (!isEmit)
            answer.insert(QStringLiteral("value"), jsonOf(result));
        reply(socket, answer);
    } else if (verb == QLatin1String("rows")) {
        QObject *object = resolveObject(window, text(1), &error);
        QJsonArray values;
        if (!object || !roleValues(object, text(2), &values, &error)) {
            reply(socket, failure(error));
            return;
        }
        reply(socket,
            QJsonObject { { QStringLiteral("ok"), true }, { QStringLiteral("value"), values } });
    } else if (verb == QLatin1String("mouse")) {
        mouse(socket, command, window);
    } else if (verb == QLatin1String("signal")) {
        // A signal of any object of the scene, e.g. a platform menu entry's "triggered".
        QObject *object = resolveAny(window, text(1), &error);
        QStringList args;
        for (int i = 3; i < command.size(); ++i)
            args << text(i);
        if (!object || !invokeByName(object, QMetaMethod::Signal, text(2), args, nullptr, &error)) {
            reply(socket, failure(error));
            return;
        }
        reply(socket, QJsonObject { { QStringLiteral("ok"), true } });
    } else if (verb == QLatin1String("opened")) {
        // Reading doesn't empty the list, so links opened since the last reading are found by
        // their position.
        QJsonArray urls;
        for (const QString &url : qAsConst(m_opened))
            urls.append(url);
        reply(socket,
            QJsonObject { { QStringLiteral("ok"), true }, { QStringLiteral("value"), urls } });
    } else if (verb == QLatin1String("message")) {
        message(socket, window, text(1));
    } else if (verb == QLatin1String("fileDialog")) {
        QList<QUrl> urls;
        for (int i = 1; i < command.size(); ++i)
            urls << QUrl(text(i));
        if (!answerFileDialog(window, urls, &error)) {
            reply(socket, failure(error));
            return;
        }
        reply(socket, QJsonObject { { QStringLiteral("ok"), true } });
    } else if (verb == QLatin1String("drop") || verb == QLatin1String("hover")) {
        // ["drop" | "hover", path, urls...]: the files dropped on the item, or held over it.
        QQuickItem *item = resolve(window, text(1), &error);
        if (!item) {
            reply(socket, failure(error));
            return;
        }
        QList<QUrl> urls;
        for (int i = 2; i < command.size(); ++i)
            urls << QUrl(text(i));
        const bool accepted
            = verb == QLatin1String("drop") ? drop(window, item, urls) : hover(window, item, urls);
        reply(socket,
            QJsonObject { { QStringLiteral("ok"), true }, { QStringLiteral("value"), accepted } });
    } else if (verb == QLatin1String("leave")) {
        leaveHover(window);
        reply(socket, QJsonObject { { QStringLiteral("ok"), true } });
    } else if (verb == QLatin1String("later")) {
        // The command runs on the next turn, after this answer: one that opens a modal dialog
        // (a save box) returns only when the dialog closes, which a further command does.
        static const QStringList deferrable { QStringLiteral("click"), QStringLiteral("key"),
            QStringLiteral("mouse"), QStringLiteral("signal"), QStringLiteral("emit"),
            QStringLiteral("call") };
        // ["later", "click", path] becomes ["click", path].
        QJsonArray inner = command;
        inner.removeFirst();
        // The deferred run has no socket, so its result and its errors reach nobody. The list
        // therefore holds verbs wanted for their effect, and get or find is refused. callWindow
        // isn't listed either, so deferred commands act on the main window.
        if (!deferrable.contains(inner.at(0).toString())) {
            reply(socket, failure(QStringLiteral("\"%1\" cannot run later").arg(text(1))));
            return;
        }
        QTimer::singleShot(0, this, [this, inner] { run(nullptr, inner); });
        reply(socket, QJsonObject { { QStringLiteral("ok"), true } });
    } else if (verb == QLatin1String("record")) {
        QObject *object = resolveObject(window, text(1), &error);
        QAbstractItemModel *model = object ? modelOf(object) : nullptr;
        if (object && !model)
            error = QStringLiteral("no model there");
        // The log is named path|role, and the branch for recorded must build the same name. The
        // key role isn't part of it. No mark for the window is needed, as runOnCallWindow()
        // doesn't let record through.
        if (!model
            || !m_rows.start(model, text(1) + QLatin1Char('|') + text(2), text(2).toUtf8(),
                text(3).toUtf8(), &error)) {
            reply(socket, failure(error));
            return;
        }
        reply(socket, QJsonObject { { QStringLiteral("ok"), true } });
    } else if (verb == QLatin1String("ssoPage")) {
        reply(socket, ssoPage());
    } else if (verb == QLatin1String("camera")) {
        if (!feedCamera(window, text(1), text(2), &error)) {
            reply(socket, failure(error));
            return;
        }
        reply(socket, QJsonObject { { QStringLiteral("ok"), true } });
    } else if (verb == QLatin1String("watch")) {
        QObject *object = resolveObject(window, text(1), &error);
        if (!object
            || !m_watches.start(
                object, watchKey(onCallWindow, text(1), text(2)), text(2).toUtf8(), &error)) {
            reply(socket, failure(error));
            return;
        }
        reply(socket, QJsonObject { { QStringLiteral("ok"), true } });
    } else if (verb == QLatin1String("watched")) {
        // A pair that was not watched gives an empty array and no error.
        reply(socket,
            QJsonObject { { QStringLiteral("ok"), true },
                { QStringLiteral("value"),
                    m_watches.values(watchKey(onCallWindow, text(1), text(2))) } });
    } else if (verb == QLatin1String("callAudio")) {
        reply(socket,
            QJsonObject {
                { QStringLiteral("ok"), true }, { QStringLiteral("value"), callAudioReport() } });
    } else if (verb == QLatin1String("recorded")) {
        reply(socket,
            QJsonObject { { QStringLiteral("ok"), true },
                { QStringLiteral("value"),
                    m_rows.recorded(text(1) + QLatin1Char('|') + text(2)) } });
    } else {
        reply(socket, failure(QStringLiteral("unknown command \"%1\"").arg(verb)));
    }
}

// The same path may name items in both windows.
QString TestControlServer::watchKey(bool onCallWindow, const QString &path, const QString &property)
{
    // A watch on "mute" and "checked" is kept as "mute|checked" for the main window and as
    // "callWindow|mute|checked" for the call window. watch and watched both come here, so their
    // keys agree.
    return (onCallWindow ? QStringLiteral("callWindow|") : QString()) + path + QLatin1Char('|')
        + property;
}

QQuickWindow *TestControlServer::callWindow()
{
    // Null when there is no call root or when it isn't a QQuickWindow; run() then answers "no call
    // window".
    return qobject_cast<QQuickWindow *>(tovraQuickMain::callRoot());
}

// ["callWindow", command...]: the command acts on the call window instead of the main window.
void TestControlServer::runOnCallWindow(QLocalSocket *socket, const QJsonArray &command)
{
    static const QStringList onWindow { QStringLiteral("find"), QStringLiteral("click"),
        QStringLiteral("type"), QStringLiteral("key"), QStringLiteral("get"), QStringLiteral("set"),
        QStringLiteral("grab"), QStringLiteral("wait"), QStringLiteral("call"),
        QStringLiteral("mouse"), QStringLiteral("watch"), QStringLiteral("watched") };
    // ["callWindow", "click", path] goes on as ["click", path]. A callWindow inside another isn't
    // in the list and is refused, so a command is unwrapped once at most.
    QJsonArray inner = command;
    inner.removeFirst();
    if (!onWindow.contains(inner.at(0).toString())) {
        reply(socket,
            failure(QStringLiteral("\"%1\" does not act on the call window")
                        .arg(inner.at(0).toString())));
        return;
    }
    run(socket, inner, true);
}

// ["wait", path, property, text, ms]: succeeds as soon as the property's text equals the wanted
// one. The value is compared as text, so a bool is awaited as "true". The path is resolved anew at
// each tick, which lets an item that is created or replaced during the wait be found.
void TestControlServer::wait(QLocalSocket *socket, const QJsonArray &command, bool onCallWindow)
{
    const QString path = command.at(1).toString();
    const QByteArray property = command.at(2).toString().toLatin1();
    const QString wanted = command.at(3).toString();
    // A missing time, or one that isn't a number, becomes -1 and is refused below. Zero is allowed
    // and gives one check, at the first tick.
    const int limitMs = command.at(4).toInt(-1);
    if (path.isEmpty() || property.isEmpty() || limitMs < 0) {
        reply(socket, failure(QStringLiteral("wait needs a path, a property, a text and a time")));
        return;
    }
    // Checked now and then on the event loop, so that the program goes on meanwhile.
    QPointer<QLocalSocket> peer(socket);
    // A child of the server, so a wait still pending doesn't tick after the server has gone.
    auto *timer = new QTimer(this);
    auto *elapsed = new QElapsedTimer;
    elapsed->start();
    // The check runs long after this call has returned. A client may leave meanwhile and its
    // socket be deleted, which the QPointer shows as null.
    const auto check = [peer, timer, elapsed, path, property, wanted, limitMs, onCallWindow] {
        QString error;
        QString seen;
        // A missing window doesn't end the wait; it just becomes the reason given if the time runs
        // out.
        if (QQuickWindow *window = onCallWindow ? callWindow() : tovraQuickMain::mainRoot()) {
            QObject *object = resolveObject(window, path, &error);
            if (object)
                seen = object->property(property.constData()).toString();
            if (object && seen == wanted) {
                if (peer)
                    reply(peer, QJsonObject { { QStringLiteral("ok"), true } });
                // Stopped first, so that no further tick reads elapsed, which has no parent and is
                // freed by hand on both ways out. The timer is deleted later because it is
                // emitting the signal that runs this lambda.
                timer->stop();
                timer->deleteLater();
                delete elapsed;
                return;
            }
        } else {
            error = QStringLiteral("no main window yet");
        }
        // Tested after the match, so a value found right on a late tick still succeeds. When the
        // client has gone, the wait ends without a reply.
        if (!peer || elapsed->elapsed() > limitMs) {
            if (peer)
                reply(peer,
                    failure(QStringLiteral("%1 %2 is \"%3\", not \"%4\", after %5 ms%6")
                                .arg(path, QLatin1String(property), seen, wanted)
                                .arg(limitMs)
                                .arg(error.isEmpty()
                                        ? QString()
                                        : QStringLiteral(" (") + error + QLatin1Char(')'))));
            timer->stop();
            timer->deleteLater();
            delete elapsed;
        }
    };
    connect(timer, &QTimer::timeout, this, check);
    timer->start(kWaitPollMs);
}

// ["mouse", action, path, x, y, button]: press, move, release, click or doubleclick at (x, y) in
// the item's own coordinates (its centre when they are left out), with "left" (the default) or
// "right". A move carries the buttons pressed before it, so press, moves and release drag.
void TestControlServer::mouse(QLocalSocket *socket, const QJsonArray &command, QQuickWindow *window)
{
    const QString action = command.at(1).toString();
    QString error;
    QQuickItem *item = resolve(window, command.at(2).toString(), &error);
    if (!item) {
        reply(socket, failure(error));
        return;
    }
    if (!item->isVisible()) {
        reply(
            socket, failure(QStringLiteral("\"%1\" is not visible").arg(command.at(2).toString())));
        return;
    }
    QPointF local(item->width() / 2.0, item->height() / 2.0);
    // The pair counts when both are numbers; otherwise the centre stays, which is (40, 15) for an
    // item of 80 by 30. JSON nulls can thus hold the places: ["mouse", "click", path, null, null,
    // "left", other, "busy"] clicks the centre and then reads busy.
    if (command.at(3).isDouble() && command.at(4).isDouble())
        local = QPointF(command.at(3).toDouble(), command.at(4).toDouble());
    const QPoint at = item->mapToScene(local).toPoint();
    // A text other than "right", or none, means the left button.
    const Qt::MouseButton button
        = command.at(5).toString() == QLatin1String("right") ? Qt::RightButton : Qt::LeftButton;
    if (action == QLatin1String("press")) {
        QTest::mousePress(window, button, Qt::NoModifier, at);
    } else if (action == QLatin1String("move")) {
        QTest::mouseMove(window, at);
    } else if (action == QLatin1String("release")) {
        QTest::mouseRelease(window, button, Qt::NoModifier, at);
    } else if (action == QLatin1String("click")) {
        QTest::mouseClick(window, button, Qt::NoModifier, at);
    } else if (action == QLatin1String("doubleclick")) {
        QTest::mouseDClick(window, button, Qt::NoModifier, at);
    } else {
        reply(socket, failure(QStringLiteral("unknown mouse action \"%1\"").arg(action)));
        return;
    }
    // The answer gives the point that was used, in whole pixels of the window, not the item's own
    // coordinates that were sent.
    QJsonObject answer { { QStringLiteral("ok"), true },
        { QStringLiteral("value"),
            QJsonObject { { QStringLiteral("x"), at.x() }, { QStringLiteral("y"), at.y() } } } };
    // A state the action sets and the program's next turns may end already (a busy mark), read
    // in the same turn as the action.
    if (command.at(6).isString()) {
        // Elements 6 and 7 name an object and its property. The action has already taken place
        // here, so a failure from this step is about the reading alone. The path is resolved after
        // the action and sees the scene the action left.
        QObject *watched = resolveAny(window, command.at(6).toString(), &error);
        if (!watched) {
            reply(socket, failure(error));
            return;
        }
        answer.insert(QStringLiteral("after"), jsonOf(valueOf(watched, command.at(7).toString())));
    }
    reply(socket, answer);
}

void TestControlServer::recordOpenedUrl(const QUrl &url)
{
    m_opened << url.toString();
}

// What the open conversation holds of one message as stored: the flags the views do not show.
void TestControlServer::message(QLocalSocket *socket, QQuickWindow *window, const QString &msgId)
{
    // Any link of this chain may be missing: the engine, the context property, the item or its
    // stored message. Each passes null on to the next, and all end in the one failure below.
    QQmlEngine *engine = qmlEngine(window);
    auto *model = engine
        ? qobject_cast<MessageModel *>(engine->rootContext()
                                           ->contextProperty(QStringLiteral("convoMessages"))
                                           .value<QObject *>())
        : nullptr;
    MessageItem *item = model ? model->findItem(msgId) : nullptr;
    TovraCore::TovraMessage *stored = item ? item->message() : nullptr;
    if (!stored) {
        reply(socket,
            failure(QStringLiteral("no message \"%1\" in the open conversation").arg(msgId)));
        return;
    }
    reply(socket,
        QJsonObject { { QStringLiteral("ok"), true },
            { QStringLiteral("value"),
                QJsonObject { { QStringLiteral("mentionsMe"), stored->mentionsMe },
                    { QStringLiteral("inbox"), stored->isInbox() },
                    { QStringLiteral("text"), stored->bodyText } } } });
}

// The open file dialog chooses urls and is accepted, as a user picking them would do: the widget
// dialog through its own selection, the QML one through the selection it keeps.
bool TestControlServer::answerFileDialog(
    QQuickWindow *window, const QList<QUrl> &urls, QString *error)
{
    if (urls.isEmpty()) {
        *error = QStringLiteral("no file to choose");
        return false;
    }
    // Widget dialogs come first: the first visible one decides the result, and the QML dialogs are
    // looked at when there is none.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (!dialog || !dialog->isVisible())
            continue;
        dialog->setDirectoryUrl(urls.first().adjusted(QUrl::RemoveFilename));
        QStringList names; // the dialog's own form of several names in its line
        QStringList wanted;
        for (const QUrl &url : urls) {
            names << QLatin1Char('"') + url.fileName() + QLatin1Char('"');
            wanted << url.toLocalFile();
        }
        // One file is entered bare, as a.txt; two are entered as "a.txt" "b.txt", where the quotes
        // keep a name with spaces in one piece.
        const QString line
            = urls.size() == 1 ? urls.first().fileName() : names.join(QLatin1Char(' '));
        // selectFile leaves the name line alone while it has the keyboard focus, as it has in an
        // open dialog; the line is what the dialog reads on accepting, so it is written directly.
        dialog->selectFile(line);
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(line);
        // Compared before accepting, as full paths in the order given, so that a wrong choice is
        // reported and not acted on.
        if (dialog->selectedFiles() != wanted) {
            *error = QStringLiteral("the dialog chose %1, not %2")
                         .arg(dialog->selectedFiles().join(QLatin1Char(' ')),
                             wanted.join(QLatin1Char(' ')));
            return false;
        }
        // accept() is virtual, so this call through the base class still runs the version of
        // QFileDialog.
        static_cast<QDialog *>(dialog)->accept(); // protected in QFileDialog
        // A dialog that stays open took nothing (a name it refused, a question it asks).
        if (dialog->isVisible()) {
            *error = QStringLiteral("the dialog stayed open");
            return false;
        }
        return true;
    }
    // inherits() compares class names, so the dialog's type needs no header here.
    const QList<QObject *> dialogs = collectInWindow(window, [](QObject *object) {
        return object->inherits("QQuickAbstractFileDialog") && object->property("visible").toBool();
    });
    if (dialogs.isEmpty()) {
        *error = QStringLiteral("no file dialog is open");
        return false;
    }
    QObject *dialog = dialogs.first();
    // The lookup compares text, so the signature must stand in Qt's normalized form, without
    // spaces or a const reference.
    if (dialog->metaObject()->indexOfMethod("addSelection(QUrl)") < 0) {
        *error = QStringLiteral("the open file dialog (%1) takes no scripted answer")
                     .arg(QLatin1String(dialog->metaObject()->className()));
        return false;
    }
    // Drops what was selected earlier, so that the dialog ends up with just these urls.
    QMetaObject::invokeMethod(dialog, "clearSelection");
    for (const QUrl &url : urls)
        QMetaObject::invokeMethod(dialog, "addSelection", Q_ARG(QUrl, url));
    // True means that accept could be called; unlike the widget branch, this one doesn't check
    // that the dialog has closed.
    return QMetaObject::invokeMethod(dialog, "accept");
}

// Files dragged from outside onto the item's centre and dropped there, as the desktop delivers
// such a drag; whether the item took them. A drag that nothing takes leaves the window again.
bool TestControlServer::drop(QQuickWindow *window, QQuickItem *item, const QList<QUrl> &urls)
{
    // The events hold a pointer to the data and don't own it. sendEvent() returns after delivery,
    // so a local object lives long enough for the whole drag.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at
        = item->mapToScene(QPointF(item->width() / 2.0, item->height() / 2.0)).toPoint();
    // The order is that of a real drag: enter and move let the scene find an item that takes the
    // files, and the drop then goes to it.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    // A refusal of either event ends the drag with a leave, so that no item goes on showing a drag
    // above it. After a drop no leave is sent, as the drop itself ends the drag.
    if (!enter.isAccepted() || !move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return false;
    }
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &dropped);
    return dropped.isAccepted();
}

// Starts a drag and leaves it open, so that the look of an item under a drag can be read by later
// commands. A refused drag is left open too, until leave or the next hover ends it.
bool TestControlServer::hover(QQuickWindow *window, QQuickItem *item, const QList<QUrl> &urls)
{
    // The drag before must end while its data still exists, and the next line replaces that data.
    leaveHover(window);
    // A member and not a local as in drop(), because the events point to it and the drag goes on
    // after this call.
    m_hoverData = std::make_unique<QMimeData>();
    m_hoverData->setUrls(urls);
    const QPoint at
        = item->mapToScene(QPointF(item->width() / 2.0, item->height() / 2.0)).toPoint();
    QDragEnterEvent enter(at, Qt::CopyAction, m_hoverData.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, m_hoverData.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    return enter.isAccepted() && move.isAccepted();
}

void TestControlServer::leaveHover(QQuickWindow *window)
{
    // The data also serves as the mark that a hover is going on, so leave without one sends no
    // event and is still answered with ok.
    if (!m_hoverData)
        return;
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window, &leave);
    // Freed after the leave has been delivered, when the drag no longer needs it.
    m_hoverData.reset();
}

void TestControlServer::reply(QLocalSocket *socket, const QJsonObject &answer)
{
    if (!socket) // a command run later: its answer went before it ran
        return;
    // Compact JSON has no line breaks, and those inside texts are escaped, so the newline added
    // here marks the end of an answer.
    socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
    // Hands the bytes over now instead of at a later turn of the event loop, which the program may
    // be slow to reach.
    socket->flush();
}

QJsonObject TestControlServer::failure(const QString &error)
{
    return QJsonObject { { QStringLiteral("ok"), false }, { QStringLiteral("error"), error } };
}

namespace {

// The provider's page as the program opens it, noted instead of shown; the test reads the address
// and answers as a browser would.
class RecordedSsoPage : public TovraSsoWindow
{
public:
    RecordedSsoPage(QString *url, std::shared_ptr<bool> open, const ClosedByUser &closedByUser)
        : TovraSsoWindow(closedByUser)
        , m_url(url)
        , m_open(std::move(open))
    {
        *m_open = true;
    }
    // The flag is shared with the server, so it can be written here whichever of the two goes
    // first.
    ~RecordedSsoPage() override { *m_open = false; }
    // Fully encoded, so that the address can be requested as it stands: a space remains %20.
    void open(const QUrl &url) override { *m_url = url.toString(QUrl::FullyEncoded); }

private:
    // Points to the server's own string; the page doesn't own it.
    QString *m_url;
    std::shared_ptr<bool> m_open;
};

} // namespace

void TestControlServer::recordSsoPages()
{
    if (m_recordsSsoPages)
        return;
    // Without a main object the flag stays false, and the next command tries again.
    tovraQuickMain *main = tovraQuickMain::instance();
    if (!main)
        return;
    // The factory captures these two and not the server, and the pages it makes share the one
    // address and the one flag.
    QString *url = &m_ssoPageUrl;
    const std::shared_ptr<bool> open = m_ssoPageOpen;
    main->setSsoWebViewFactory(
        [url, open](const TovraSsoWindow::ClosedByUser &closed) -> TovraSsoWindow * {
            return new RecordedSsoPage(url, open, closed);
        });
    m_recordsSsoPages = true;
}

// The address stays after the page has closed, since closing changes just the flag; open tells
// whether the page still exists. callback is empty while there is no sign-in flow.
QJsonObject TestControlServer::ssoPage() const
{
    tovraQuickMain *main = tovraQuickMain::instance();
    const QString callback
        = main && main->oidcWorkFlow() ? main->oidcWorkFlow()->localCallbackUrl() : QString();
    return QJsonObject { { QStringLiteral("ok"), true }, { QStringLiteral("value"), m_ssoPageUrl },
        { QStringLiteral("open"), *m_ssoPageOpen }, { QStringLiteral("callback"), callback } };
}

void TestControlServer::followLoader(QObject *camera, QQuickItem *loader)
{
#ifdef TOVRA_TEST_CAMERA
    // The cast isn't checked at run time, so a caller must pass a SyntheticCamera, as feedCamera()
    // does.
    auto *synthetic = static_cast<SyntheticCamera *>(camera);
    const QPointer<QQuickItem> watched(loader);
    const auto retarget = [synthetic, watched] {
        if (watched)
            synthetic->setTarget(watched->property("item").value<QQuickItem *>());
    };
    // Takes the item that is loaded already, for which no change signal will come; the next line
    // follows the items loaded after it.
    retarget();
    // The listener is a child of the camera, so replacing the camera also ends the following. The
    // Loader may go first, which the QPointer in retarget covers.
    PropertyWatch::onChange(loader, "item", synthetic, retarget);
#else
    Q_UNUSED(camera)
    Q_UNUSED(loader)
#endif
}

// ["camera", path, file]: a picture in front of the camera of the VideoOutput at path. A Loader's
// path feeds each view it loads, as the recorder screen makes a new one at each camera opening.
bool TestControlServer::feedCamera(
    QQuickWindow *window, const QString &path, const QString &file, QString *error)
{
#ifdef TOVRA_TEST_CAMERA
    // Without a file the camera is taken away; the path isn't looked at then.
    if (file.isEmpty()) {
        m_camera.reset();
        return true;
    }
    QQuickItem *output = resolve(window, path, error);
    if (!output)
        return false;
    // A Loader is told by its itemChanged() signal together with its item property, not by its
    // type.
    const bool loader = output->metaObject()->indexOfSignal("itemChanged()") >= 0
        && output->property("item").isValid();
    // A VideoOutput is told by its videoSurface property. A Loader skips this test, because it may
    // have nothing loaded yet.
    if (!loader && !output->property("videoSurface").isValid()) {
        *error = QStringLiteral("\"%1\" is no VideoOutput").arg(path);
        return false;
    }
    // Read before the present camera is dropped, so a file that can't be read leaves the earlier
    // picture running.
    const QImage picture(file);
    if (picture.isNull()) {
        *error = QStringLiteral("cannot read the picture %1").arg(file);
        return false;
    }
    m_camera.reset(); // the picture before leaves its viewfinder first
    auto *camera = new SyntheticCamera;
    // m_camera takes ownership; the raw pointer is kept for the calls below, which need the
    // concrete type.
    m_camera.reset(camera);
    camera->setImage(picture);
    if (loader)
        followLoader(camera, output);
    else
        camera->setTarget(output);
    return true;
#else
    Q_UNUSED(window)
    Q_UNUSED(path)
    Q_UNUSED(file)
    *error = QStringLiteral("this build has no synthetic camera");
    return false;
#endif
}
