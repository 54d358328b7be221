#pragma once
// The end-to-end driver: the loopback deployment's executable and real program processes, each
// with a home and XDG folders of its own, driven over the control socket of a test build
// (app/testcontrol). Every wait runs the event loop until its outcome or its time limit.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace e2e {

// Time limits grow with the build's time-scale factor (sanitizer builds run slower).
int scaledMs(int ms);

// The tests' time limits before scaling: one answer of a screen, and anything that goes through
// the deployment (sessions, key derivations, messages and transfers).
constexpr int kStepMs = 30000;
constexpr int kSessionMs = 120000;

// Objects of the main window the tests name.
inline const QString kInput = QStringLiteral("messages/msgInput");
inline const QString kPopup = QStringLiteral("atMentionPopup");
inline const QString kActivator = QStringLiteral("@convoActivator");
inline const QString kMessages = QStringLiteral("@convoMessages");

// The values of a reply's array as texts (numbers and booleans in their JSON form).
QStringList texts(const QJsonArray &values);
// Text as a page or a rich-text label escapes it, read back plain.
QString unescapeHtml(QString text);

// The deployment executable: demo accounts, one per client, and the bootstrap file.
class Deployment
{
public:
    ~Deployment();
    // Starts it with its files in folder; true once it printed "ready".
    bool start(const QString &executable, const QString &folder, int accounts, QString *error);
    void stop();
    // The network's settings for its users, handed over at every sign-in; set before start().
    void setUserSettings(const QJsonObject &settings) { m_userSettings = settings; }
    QJsonObject userSettings() const { return m_userSettings; }
    // A company network of that id whose users sign on through the deployment's identity
    // provider; set before start().
    void setSsoNetwork(const QString &networkId) { m_ssoNetwork = networkId; }
    QString ssoNetwork() const { return m_ssoNetwork; }
    // The provider's address once started (empty without a single sign-on network).
    QString ssoIssuer() const { return m_ssoIssuer; }
    // The certificate the server and the provider present (PEM), for a browser to trust.
    QString certificateFile() const { return m_certificate; }
    // The company registrations it serves (invitation codes, step list, networks and whom they
    // invite; see the deployment's --self-provisioning); set before start().
    void setSelfProvisioning(const QJsonObject &setup) { m_selfProvisioning = setup; }
    // The names others see of accounts ({"demo2": {"firstName": ..., "lastName": ...}}); set
    // before start().
    void setProfiles(const QJsonObject &profiles) { m_profiles = profiles; }
    // The latest code texted to that number so far (waiting for the first), read as the user reads
    // their phone; empty when none came within timeoutMs.
    QString waitForTextedCode(const QString &cell, int timeoutMs);
    QString bootstrapFile() const { return m_bootstrap; }
    // The same document sealed with password() as its passphrase.
    QString sealedBootstrapFile() const { return m_sealedBootstrap; }
    QStringList accounts() const { return m_accounts; }
    QString password() const { return m_password; }
    QString address() const { return m_address; }
    QString logFile() const { return m_log; }
    // What it reported since it got ready, oldest first: "request <path>" per API request,
    // "stored <name> <bytes>" per object stored. Reads what has arrived so far.
    QStringList events();
    // Runs the event loop until done(events()) holds; false when it did not within timeoutMs.
    bool waitForEvents(const std::function<bool(const QStringList &)> &done, int timeoutMs);
    // One line of its command channel (networks and invitations made while it runs; see
    // TovraDeploymentCommands.h): the answer, or "error ..." when none came within timeoutMs.
    QString ask(const QString &command, int timeoutMs);

private:
    QProcess m_process;
    QStringList m_events;
    QString m_bootstrap;
    QString m_sealedBootstrap;
    QString m_address;
    QString m_log;
    QStringList m_accounts;
    QString m_password;
    QJsonObject m_userSettings;
    QString m_ssoNetwork;
    QString m_ssoIssuer;
    QString m_certificate;
    QJsonObject m_selfProvisioning;
    QJsonObject m_profiles;
    int m_nextCommand = 1;
};

// One program process and its control connection.
class Client
{
public:
    explicit Client(QString name)
        : m_name(std::move(name))
    { }
    ~Client();
    QString name() const { return m_name; }

