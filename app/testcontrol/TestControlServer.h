#pragma once
// A remote hand for end-to-end tests: takes one JSON array per line over a local socket and
// acts on the main window as a user would (click, type, keys), reads properties, grabs the window
// and waits for conditions. Compiled only into builds configured with TOVRA_TEST_CONTROL=ON, never
// into a build for users: whoever reaches the socket drives the program.
//
// Commands (the reply is one JSON object per line, {"ok":true,...} or {"ok":false,"error":...}):
//   ["find", path]                       -> "visible", "x", "y", "width", "height"
//   ["click", path]                      left click at the item's centre
//   ["type", text]                       key presses to the focused item, one per character
//   ["key", sequence]                    one key with modifiers, e.g. "Return", "Ctrl+A"
//   ["get", path, property]              -> "value"
//   ["set", path, property, text]        writes a property, the text converted to its type
//   ["grab", file]                       the window as drawn, saved as PNG at an absolute path
//   ["wait", path, property, text, ms]   until the property reads text (as a string), or fails
//   ["emit", signal, args...]            a root signal of the main window
//   ["call", path, function, args...]    a function or invokable of an item; -> "value"
//   ["rows", path, role]                 a model's rows' values of a role; -> "value" (an array)
//   ["mouse", action, path, x, y, button] press/move/release/click/doubleclick at item coordinates
//   ["signal", path, name, args...]      emits a signal of any object (a menu entry's "triggered")
//   ["opened"]                           -> "value": the links the program opened, oldest first
//   ["message", msgId]                   -> "value": mentionsMe, inbox, text of a stored message
//   ["fileDialog", urls...]              the open file dialog picks the files and is accepted
//   ["drop", path, urls...]              files dragged onto the item and dropped; -> "value": taken
//   ["hover", path, urls...]             files dragged onto the item and held there (no drop);
//                                        -> "value": accepted; ["leave"] takes the drag away
//   ["later", command...]                answers at once; the command (click, key, mouse, signal,
//                                        emit, call) runs next, its answer dropped
//   ["record", path, role, keyRole]      from now on, notes a model's role value per row change
//   ["recorded", path, role]             -> "value": what "record" noted, [{"key","value"}...]
//   ["ssoPage"]                          -> "value": the address the identity provider's page was
//                                        opened at last ("" before any), "open": whether it is
//                                        still open, "callback": where the sign-on's listener
//                                        takes the provider's answer. The page is not shown: the
//                                        test plays the browser.
//   ["camera", path, file]               the picture's frames (15 a second, 640x480 YUV420P,
//                                        picture centred) fed to the VideoOutput at path as a
//                                        camera's would be, through its filters; at a Loader's
//                                        path, to each view it loads, now and later; one camera
//                                        at a time: a new command moves it; an empty file stops
//                                        it. Fails for a path that is neither, an unreadable
//                                        picture, and in a build without the synthetic camera
//   ["watch", path, property]            from now on, notes each value the property takes
//   ["watched", path, property]          -> "value": what "watch" noted, oldest first
//   ["callWindow", command...]           the command (find, click, type, key, get, set, grab,
//                                        wait, call, mouse, watch, watched) acts on the call
//                                        window instead of the main window
//   ["callAudio"]                        -> "value": the running call's received audio, one entry
//                                        per stream: "user", "frames", "level" (peak), "tone" (Hz);
//                                        only what synthetic speakers measure, [] without a call
// Arguments are texts, converted to the parameters' types. A path names items by objectName, "/"
// between an item and one below it; a segment is an objectName, "#id" (the id in its QML file) or
// "*", and may carry a filter "[property=text]" ("[@role=text]" reads the QML context: a list
// row's roles); "window" alone is the window itself, "@name" a context object of its engine (get,
// set, wait, call, rows). A path of rows names the model itself or an item whose "model" property
// holds it. Links the program opens through the desktop are recorded, not opened.

#include "ModelRowRecorder.h"
#include "PropertyWatch.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QAbstractItemModel;
class QMimeData;
class QLocalServer;
class QLocalSocket;
class QJsonObject;
class QQuickItem;
class QQuickWindow;

class TestControlServer : public QObject
{
    Q_OBJECT
public:
    static constexpr char kSocketVariable[] = "TOVRA_TEST_CONTROL_SOCKET";

    explicit TestControlServer(QObject *parent = nullptr);
    ~TestControlServer() override;

    // Listens at the socket path the environment names, owner-only; does nothing without one.
    bool listenFromEnvironment();
    bool listen(const QString &path);

private slots:
    // The desktop's handler of the recorded schemes, called by name.
    void recordOpenedUrl(const QUrl &url);

private:
    void onConnection();
    void mouse(QLocalSocket *socket, const QJsonArray &command, QQuickWindow *window);
    void message(QLocalSocket *socket, QQuickWindow *window, const QString &msgId);
    static bool answerFileDialog(QQuickWindow *window, const QList<QUrl> &urls, QString *error);
    static bool drop(QQuickWindow *window, QQuickItem *item, const QList<QUrl> &urls);
    // A drag held over the item, for what the window shows during it; leaveHover ends it.
    bool hover(QQuickWindow *window, QQuickItem *item, const QList<QUrl> &urls);
    void leaveHover(QQuickWindow *window);
    // The identity provider's page recorded instead of shown; installed once the front end exists.
    void recordSsoPages();
    QJsonObject ssoPage() const;
    bool feedCamera(QQuickWindow *window, const QString &path, const QString &file, QString *error);
    // The camera feeds the item a Loader holds, and each item it loads later.
    static void followLoader(QObject *camera, QQuickItem *loader);
    void onReadable(QLocalSocket *socket);
    // Runs one command; a wait answers later through reply. onCallWindow: on the call window.
    void run(QLocalSocket *socket, const QJsonArray &command, bool onCallWindow = false);
    void runOnCallWindow(QLocalSocket *socket, const QJsonArray &command);
    static QQuickWindow *callWindow();
    static QString watchKey(bool onCallWindow, const QString &path, const QString &property);
    void wait(QLocalSocket *socket, const QJsonArray &command, bool onCallWindow);
    static void reply(QLocalSocket *socket, const QJsonObject &answer);
    static QJsonObject failure(const QString &error);

    QLocalServer *m_server = nullptr;
    QStringList m_opened;
    bool m_recordsUrls = false;
    ModelRowRecorder m_rows; // "record": by path and role
    std::unique_ptr<QMimeData> m_hoverData; // the held drag's files, alive until it leaves
    bool m_recordsSsoPages = false;
    QString m_ssoPageUrl; // the provider's page opened last
    std::shared_ptr<bool> m_ssoPageOpen = std::make_shared<bool>(false);
    std::unique_ptr<QObject> m_camera; // the synthetic camera, while it feeds a viewfinder
    PropertyWatch m_watches; // "watch": by path and property
};