    // Starts the program with its profile under folder and connects to its control socket.
    bool start(const QString &executable, const QString &folder, QString *error,
        const QStringList &arguments = {});
    // The home folder of the client of that name under folder: files written there before
    // start() are the program's (a Run's folder and clients "client1", "client2"...).
    static QString homeFolder(const QString &folder, const QString &name);
    // Ends it as the desktop would (SIGTERM), killing it when it does not end in time.
    void stop();
    // Kills it at once (SIGKILL), as a crash or a power cut ends it: nothing of its own runs.
    void kill();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }
    QString logFile() const { return m_log; }
    QString folder() const { return m_folder; }
    // Variables the program gets beside the driver's own environment; added before start().
    void addEnvironment(const QProcessEnvironment &extra) { m_extraEnvironment.insert(extra); }

    // One command; the reply, or {"ok":false,"error":...} when none came in time.
    QJsonObject command(const QJsonArray &command, int timeoutMs);
    // The commands of the control socket; false with *error set on failure.
    bool click(const QString &path, QString *error);
    bool type(const QString &text, QString *error);
    bool key(const QString &sequence, QString *error);
    bool waitFor(const QString &path, const QString &property, const QString &value, int timeoutMs,
        QString *error);
    bool grab(const QString &file, QString *error);
    // Screenshots for people to look at, only when TOVRA_SHOT_DIR is set (true otherwise): the
    // window as <name>.png; shots() as <name>-light.png and <name>-dark.png, light again after.
    bool shot(const QString &name, QString *error);
    bool shots(const QString &name, QString *error);
    bool emitSignal(const QString &signal, const QStringList &args, QString *error);
    QString read(const QString &path, const QString &property, QString *error);
    // Writes a property of an item or a context object ("@name") from its text form.
    bool write(const QString &path, const QString &property, const QString &value, QString *error);
    // A function of an item (or of a context object, "@name") with text arguments; its result.
    QJsonValue call(
        const QString &path, const QString &function, const QStringList &args, QString *error);
    // The values of one role over a model's rows (path: "@name", or an item with a "model").
    QJsonArray rows(const QString &path, const QString &role, QString *error);
    // A mouse action ("press", "move", "release", "click", "doubleclick") at (x, y) in the item's
    // own coordinates; button "left" or "right". A move between press and release drags.
    bool mouse(const QString &action, const QString &path, double x, double y, QString *error,
        const QString &button = QStringLiteral("left"));
    // A left click at the item's centre; *after is the property of the watched object read in the
    // program's same turn, before anything the click started can end.
    bool clickAndRead(const QString &path, const QString &watched, const QString &property,
        QString *after, QString *error);
    // Emits a signal of any object of the scene (a platform menu entry's "triggered").
    bool emitOn(
        const QString &path, const QString &signal, const QStringList &args, QString *error);
    // The links the program handed to the desktop since it started, oldest first.
    QStringList opened(QString *error);
    // The stored message of that id in the open conversation: mentionsMe, inbox, text.
    QJsonObject message(const QString &msgId, QString *error);
    // The file dialog picks these files and is accepted, once one is open (it may open a while
    // after the action that asks for it).
    bool answerFileDialog(const QStringList &files, QString *error);
    // Answers at once and runs the command (click, key, mouse, signal, emit, call) on the
    // program's next turn: for an action that opens a modal dialog, which a further command
    // answers.
    bool later(const QJsonArray &command, QString *error);
    // The item's rectangle in the window ("x", "y", "width", "height") and "visible".
    QJsonObject find(const QString &path, QString *error);
    // The files dragged from outside onto the item and dropped; *taken whether it accepted them.
    bool drop(const QString &path, const QStringList &files, bool *taken, QString *error);
    // The files dragged onto the item and held there; *accepted whether it takes the drag.
    // leaveDrag takes the held drag away again.
    bool hoverDrag(const QString &path, const QStringList &files, bool *accepted, QString *error);
    bool leaveDrag(QString *error);
    // Runs the event loop until done(rows(path, role)) holds.
    bool waitForRows(const QString &path, const QString &role,
        const std::function<bool(const QJsonArray &)> &done, int timeoutMs, QString *error);
    // The values of these roles over a model's rows, one object per row, row 0 first.
    QVector<QJsonObject> rowsOf(const QString &path, const QStringList &roles, QString *error);
    // Runs the event loop until a row of the model is accepted; that row, or an empty object.
    // Rows are read afresh on every turn: a row's id may change (a sent message takes the
    // server's id).
    QJsonObject waitForRow(const QString &path, const QStringList &roles,
        const std::function<bool(const QJsonObject &)> &accept, int timeoutMs, QString *error);

    // The directory's id of the user of that name, looked up as the contact finder does.
    QString findUser(const QString &userName, QString *error);
    // A room with these members (directory ids) made as the room editor's Accept makes it; its
    // id once it is open here and synced.
    QString createRoom(
        const QStringList &memberIds, const QString &name, const QString &purpose, QString *error);
    // Opens the conversation as soon as the program knows it; true once it is synced and the
    // entry takes text.
    bool openConvo(const QString &convoId, QString *error);
    // Types text into the open conversation's entry and presses Return, as a user sends; true
    // once its row reads as sent.
    bool sendText(const QString &text, QString *error);

    // Waits until the drawer is shown and has slid in: a click while it moves may land on what it
    // passes.
    bool drawerOpen(const QString &drawer, QString *error);
    // A click on a text field, then the text typed; true once the field holds it.
    bool typeInto(const QString &field, const QString &text, QString *error);

    // From now on the program notes a model's role values row by row as rows arrive and change,
    // each with its keyRole's value; recorded() returns the notes, [{"key", "value"}...].
    bool record(const QString &path, const QString &role, const QString &keyRole, QString *error);
    QJsonArray recorded(const QString &path, const QString &role, QString *error);

    // Loads the deployment's bootstrap file the way the bootstrap screen hands it over.
    bool loadBootstrap(const QString &file, QString *error);
    // Through the sign-in screen, as a user: name, password, Return; then the main view.
    bool signIn(const QString &user, const QString &password, QString *error);
    // Sends what the sign-in screen's button sends without waiting for the session.
    bool startSignIn(const QString &user, const QString &password, QString *error);
    bool waitForMainView(const QString &user, QString *error);
    // Through the sign-in screen's registration line and the consumer registration screen, as a
    // new user: name, password twice, the register button. The program must have been pointed at
    // the deployment on an earlier run (the line is not offered in the run that loads the file).
    // The caller waits for the main view (the name shows in lower case).
    bool startRegistration(const QString &user, const QString &password, QString *error);
    // Presses OK on the new-device banner when it shows; true once it is gone (or never showed).
    bool dismissNewDeviceBanner(QString *error);
    // Through the badge's menu; then the sign-in screen.
    bool signOut(QString *error);

    // The newer interface (a program started with the "nextgen" edition): the bootstrap file
    // handed over from the start screen, as its loader does; then the newer sign-in screen.
    bool loadBootstrapFromStart(const QString &file, QString *error);
    // Single sign-on from the newer sign-in screen: back to the start screen, its "SIGN IN WITH
    // SSO" (a "professional" edition), the company ID typed and SIGN IN pressed; the provider's
    // page then opens.
    bool startSsoSignIn(const QString &networkId, QString *error);
    // Plays the browser on the identity provider's page the program opened last (once open and
    // not answered before): its sign-in form filled in with user and posted, the provider's
    // redirect to the custom scheme handed to the program's listener as the embedded browser's
    // scheme handler does; true once the program closed the page. certificateFile: the
    // provider's certificate, trusted as the browser's only authority.
    bool completeSsoSignIn(const QString &user, const QString &certificateFile, QString *error);
    // The picture's frames fed to the VideoOutput at path as its camera's (file empty: stops).
    bool feedCamera(const QString &path, const QString &file, QString *error);

    // From now on the program notes every value the property takes, as it changes (values that
    // stand too short a while for reads); watched() returns them, the value at watch() first.
    bool watch(const QString &path, const QString &property, QString *error);
    QJsonArray watched(const QString &path, const QString &property, QString *error);

private:
    bool simple(const QJsonArray &command, QString *error, int timeoutMs = 0);

    QString m_name;
    QString m_folder;
    QString m_log;
    QProcess m_process;
    QLocalSocket m_socket;
    QString m_answeredSsoPage; // the provider's page address answered last
    QProcessEnvironment m_extraEnvironment;
};

// A deployment and N clients in a temporary folder; everything they wrote goes with it.
class Run
{
public:
    Run();
    ~Run();
    // arguments(i) are client i's command-line arguments (none when not set).
    bool start(const QString &deploymentExe, const QString &programExe, int clients, QString *error,
        const std::function<QStringList(int)> &arguments = {});
    void stop();
    Deployment &deployment() { return m_deployment; }
    // environment(i): variables client i gets beside the driver's environment, on top of those
    // added before; added before start().
    void addClientEnvironment(const std::function<QProcessEnvironment(int)> &environment)
    {
        m_clientEnvironment.push_back(environment);
    }
    Client &client(int i) { return *m_clients.at(size_t(i)); }
    int clientCount() const { return int(m_clients.size()); }
    QString folder() const { return m_dir.path(); }
    // Every client's window grab and log and the deployment's log into folder; the files saved.
    QStringList saveEvidence(const QString &folder);
    // Runs body; on failure saves the evidence under failureRoot/<test function>/<step>, fails the
    // running test naming the step and returns false.
    bool step(const QString &failureRoot, const QString &name,
        const std::function<bool(QString *)> &body);
    // Starts the deployment and N clients, each signed in through the real sign-in screen to the
    // deployment's account of its index and shown the main view; each stage a step (above).
    bool startSignedIn(const QString &failureRoot, const QString &deploymentExe,
        const QString &programExe, int clients);
    // Keeps the folder after the run (for a look at it).
    void keep() { m_dir.setAutoRemove(false); }
    // One more program process beside the running ones, "client<N+1>" with a home and folders of
    // its own (a further device of an account); false with *error set when it did not start. It
    // stays among the clients (its grab and log in the evidence) until removeLastClient().
    bool addClient(const QString &programExe, QString *error, const QStringList &arguments = {});
    // Ends the client added last and forgets it; what it wrote stays until the run ends.
    void removeLastClient();

private:
    QTemporaryDir m_dir;
    Deployment m_deployment;
    std::vector<std::unique_ptr<Client>> m_clients;
    std::vector<std::function<QProcessEnvironment(int)>> m_clientEnvironment;
};

// The value of a role in a conversation model's row (found by its vgroupID); undefined when the
// row is not listed.
QJsonValue rowValue(Client &client, const QString &model, const QString &vgroupID,
    const QString &role, QString *error);
// Runs the event loop until that value is reached (limit kSessionMs, scaled).
bool waitForRowValue(Client &client, const QString &model, const QString &vgroupID,
    const QString &role, const QJsonValue &value, QString *error);

} // namespace e2e
