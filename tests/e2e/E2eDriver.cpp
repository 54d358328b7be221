/*
 * Runs an end-to-end test: it starts a deployment and several copies of the program as child
 * processes, then steers the programs as a user would. Run starts the Deployment first, because
 * its accounts, password and bootstrap file are what the Clients sign in with. A Client writes one
 * JSON line to its program's local socket and waits for one line back; longer actions are chains
 * of such commands joined by &&, stopping at the first failure, which *error describes. Waits go
 * through QTest::qWaitFor, so sockets and pipes are served meanwhile. Run::step turns a failed
 * chain into a test failure with screenshots and logs saved.
 */
#include "E2eDriver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

namespace e2e {

namespace {

constexpr int kStartMs = 60000; // a program's first window on a loaded machine
constexpr int kCommandMs = 30000; // a command that does not wait for anything
// How long a process gets to end after being asked to, and again after being killed.
constexpr int kStopMs = 20000;

// Draws 20 characters with the system's generator. The alphabet has 56 characters and sizeof gives
// 57, counting the closing zero; bounded() excludes its limit, so with 56 the index runs from 0 to
// 55 and never picks that zero.
QString randomPassword()
{
    // Letters and digits only: the driver types it key by key.
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < 20; ++i)
        password
            += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return password;
}

// mkpath() also succeeds for a folder that is already there, so a program can be started again on
// the folders and data it left. Only the owner may enter, which the runtime folder in particular
// requires.
bool makePrivateFolder(const QString &path)
{
    return QDir().mkpath(path)
        && QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Asks the process to end and kills it only when the time is up. A process that has ended, or was
// never started, returns at once, so calling stop() and then running the destructor does no harm.
void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(scaledMs(kStopMs))) {
        process.kill();
        process.waitForFinished(kStopMs);
    }
}

} // namespace

// Stretches a wait for slow builds: with a scale of 4, 30000 ms becomes 120000. The methods that
// take a timeoutMs use it as it comes, so callers scale it themselves, and only once.
int scaledMs(int ms)
{
#ifdef TOVRA_TIME_SCALE
    return ms * TOVRA_TIME_SCALE;
#else
    return ms;
#endif
}

// Text as a page or a rich-text label escapes it, read back plain.
QString unescapeHtml(QString text)
{
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // The ampersand goes last. Replaced first, "&amp;lt;" would turn into "&lt;" and then into
    // "<", though the escaped text was "&lt;".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// Goes through QVariant because QJsonValue::toString() gives an empty string for numbers and
// booleans. Each value yields one entry, so an index found in the result is also the row's index
// in other roles read from the model.
QStringList texts(const QJsonArray &values)
{
    QStringList out;
    for (const QJsonValue &value : values)
        out << value.toVariant().toString();
    return out;
}

// ---- Deployment --------------------------------------------------------------------------------

Deployment::~Deployment()
{
    // Ends the process even when a test leaves early.
    stop();
}

// Passes the options first, then the folder, then one machine name per account: two accounts give
// e2e-machine-1 and e2e-machine-2. The SSO network, user settings, self-provisioning and profiles
// are read here, so they must be set before this call; an empty one adds no option. Returns true
// only once the process has reported everything the clients need.
bool Deployment::start(
    const QString &executable, const QString &folder, int accounts, QString *error)
{
    m_password = randomPassword();
    m_log = QDir(folder).filePath(QStringLiteral("deployment.log"));
    m_certificate = QDir(folder).filePath(QStringLiteral("deployment/server.pem"));
    QStringList args;
    if (!m_ssoNetwork.isEmpty())
        args << QStringLiteral("--sso") << m_ssoNetwork;
    if (!m_userSettings.isEmpty())
        args << QStringLiteral("--user-settings")
             << QString::fromUtf8(QJsonDocument(m_userSettings).toJson(QJsonDocument::Compact));
    if (!m_selfProvisioning.isEmpty())
        args << QStringLiteral("--self-provisioning")
             << QString::fromUtf8(QJsonDocument(m_selfProvisioning).toJson(QJsonDocument::Compact));
    if (!m_profiles.isEmpty())
        args << QStringLiteral("--profiles")
             << QString::fromUtf8(QJsonDocument(m_profiles).toJson(QJsonDocument::Compact));
    args << QDir(folder).filePath(QStringLiteral("deployment"));
    // One machine identity per client; the programs sign in as fresh devices of these accounts.
    for (int i = 1; i <= accounts; ++i)
        args << QStringLiteral("e2e-machine-%1").arg(i);
    // Only the error channel goes to the log. Standard output must stay on the pipe, since the
    // readiness lines, the answers and the events are read from it.
    m_process.setStandardErrorFile(m_log);
    m_process.start(executable, args);
    if (!m_process.waitForStarted(scaledMs(kStartMs))) {
        *error = QStringLiteral("the deployment did not start: ") + m_process.errorString();
        return false;
    }
    // The input stays open: the lines after the password are commands (ask()).
    m_process.write(m_password.toUtf8() + '\n');
    // The outcome of the wait is ignored because it also ends when the process dies; this flag is
    // what tells a deployment that is ready from one that is gone.
    bool ready = false;
    (void)QTest::qWaitFor(
        [&] {
            // Takes whole lines only; a line that has arrived in part stays in the buffer until a
            // later turn.
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                // The numbers given to mid() are the lengths of the prefixes with their space: 10
                // for "bootstrap ", 17 for "sealed bootstrap ", 8 for "address " and "account ".
                // The sso line gives its third word, so "sso a b" yields "b".
                if (line == QLatin1String("ready"))
                    ready = true;
                else if (line.startsWith(QLatin1String("bootstrap ")))
                    m_bootstrap = line.mid(10);
                else if (line.startsWith(QLatin1String("sealed bootstrap ")))
                    m_sealedBootstrap = line.mid(17);
                else if (line.startsWith(QLatin1String("address ")))
                    m_address = line.mid(8);
                else if (line.startsWith(QLatin1String("account ")))
                    m_accounts << line.mid(8);
                else if (line.startsWith(QLatin1String("sso ")))
                    m_ssoIssuer = line.section(QLatin1Char(' '), 2, 2);
            }
            // A process that has ended cannot become ready, so the wait stops there instead of
            // using up its time.
            return ready || m_process.state() == QProcess::NotRunning;
        },
        scaledMs(kSessionMs));
    // The "ready" line alone is not enough: there must be a bootstrap file, exactly as many
    // accounts as asked for, and an issuer if and only if an SSO network was set. Later code
    // indexes the accounts by client without checking again.
    if (!ready || m_bootstrap.isEmpty() || m_accounts.size() != accounts
        || m_ssoIssuer.isEmpty() != m_ssoNetwork.isEmpty()) {
        *error = QStringLiteral("the deployment did not get ready (see %1)").arg(m_log);
        return false;
    }
    return true;
}

void Deployment::stop()
{
    endProcess(m_process);
}

// Sends one numbered command and returns the text of its answer. Command 7 "relay-stop" goes out
// as "7 relay-stop" and is matched by a line starting "answer 7 ". The command must hold no line
// break, as that would end it early.
QString Deployment::ask(const QString &command, int timeoutMs)
{
    const QString tag = QString::number(m_nextCommand++);
    m_process.write((tag + QLatin1Char(' ') + command + QLatin1Char('\n')).toUtf8());
    // The space after the number keeps "answer 1 " from matching the answer to command 12.
    const QString prefix = QStringLiteral("answer ") + tag + QLatin1Char(' ');
    // Stands unless an answer replaces it, so a timeout comes back as a text starting with "error"
    // and callers need only look at the text.
    QString answer = QStringLiteral("error no answer to \"%1\"").arg(command);
    waitForEvents(
        [&](const QStringList &seen) {
            for (const QString &line : seen) {
                if (line.startsWith(prefix)) {
                    answer = line.mid(prefix.size());
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return answer;
}

// Looks through all lines since the deployment got ready, so a code texted before this call counts
// too. Returns an empty string when none comes in time.
QString Deployment::waitForTextedCode(const QString &cell, int timeoutMs)
{
    const QString prefix = QStringLiteral("texted ") + cell + QLatin1Char(' ');
    QString code;
    waitForEvents(
        [&](const QStringList &seen) {
            // The loop runs to its end without returning, so when several codes went to the same
            // number the latest one wins.
            for (const QString &line : seen) {
                if (line.startsWith(prefix))
                    code = line.mid(prefix.size());
            }
            return !code.isEmpty();
        },
        timeoutMs);
    return code;
}

// Adds what has arrived to a list that only grows. Lines that came in while another wait was
// running are therefore still found by a later one. It does not wait itself; the event loop has to
// run for more to arrive.
QStringList Deployment::events()
{
    while (m_process.canReadLine())
        m_events << QString::fromUtf8(m_process.readLine()).trimmed();
    return m_events;
}

// done gets the whole list on each turn, old lines included, so it must recognise its own line by
// the content.
bool Deployment::waitForEvents(const std::function<bool(const QStringList &)> &done, int timeoutMs)
{
    return QTest::qWaitFor([&] { return done(events()); }, timeoutMs);
}

// ---- Client ------------------------------------------------------------------------------------

Client::~Client()
{
    stop();
}

// The same path start() gives the program as HOME. It is known without a started client, so files
// can be put there before the program first runs.
QString Client::homeFolder(const QString &folder, const QString &name)
{
    return QDir(QDir(folder).filePath(name)).filePath(QStringLiteral("home"));
}

// Gives the program a home and XDG folders of its own under folder/name, so that several copies on
// one machine share no settings or data, and connects to its control socket. Returning true means
// that commands can be sent.
bool Client::start(
    const QString &executable, const QString &folder, QString *error, const QStringList &arguments)
{
    m_folder = QDir(folder).filePath(m_name);
    const QDir dir(m_folder);
    for (const char *sub : { "home", "config", "data", "cache", "runtime" }) {
        if (!makePrivateFolder(dir.filePath(QLatin1String(sub)))) {
            *error = QStringLiteral("cannot make the folders of ") + m_name;
            return false;
        }
    }
    const QString socketPath = dir.filePath(QStringLiteral("control.sock"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TOVRA_TEST_CONTROL_SOCKET"), socketPath);
    // The driver's own test settings do not reach the program.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("QTEST_FUNCTION_TIMEOUT"));
    // Inserted last, so a test's own entries win over those set above and can bring back a
    // variable that was just removed.
    env.insert(m_extraEnvironment);
    m_process.setProcessEnvironment(env);
    m_log = dir.filePath(QStringLiteral("program.log"));
    // With the channels merged, the error output follows standard output into the one log file.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_log);
    m_process.start(executable, arguments);
    if (!m_process.waitForStarted(scaledMs(kStartMs))) {
        *error = m_name + QStringLiteral(" did not start: ") + m_process.errorString();
        return false;
    }
    (void)QTest::qWaitFor(
        [&] {
            // Either end of the wait counts: the connection stands, or the program has ended and
            // will not take one. The state is checked again below to tell the two apart.
            if (m_socket.state() == QLocalSocket::ConnectedState
                || m_process.state() == QProcess::NotRunning)
                return true;
            // Connects only from the unconnected state, so an attempt under way is not disturbed.
            // A refused attempt, as when the file exists but nobody listens yet, falls back to
            // unconnected and is repeated on a later turn.
            if (m_socket.state() == QLocalSocket::UnconnectedState && QFile::exists(socketPath))
                m_socket.connectToServer(socketPath);
            return false;
        },
        scaledMs(kStartMs));
    if (m_socket.state() != QLocalSocket::ConnectedState) {
        *error = m_name + QStringLiteral(" took no control connection (see %1)").arg(m_log);
        return false;
    }
    return true;
}

// Drops the connection before ending the program, so no command can be sent to a program on its
// way out.
void Client::stop()
{
    m_socket.abort();
    endProcess(m_process);
}

// Ends the program at once, with no request first, so it cannot finish anything. Its folders stay,
// and start() can run it on them again.
void Client::kill()
{
    m_socket.abort();
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(scaledMs(kStopMs));
}

// The one exchange all other methods are built on. A lost connection, a timeout or an unreadable
// line comes back in the same form as a refusal by the program, ok false with an error text, so
// callers check one thing only. Commands carry no number: a reply belongs to the command just
// sent, which is why the next one waits for it.
QJsonObject Client::command(const QJsonArray &command, int timeoutMs)
{
    const auto failed = [](const QString &why) {
        return QJsonObject { { QStringLiteral("ok"), false }, { QStringLiteral("error"), why } };
    };
    if (m_socket.state() != QLocalSocket::ConnectedState)
        return failed(QStringLiteral("not connected"));
    // Compact JSON has no line breaks, and those inside strings are escaped, so the one added here
    // is what ends the command.
    m_socket.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    (void)QTest::qWaitFor(
        [this] {
            return m_socket.canReadLine() || m_socket.state() != QLocalSocket::ConnectedState;
        },
        timeoutMs);
    // Asks for the line rather than the connection: a program that answers and then quits has
    // still answered.
    if (!m_socket.canReadLine()) {
        return failed(m_process.state() == QProcess::NotRunning
                ? QStringLiteral("the program ended (exit code %1)").arg(m_process.exitCode())
                : QStringLiteral("no answer within %1 ms").arg(timeoutMs));
    }
    const QJsonDocument reply = QJsonDocument::fromJson(m_socket.readLine());
    return reply.isObject() ? reply.object() : failed(QStringLiteral("unreadable answer"));
}

// For commands whose reply matters only as success or failure. A timeoutMs of 0 or less means the
// usual command time. *error is written on failure only; a success leaves it as it was, so callers
// that test error->isEmpty() must start with an empty one.
bool Client::simple(const QJsonArray &command, QString *error, int timeoutMs)
{
    const QJsonObject reply
        = this->command(command, timeoutMs > 0 ? timeoutMs : scaledMs(kCommandMs));
    if (reply.value(QStringLiteral("ok")).toBool())
        return true;
    *error
        = QStringLiteral("%1: %2: %3")
              .arg(m_name, QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)),
                  reply.value(QStringLiteral("error")).toString());
    return false;
}

bool Client::click(const QString &path, QString *error)
{
    return simple({ QStringLiteral("click"), path }, error);
}

bool Client::type(const QString &text, QString *error)
{
    return simple({ QStringLiteral("type"), text }, error);
}

bool Client::key(const QString &sequence, QString *error)
{
    return simple({ QStringLiteral("key"), sequence }, error);
}

// The program does the waiting and gets the limit inside the command. The driver waits kCommandMs
// longer, so the program's own verdict arrives before the driver gives up: unscaled, a limit of
// 5000 ms makes it wait up to 35000.
bool Client::waitFor(const QString &path, const QString &property, const QString &value,
    int timeoutMs, QString *error)
{
    return simple({ QStringLiteral("wait"), path, property, value, timeoutMs }, error,
        timeoutMs + scaledMs(kCommandMs));
}

bool Client::grab(const QString &file, QString *error)
{
    return simple({ QStringLiteral("grab"), file }, error);
}

namespace {

// The screenshot folder, made when missing; empty when screenshots are off or it cannot be made.
QString shotFolder(QString *error)
{
    const QString folder = qEnvironmentVariable("TOVRA_SHOT_DIR");
    if (!folder.isEmpty() && !QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make ") + folder;
        return QString();
    }
    return folder;
}

} // namespace

bool Client::shot(const QString &name, QString *error)
{
    // Screenshots being off is a success. Checking it here also means that an empty folder below
    // can only be one that could not be made.
    if (qEnvironmentVariableIsEmpty("TOVRA_SHOT_DIR"))
        return true;
    const QString folder = shotFolder(error);
    // Absolute, because it is the program that receives the file name, not the driver that writes
    // the picture.
    return !folder.isEmpty()
        && grab(QDir(folder).absoluteFilePath(name + QStringLiteral(".png")), error);
}

// Takes the first picture without switching, so the light theme must be on when it is called; it
// is put back at the end. A failure in between stops the chain before that.
bool Client::shots(const QString &name, QString *error)
{
    if (qEnvironmentVariableIsEmpty("TOVRA_SHOT_DIR"))
        return true;
    const QString branding = QStringLiteral("@branding");
    // The palette switches on the open screens; each grab draws the scene anew.
    return shot(name + QStringLiteral("-light"), error)
        && !call(branding, QStringLiteral("loadDefaultDarkTheme"), {}, error).isUndefined()
        && shot(name + QStringLiteral("-dark"), error)
        && !call(branding, QStringLiteral("loadDefaultLightTheme"), {}, error).isUndefined();
}

bool Client::emitSignal(const QString &signal, const QStringList &args, QString *error)
{
    QJsonArray command { QStringLiteral("emit"), signal };
    for (const QString &arg : args)
        command.append(arg);
    return simple(command, error);
}

// Gives any simple value as text: true reads "true" and the number 3 reads "3". An empty string
// may be a real value, so only *error tells a failed read, and it must be empty beforehand.
QString Client::read(const QString &path, const QString &property, QString *error)
{
    const QJsonObject reply
        = command({ QStringLiteral("get"), path, property }, scaledMs(kCommandMs));
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        *error = m_name + QStringLiteral(": ") + reply.value(QStringLiteral("error")).toString();
        return QString();
    }
    return reply.value(QStringLiteral("value")).toVariant().toString();
}

bool Client::write(
    const QString &path, const QString &property, const QString &value, QString *error)
{
    const QJsonObject reply
        = command({ QStringLiteral("set"), path, property, value }, scaledMs(kCommandMs));
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        *error = m_name + QStringLiteral(": ") + reply.value(QStringLiteral("error")).toString();
        return false;
    }
    return true;
}

// Failure comes back as undefined, which a JSON null is not. An ok reply that carries no "value"
// is undefined too. Arguments travel as text.
QJsonValue Client::call(
    const QString &path, const QString &function, const QStringList &args, QString *error)
{
    QJsonArray command { QStringLiteral("call"), path, function };
    for (const QString &arg : args)
        command.append(arg);
    const QJsonObject reply = this->command(command, scaledMs(kCommandMs));
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        *error = m_name + QStringLiteral(": ") + path + QLatin1Char('.') + function
            + QStringLiteral(": ") + reply.value(QStringLiteral("error")).toString();
        return QJsonValue(QJsonValue::Undefined);
    }
    return reply.value(QStringLiteral("value"));
}

// One role of all rows, in the order of the model. An empty array is the answer both for a model
// without rows and for a failed read; *error tells which.
QJsonArray Client::rows(const QString &path, const QString &role, QString *error)
{
    const QJsonObject reply = command({ QStringLiteral("rows"), path, role }, scaledMs(kCommandMs));
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        *error = m_name + QStringLiteral(": rows of ") + path + QStringLiteral(": ")
            + reply.value(QStringLiteral("error")).toString();
        return QJsonArray();
    }
    return reply.value(QStringLiteral("value")).toArray();
}

// Repeats the read until done accepts it. A model that cannot be read yet is tried again rather
// than failing at once, and done never sees the result of a failed read. One read may itself wait
// up to the command time, so the total can go past timeoutMs.
bool Client::waitForRows(const QString &path, const QString &role,
    const std::function<bool(const QJsonArray &)> &done, int timeoutMs, QString *error)
{
    QJsonArray last;
    QString failed;
    // Asked again on every turn of the event loop until done; each answer itself waits on it.
    const bool reached = QTest::qWaitFor(
        [&] {
            // Cleared on each turn, so the final message carries only the trouble of the last
            // read, not one that has passed.
            failed.clear();
            last = rows(path, role, &failed);
            return failed.isEmpty() && done(last);
        },
        timeoutMs);
    if (!reached)
        *error = m_name
            + QStringLiteral(": rows of %1 (%2) still %3 after %4 ms%5")
                  .arg(path, role,
                      QString::fromUtf8(QJsonDocument(last).toJson(QJsonDocument::Compact)))
                  .arg(timeoutMs)
                  .arg(failed.isEmpty() ? QString() : QStringLiteral(": ") + failed);
    return reached;
}

// Reads one role at a time and joins the columns by row number: userName and hashKey over three
// rows give three objects holding both. *error must be empty on entry, because it is tested after
// each read.
QVector<QJsonObject> Client::rowsOf(const QString &path, const QStringList &roles, QString *error)
{
    QVector<QJsonObject> out;
    for (const QString &role : roles) {
        const QJsonArray values = rows(path, role, error);
        if (!error->isEmpty())
            return {};
        // The first role sets the number of rows the others must match.
        if (out.isEmpty())
            out.resize(values.size());
        // Rows that came or went between two reads: ask again.
        if (values.size() != out.size()) {
            *error = m_name + QStringLiteral(": rows of %1 changed while read").arg(path);
            return {};
        }
        for (int row = 0; row < values.size(); ++row)
            out[row].insert(role, values.at(row));
    }
    return out;
}

// Returns the first row that accept takes, or an empty object with *error set when the time runs
// out. accept sees all the requested roles of a row together, so it can test one and the caller
// can use another.
QJsonObject Client::waitForRow(const QString &path, const QStringList &roles,
    const std::function<bool(const QJsonObject &)> &accept, int timeoutMs, QString *error)
{
    QJsonObject found;
    QString failed;
    const bool reached = QTest::qWaitFor(
        [&] {
            failed.clear();
            // A failed read gives no rows, so the loop is skipped and the next turn asks again;
            // that covers rows that came or went between two roles.
            for (const QJsonObject &row : rowsOf(path, roles, &failed)) {
                if (accept(row)) {
                    found = row;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    if (!reached)
        *error = m_name
            + QStringLiteral(": no such row of %1 within %2 ms%3")
                  .arg(path)
                  .arg(timeoutMs)
                  .arg(failed.isEmpty() ? QString() : QStringLiteral(": ") + failed);
    return found;
}

// Starts the program's check of the name, then waits for a directory row with exactly that
// userName and returns its hashKey. The result comes through the model, not as the return value of
// the check.
QString Client::findUser(const QString &userName, QString *error)
{
    const QString directory = QStringLiteral("@directoryModel");
    if (call(QStringLiteral("@usernameValidatorHelper"), QStringLiteral("checkUser"), { userName },
            error)
            .isUndefined())
        return QString();
    const QJsonObject row = waitForRow(
        directory, { QStringLiteral("userName"), QStringLiteral("hashKey") },
        [&](const QJsonObject &r) {
            return r.value(QStringLiteral("userName")).toString() == userName;
        },
        scaledMs(kStepMs), error);
    const QString id = row.value(QStringLiteral("hashKey")).toString();
    // A failed wait has already filled *error; this covers only a row that was found with an empty
    // id.
    if (id.isEmpty() && error->isEmpty())
        *error = m_name + QStringLiteral(": %1 has no id in the directory").arg(userName);
    return id;
}

// The signal takes six texts in a fixed order, the member ids joined by commas in the first.
// Returns the room's id, or an empty string with *error set.
QString Client::createRoom(
    const QStringList &memberIds, const QString &name, const QString &purpose, QString *error)
{
    if (!(emitSignal(QStringLiteral("createRoomAccepted"),
              { memberIds.join(QLatin1Char(',')), QString(), QStringLiteral("0"), name, purpose,
                  QStringLiteral("0") },
              error)
            && waitFor(kActivator, QStringLiteral("isSecureRoom"), QStringLiteral("true"),
                scaledMs(kSessionMs), error)
            && waitFor(kActivator, QStringLiteral("convoState"), QStringLiteral("synced"),
                scaledMs(kSessionMs), error)
            && waitFor(kInput, QStringLiteral("enabled"), QStringLiteral("true"), scaledMs(kStepMs),
                error)))
        return QString();
    // Read after the waits because the activator reports the conversation it holds at that moment.
    const QString room = read(kActivator, QStringLiteral("vgroupID"), error);
    if (room.isEmpty() && error->isEmpty())
        *error = m_name + QStringLiteral(": the new room has no id");
    return room;
}

bool Client::openConvo(const QString &convoId, QString *error)
{
    // Activating a conversation the program does not know yet does nothing: tried again until
    // it does.
    const bool opened = QTest::qWaitFor(
        [&] {
            // Each try starts clean. If nothing is left here after the wait, the calls worked but
            // another conversation stayed open, and the message below says so.
            error->clear();
            if (call(kActivator, QStringLiteral("activateConvo"), { convoId }, error).isUndefined())
                return false;
            return read(kActivator, QStringLiteral("vgroupID"), error) == convoId;
        },
        scaledMs(kSessionMs));
    if (!opened && error->isEmpty())
        *error = m_name + QStringLiteral(": the conversation %1 did not open").arg(convoId);
    // The right id is not enough: the conversation must be synced and its input enabled, so that a
    // sendText() straight after it can type.
    return opened
        && waitFor(kActivator, QStringLiteral("convoState"), QStringLiteral("synced"),
            scaledMs(kSessionMs), error)
        && waitFor(
            kInput, QStringLiteral("enabled"), QStringLiteral("true"), scaledMs(kStepMs), error);
}

// Types the text, presses Return and waits for the message to be marked as sent. The input must be
// empty at the start, because it has to read exactly text before Return is pressed; it reading
// empty again shows that the program took the message.
bool Client::sendText(const QString &text, QString *error)
{
    if (!(click(kInput, error) && type(text, error)
            && waitFor(kInput, QStringLiteral("text"), text, scaledMs(kStepMs), error)
            && key(QStringLiteral("Return"), error)
            && waitFor(kInput, QStringLiteral("text"), QString(), scaledMs(kStepMs), error)))
        return false;
    const bool sent = QTest::qWaitFor(
        [&] {
            error->clear();
            const QStringList plain
                = texts(rows(kMessages, QStringLiteral("plainMessageText"), error));
            const QJsonArray done = rows(kMessages, QStringLiteral("sentMsg"), error);
            // The row is found by its text alone and the first match counts, so a test should send
            // a text new to the conversation.
            const int row = plain.indexOf(text);
            // The roles come from two reads. If the second has fewer rows, at() gives undefined,
            // which reads as false, and the next turn looks again.
            return error->isEmpty() && row >= 0 && done.at(row).toBool();
        },
        scaledMs(kSessionMs));
    if (!sent && error->isEmpty())
        *error = m_name + QStringLiteral(": \"%1\" was not sent").arg(text);
    return sent;
}

// Visible alone can be true while the drawer still slides or fades. Waiting for x 0 and opacity 1
// as well means its fields are at their final place before anything clicks them.
bool Client::drawerOpen(const QString &drawer, QString *error)
{
    const int wait = scaledMs(kStepMs);
    return waitFor(drawer, QStringLiteral("visible"), QStringLiteral("true"), wait, error)
        && waitFor(drawer, QStringLiteral("x"), QStringLiteral("0"), wait, error)
        && waitFor(drawer, QStringLiteral("opacity"), QStringLiteral("1"), wait, error);
}

// Adds to what the field holds: "ab" in the field and "cd" typed must end as "abcd". *error must
// be empty on entry, since it is what tells a failed read from an empty field.
bool Client::typeInto(const QString &field, const QString &text, QString *error)
{
    const int wait = scaledMs(kStepMs);
    const QString before = read(field, QStringLiteral("text"), error);
    // The type command names no field, so the focus must have arrived before the keys are sent.
    return error->isEmpty() && click(field, error)
        && waitFor(field, QStringLiteral("activeFocus"), QStringLiteral("true"), wait, error)
        && type(text, error) && waitFor(field, QStringLiteral("text"), before + text, wait, error);
}

bool Client::mouse(const QString &action, const QString &path, double x, double y, QString *error,
    const QString &button)
{
    return simple({ QStringLiteral("mouse"), action, path, x, y, button }, error);
}

// Clicks and reads a property in a single command, so the value comes with the click's own reply
// and no second round trip lies between them. *after is left alone on failure.
bool Client::clickAndRead(const QString &path, const QString &watched, const QString &property,
    QString *after, QString *error)
{
    // The two nulls keep the places of x and y, as in mouse(), so that the button and the watched
    // item stand where the command expects them.
    const QJsonArray request { QStringLiteral("mouse"), QStringLiteral("click"), path, QJsonValue(),
        QJsonValue(), QStringLiteral("left"), watched, property };
    const QJsonObject reply = command(request, scaledMs(kCommandMs));
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        *error = m_name + QStringLiteral(": click ") + path + QStringLiteral(": ")
            + reply.value(QStringLiteral("error")).toString();
        return false;
    }
    *after = reply.value(QStringLiteral("after")).toVariant().toString();
    return true;
}

bool Client::emitOn(
    const QString &path, const QString &signal, const QStringList &args, QString *error)
{
    QJsonArray command { QStringLiteral("signal"), path, signal };
    for (const QString &arg : args)
        command.append(arg);
    return simple(command, error);
}

// An empty list can mean that nothing was opened or that the command failed; *error tells them
// apart.
QStringList Client::opened(QString *error)
{
    const QJsonObject reply = command({ QStringLiteral("opened") }, scaledMs(kCommandMs));
    QStringList urls;
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        *error = m_name + QStringLiteral(": opened: ")
            + reply.value(QStringLiteral("error")).toString();
        return urls;
    }
    for (const QJsonValue &url : reply.value(QStringLiteral("value")).toArray())
        urls << url.toString();
    return urls;
}

QJsonObject Client::message(const QString &msgId, QString *error)
{
    const QJsonObject reply = command({ QStringLiteral("message"), msgId }, scaledMs(kCommandMs));
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        *error = m_name + QStringLiteral(": message: ")
            + reply.value(QStringLiteral("error")).toString();
        return QJsonObject();
    }
    return reply.value(QStringLiteral("value")).toObject();
}

// Answers the open file dialog with these files, passed as file URLs. The dialog may take a moment
// to open after the click that asks for it, so the answer is offered repeatedly.
bool Client::answerFileDialog(const QStringList &files, QString *error)
{
    QJsonArray command { QStringLiteral("fileDialog") };
    for (const QString &file : files)
        command.append(QUrl::fromLocalFile(file).toString());
    QJsonObject reply;
    (void)QTest::qWaitFor(
        [&] {
            reply = this->command(command, scaledMs(kCommandMs));
            // Only this one error is worth another try. Any other reply, good or bad, ends the
            // wait, so a real failure shows at once. The wording must match the program's exactly.
            return reply.value(QStringLiteral("ok")).toBool()
                || reply.value(QStringLiteral("error")).toString()
                != QLatin1String("no file dialog is open");
        },
        scaledMs(kStepMs));
    if (reply.value(QStringLiteral("ok")).toBool())
        return true;
    *error = m_name + QStringLiteral(": fileDialog: ")
        + reply.value(QStringLiteral("error")).toString();
    return false;
}

// Puts the word in front of the command in the same array: ["click", path] becomes ["later",
// "click", path].
bool Client::later(const QJsonArray &command, QString *error)
{
    QJsonArray deferred { QStringLiteral("later") };
    for (const QJsonValue &part : command)
        deferred.append(part);
    return simple(deferred, error);
}

// Returns the whole reply, not one value, because callers read fields such as "visible" from it.
// An item that is not there counts as a failure; the message then takes "why" when the reply has
// no "error" text.
QJsonObject Client::find(const QString &path, QString *error)
{
    const QJsonObject reply = command({ QStringLiteral("find"), path }, scaledMs(kCommandMs));
    if (!reply.value(QStringLiteral("ok")).toBool()
        || !reply.value(QStringLiteral("found")).toBool()) {
        *error = m_name
            + QStringLiteral(": find %1: %2")
                  .arg(path,
                      reply.value(QStringLiteral("error"))
                          .toString(reply.value(QStringLiteral("why")).toString()));
        return QJsonObject();
    }
    return reply;
}

// Two answers are kept apart: the return value says whether the command ran, *taken whether the
// item took the files. A refused drop is thus true with *taken false, and *taken is not written on
// failure.
bool Client::drop(const QString &path, const QStringList &files, bool *taken, QString *error)
{
    QJsonArray command { QStringLiteral("drop"), path };
    for (const QString &file : files)
        command.append(QUrl::fromLocalFile(file).toString());
    const QJsonObject reply = this->command(command, scaledMs(kCommandMs));
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        *error
            = m_name + QStringLiteral(": drop: ") + reply.value(QStringLiteral("error")).toString();
        return false;
    }
    *taken = reply.value(QStringLiteral("value")).toBool();
    return true;
}

// As with drop(), a refusal by the item is not a failure: it returns true and sets *accepted to
// false.
bool Client::hoverDrag(
    const QString &path, const QStringList &files, bool *accepted, QString *error)
{
    QJsonArray command { QStringLiteral("hover"), path };
    for (const QString &file : files)
        command.append(QUrl::fromLocalFile(file).toString());
    const QJsonObject reply = this->command(command, scaledMs(kCommandMs));
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        *error = m_name + QStringLiteral(": hover: ")
            + reply.value(QStringLiteral("error")).toString();
        return false;
    }
    *accepted = reply.value(QStringLiteral("value")).toBool();
    return true;
}

bool Client::leaveDrag(QString *error)
{
    return simple({ QStringLiteral("leave") }, error);
}

bool Client::record(
    const QString &path, const QString &role, const QString &keyRole, QString *error)
{
    return simple({ QStringLiteral("record"), path, role, keyRole }, error);
}

QJsonArray Client::recorded(const QString &path, const QString &role, QString *error)
{
    const QJsonObject reply
        = command({ QStringLiteral("recorded"), path, role }, scaledMs(kCommandMs));
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        *error = m_name + QStringLiteral(": recorded: ")
            + reply.value(QStringLiteral("error")).toString();
        return QJsonArray();
    }
    return reply.value(QStringLiteral("value")).toArray();
}

// For a program whose first screen is loginScreen; one that begins at splashScreen needs
// loadBootstrapFromStart(). The first wait is as long as a program start, since the program may
// still be loading.
bool Client::loadBootstrap(const QString &file, QString *error)
{
    return waitFor(QStringLiteral("loginScreen"), QStringLiteral("visible"), QStringLiteral("true"),
               scaledMs(kStartMs), error)
        && emitSignal(QStringLiteral("loadBootStrap"),
            { QUrl::fromLocalFile(file).toString(), QString() }, error)
        // The loader hands back to the sign-in screen; a refused file leaves a box instead.
        && waitFor(QStringLiteral("loginScreen"), QStringLiteral("visible"), QStringLiteral("true"),
            scaledMs(kCommandMs), error)
        && waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"), QStringLiteral("false"),
            scaledMs(kCommandMs), error);
}

// Submits the sign-in and returns without waiting for its outcome, so that several clients can be
// signing in at once; waitForMainView() does the waiting. The user field must be empty before, as
// it has to read exactly user afterwards.
bool Client::startSignIn(const QString &user, const QString &password, QString *error)
{
    return waitFor(QStringLiteral("loginScreen"), QStringLiteral("visible"), QStringLiteral("true"),
               scaledMs(kStartMs), error)
        && click(QStringLiteral("loginScreen/inputEmail"), error) && type(user, error)
        && waitFor(QStringLiteral("loginScreen/inputEmail"), QStringLiteral("text"), user,
            scaledMs(kCommandMs), error)
        && click(QStringLiteral("loginScreen/inputPassword"), error) && type(password, error)
        && waitFor(QStringLiteral("loginScreen/loginBtn"), QStringLiteral("enabled"),
            QStringLiteral("true"), scaledMs(kCommandMs), error)
        && key(QStringLiteral("Return"), error);
}

// The profile's name is checked too, so a main view that belongs to another user does not pass.
bool Client::waitForMainView(const QString &user, QString *error)
{
    return waitFor(QStringLiteral("messageView"), QStringLiteral("visible"), QStringLiteral("true"),
               scaledMs(kSessionMs), error)
        && waitFor(QStringLiteral("userProfile/name"), QStringLiteral("text"), user,
            scaledMs(kCommandMs), error)
        && dismissNewDeviceBanner(error);
}

bool Client::startRegistration(const QString &user, const QString &password, QString *error)
{
    const QString screen = QStringLiteral("messengerRegistrationScreen");
    const int wait = scaledMs(kCommandMs);
    // Waits for each field to hold its text before the next one is clicked, so no typed letters
    // end up in the wrong field.
    const auto fill = [&](const QString &field, const QString &text) {
        return click(screen + QLatin1Char('/') + field, error) && type(text, error)
            && waitFor(
                screen + QLatin1Char('/') + field, QStringLiteral("text"), text, wait, error);
    };
    // The register button is clicked only once it is enabled. As in startSignIn(), the outcome is
    // left to the caller.
    return waitFor(QStringLiteral("loginScreen"), QStringLiteral("visible"), QStringLiteral("true"),
               scaledMs(kStartMs), error)
        && click(QStringLiteral("loginScreen/labelAccountRegistration"), error)
        && waitFor(screen, QStringLiteral("visible"), QStringLiteral("true"), wait, error)
        && fill(QStringLiteral("tovra_id"), user)
        && fill(QStringLiteral("inputPasswordCreate"), password)
        && fill(QStringLiteral("inputPasswordCreate2"), password)
        && waitFor(screen + QStringLiteral("/register_button"), QStringLiteral("enabled"),
            QStringLiteral("true"), wait, error)
        && click(screen + QStringLiteral("/register_button"), error);
}

bool Client::dismissNewDeviceBanner(QString *error)
{
    // A first sign-in on a device greets with the banner (shown with the main view), which holds
    // the input under it until its OK is pressed, as a user would.
    const QString banner = QStringLiteral("messageView/bannerNewDevice2");
    // Uses find() rather than a wait, because a hidden banner is a normal case and ends in
    // success. *error must be empty on entry, as it is what tells that find() failed.
    const QJsonObject shown = find(banner, error);
    if (!error->isEmpty())
        return false;
    if (!shown.value(QStringLiteral("visible")).toBool())
        return true;
    return click(banner + QStringLiteral("/okButtonMA"), error)
        && waitFor(banner, QStringLiteral("visible"), QStringLiteral("false"), scaledMs(kCommandMs),
            error);
}

bool Client::signIn(const QString &user, const QString &password, QString *error)
{
    return startSignIn(user, password, error) && waitForMainView(user, error);
}

// The menu entry is chosen by its shown text, so a change of that wording breaks this step. Signed
// out means both that the sign-in screen is back and that the main view is hidden.
bool Client::signOut(QString *error)
{
    return click(QStringLiteral("userProfile/menuArrow"), error)
        && waitFor(QStringLiteral("userPopup"), QStringLiteral("visible"), QStringLiteral("true"),
            scaledMs(kCommandMs), error)
        && click(QStringLiteral("userPopup/mainlabel[text=Log Out]"), error)
        && waitFor(QStringLiteral("loginScreen"), QStringLiteral("visible"), QStringLiteral("true"),
            scaledMs(kSessionMs), error)
        && waitFor(QStringLiteral("messageView"), QStringLiteral("visible"),
            QStringLiteral("false"), scaledMs(kCommandMs), error);
}

// Needs loginScreenNG, where loadBootstrapFromStart() ends. Returns once the company ID is
// submitted; completeSsoSignIn() then deals with the page the program opens.
bool Client::startSsoSignIn(const QString &networkId, QString *error)
{
    // From the newer sign-in screen back to the start screen, whose "SIGN IN WITH SSO" leads to
    // the company-ID screen.
    const QString screen = QStringLiteral("loginScreenSSO");
    return waitFor(QStringLiteral("loginScreenNG"), QStringLiteral("visible"),
               QStringLiteral("true"), scaledMs(kStartMs), error)
        && click(QStringLiteral("loginScreenNG/emailEnterPanel/backButtonText"), error)
        && waitFor(QStringLiteral("splashScreen"), QStringLiteral("visible"),
            QStringLiteral("true"), scaledMs(kCommandMs), error)
        && waitFor(QStringLiteral("splashScreen/signInLabel"), QStringLiteral("text"),
            QStringLiteral("SIGN IN WITH SSO"), scaledMs(kCommandMs), error)
        && click(QStringLiteral("splashScreen/signInArea"), error)
        && waitFor(
            screen, QStringLiteral("visible"), QStringLiteral("true"), scaledMs(kCommandMs), error)
        && click(screen + QStringLiteral("/ssoCompanyId"), error) && type(networkId, error)
        && waitFor(screen + QStringLiteral("/ssoCompanyId"), QStringLiteral("text"), networkId,
            scaledMs(kCommandMs), error)
        && click(screen + QStringLiteral("/signInArea"), error);
}

// Loading from the start screen leads on to another screen, so the appearance of loginScreenNG is
// the proof here, and a message box left open still counts as failure.
bool Client::loadBootstrapFromStart(const QString &file, QString *error)
{
    return waitFor(QStringLiteral("splashScreen"), QStringLiteral("visible"),
               QStringLiteral("true"), scaledMs(kStartMs), error)
        && emitSignal(QStringLiteral("loadBootStrap"),
            { QUrl::fromLocalFile(file).toString(), QString() }, error)
        && waitFor(QStringLiteral("loginScreenNG"), QStringLiteral("visible"),
            QStringLiteral("true"), scaledMs(kCommandMs), error)
        && waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"), QStringLiteral("false"),
            scaledMs(kCommandMs), error);
}

namespace {

// One request of the browser the test plays; the reply once finished, else null.
std::unique_ptr<QNetworkReply> fetch(QNetworkAccessManager &browser, const QNetworkRequest &request,
    const QByteArray &postBody = QByteArray())
{
    // A null body means GET; an empty one that is not null would still be a POST.
    std::unique_ptr<QNetworkReply> reply(
        postBody.isNull() ? browser.get(request) : browser.post(request, postBody));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // A reply that has already finished sends no further signal, so waiting for one would use up
    // the whole time. A finished reply may still hold an error, which the caller checks.
    if (!reply->isFinished() && !finished.wait(scaledMs(kStepMs)))
        return nullptr;
    return reply;
}

// The fields of the page's form, hidden and typed, in their order.
QUrlQuery formFields(const QString &page, const QString &typedName, const QString &typed)
{
    // Takes name and value from each input tag, in whichever order they stand, and puts typed in
    // place of the page's value for the field called typedName. Only attributes in double quotes
    // are seen.
    QUrlQuery fields;
    static const QRegularExpression input(QStringLiteral("<input\\b([^>]*)>"));
    static const QRegularExpression attribute(QStringLiteral("\\b(name|value)=\"([^\"]*)\""));
    auto inputs = input.globalMatch(page);
    while (inputs.hasNext()) {
        QString name;
        QString value;
        auto attributes = attribute.globalMatch(inputs.next().captured(1));
        while (attributes.hasNext()) {
            const auto one = attributes.next();
            // Values stand escaped in the page. Sent back without this, a hidden "a&b" would
            // arrive as "a&amp;b".
            const QString text = unescapeHtml(one.captured(2));
            (one.captured(1) == QLatin1String("name") ? name : value) = text;
        }
        if (name == typedName)
            value = typed;
        // Inputs without a name are not sent, as in a browser. Encoding first matters because
        // QUrlQuery leaves a "+" alone and a form reader takes that for a space: "a+b" has to
        // travel as "a%2Bb".
        if (!name.isEmpty())
            fields.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(name)),
                QString::fromUtf8(QUrl::toPercentEncoding(value)));
    }
    return fields;
}

} // namespace

// Plays the browser in an SSO sign-in: it loads the page the program opened, posts the form as
// user, catches the redirect and carries its query to the program's own listener. It succeeds when
// the program closes the page. startSsoSignIn() must have come before, and certificateFile must
// vouch for the provider's server.
bool Client::completeSsoSignIn(const QString &user, const QString &certificateFile, QString *error)
{
    QJsonObject page;
    const bool opened = QTest::qWaitFor(
        [&] {
            page = command({ QStringLiteral("ssoPage") }, scaledMs(kCommandMs));
            const QString url = page.value(QStringLiteral("value")).toString();
            // The page answered last time does not count, so a second sign-in waits until a page
            // with a new address opens.
            return page.value(QStringLiteral("open")).toBool() && !url.isEmpty()
                && url != m_answeredSsoPage;
        },
        scaledMs(kSessionMs));
    if (!opened) {
        *error = m_name + QStringLiteral(": no new page of the identity provider opened: ")
            + QString::fromUtf8(QJsonDocument(page).toJson(QJsonDocument::Compact));
        return false;
    }
    const QUrl authorization(page.value(QStringLiteral("value")).toString());
    m_answeredSsoPage = authorization.toString();

    QNetworkAccessManager browser;
    // The answer redirects to the tovrasso scheme, which the network manager cannot fetch. The
    // redirect therefore has to be read here, not followed.
    browser.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the system's authorities with those in the file, so a provider certificate that no
    // public authority signed can still be verified.
    tls.setCaCertificates(QSslCertificate::fromPath(certificateFile));
    const auto request = [&tls](const QUrl &url) {
        QNetworkRequest r(url);
        r.setSslConfiguration(tls);
        return r;
    };
    const auto failed = [&](const QString &what, QNetworkReply *reply) {
        *error = m_name + QStringLiteral(": the provider's page: ") + what
            + (reply ? QStringLiteral(" (HTTP %1, %2)")
                           .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
                           .arg(reply->errorString())
                     : QStringLiteral(" (no answer)"));
        return false;
    };

    const auto form = fetch(browser, request(authorization));
    if (!form || form->error() != QNetworkReply::NoError)
        return failed(QStringLiteral("the sign-in form did not load"), form.get());
    const QUrlQuery fields
        = formFields(QString::fromUtf8(form->readAll()), QStringLiteral("username"), user);
    // The form goes to the page's address without its query; what is sent travels in the body.
    QNetworkRequest post = request(authorization.adjusted(QUrl::RemoveQuery));
    post.setHeader(
        QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    const auto signedIn = fetch(browser, post, fields.toString(QUrl::FullyEncoded).toUtf8());
    const QUrl redirect
        = signedIn ? signedIn->header(QNetworkRequest::LocationHeader).toUrl() : QUrl();
    // Only a 302 to the program's scheme counts. A form shown again, with status 200, ends here,
    // and so does a redirect to an ordinary page.
    if (!signedIn || signedIn->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 302
        || redirect.scheme() != QLatin1String("tovrasso"))
        return failed(QStringLiteral("signing in as %1 led to \"%2\"")
                          .arg(user, redirect.toString(QUrl::RemoveQuery)),
            signedIn.get());
    // A refusal comes as the same kind of redirect and differs only by its "error" parameter.
    if (QUrlQuery(redirect).hasQueryItem(QStringLiteral("error")))
        return failed(QStringLiteral("the provider refused: ") + redirect.query(), signedIn.get());

    // The embedded browser's scheme handler: the same query, to the program's own listener.
    QUrl local(page.value(QStringLiteral("callback")).toString());
    if (local.isEmpty() || local.scheme() != QLatin1String("http"))
        return failed(QStringLiteral("the program has no listener for the answer"), nullptr);
    // Taken fully encoded and set in strict mode, so the query reaches the listener as the
    // provider wrote it; a "%2B" does not become a "+" on the way.
    local.setQuery(redirect.query(QUrl::FullyEncoded), QUrl::StrictMode);
    const auto answered = fetch(browser, QNetworkRequest(local));
    if (!answered || answered->error() != QNetworkReply::NoError)
        return failed(
            QStringLiteral("the program's listener did not take the answer"), answered.get());
    // The listener heard the provider: the program closes the page.
    const bool closed = QTest::qWaitFor(
        [&] {
            page = command({ QStringLiteral("ssoPage") }, scaledMs(kCommandMs));
            return !page.value(QStringLiteral("open")).toBool();
        },
        scaledMs(kStepMs));
    if (!closed)
        *error = m_name + QStringLiteral(": the provider's page stayed open");
    return closed;
}

bool Client::feedCamera(const QString &path, const QString &file, QString *error)
{
    return simple({ QStringLiteral("camera"), path, file }, error);
}

bool Client::watch(const QString &path, const QString &property, QString *error)
{
    return simple({ QStringLiteral("watch"), path, property }, error);
}

QJsonArray Client::watched(const QString &path, const QString &property, QString *error)
{
    const QJsonObject reply
        = command({ QStringLiteral("watched"), path, property }, scaledMs(kCommandMs));
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        *error = m_name + QStringLiteral(": watched: ")
            + reply.value(QStringLiteral("error")).toString();
        return QJsonArray();
    }
    return reply.value(QStringLiteral("value")).toArray();
}

// ---- Run ---------------------------------------------------------------------------------------

Run::Run() = default;

// Stops the processes before the members are destroyed, while the temporary folder they write to
// still exists.
Run::~Run()
{
    stop();
}

// Makes one account per client. Clients are named from 1, while the functions for arguments and
// environment get the index from 0: client1 asks for index 0. The environment functions must be
// registered before this call.
bool Run::start(const QString &deploymentExe, const QString &programExe, int clients,
    QString *error, const std::function<QStringList(int)> &arguments)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    QFile::setPermissions(
        m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!m_deployment.start(deploymentExe, m_dir.path(), clients, error))
        return false;
    for (int i = 1; i <= clients; ++i) {
        // Added to the list before it starts, so a client that fails to start is still stopped by
        // stop() and its log is still saved.
        m_clients.push_back(std::make_unique<Client>(QStringLiteral("client%1").arg(i)));
        for (const auto &environment : m_clientEnvironment)
            m_clients.back()->addEnvironment(environment(i - 1));
        if (!m_clients.back()->start(
                programExe, m_dir.path(), error, arguments ? arguments(i - 1) : QStringList()))
            return false;
    }
    return true;
}

// Numbered after the ones present: with two clients the new one is client3. The deployment gets no
// further account for it, so it signs in with one that exists. The environment functions used in
// start() are not applied here.
bool Run::addClient(const QString &programExe, QString *error, const QStringList &arguments)
{
    m_clients.push_back(
        std::make_unique<Client>(QStringLiteral("client%1").arg(m_clients.size() + 1)));
    return m_clients.back()->start(programExe, m_dir.path(), error, arguments);
}

// Destroys the Client, so references to it taken from client() end here. Its folder stays: after
// client3 is removed, the next addClient() makes a client3 again, on the same data.
void Run::removeLastClient()
{
    if (m_clients.empty())
        return;
    m_clients.back()->stop();
    m_clients.pop_back();
}

// Clients go first, so they can end while their server still answers. Processes already stopped
// are passed over.
void Run::stop()
{
    for (auto &client : m_clients)
        client->stop();
    m_deployment.stop();
}

// Runs body with a fresh, empty error, which many of the Client methods rely on. On failure it
// saves the evidence under failureRoot/test function/step name and reports it. The caller must
// leave the test when this returns false, because qFail() records the failure but does not return
// from the test function.
bool Run::step(
    const QString &failureRoot, const QString &name, const std::function<bool(QString *)> &body)
{
    QString error;
    if (body(&error))
        return true;
    QString slug = name;
    // Each run of other characters becomes one hyphen: "client1 signs in, again" gives
    // "client1-signs-in-again".
    slug.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QString folder
        = QDir(failureRoot)
              .filePath(QLatin1String(QTest::currentTestFunction()) + QLatin1Char('/') + slug);
    // Emptied first, so that files from an earlier run are not taken for this one's.
    QDir(folder).removeRecursively();
    const QStringList saved = saveEvidence(folder);
    const QString message = QStringLiteral("step \"%1\" failed: %2\nsaved: %3")
                                .arg(name, error, saved.join(QStringLiteral(", ")));
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    return false;
}

bool Run::startSignedIn(const QString &failureRoot, const QString &deploymentExe,
    const QString &programExe, int clients)
{
    if (!step(failureRoot, QStringLiteral("the deployment and %1 programs start").arg(clients),
            [&](QString *error) { return start(deploymentExe, programExe, clients, error); }))
        return false;
    const QStringList accounts = m_deployment.accounts();
    // Each client uses the account at its own index, which exists because the deployment's start
    // demands exactly that many. This loop only submits the sign-ins.
    for (int i = 0; i < clients; ++i) {
        Client &one = client(i);
        if (!step(failureRoot,
                one.name() + QStringLiteral(" loads the bootstrap file and signs in"),
                [&](QString *error) {
                    return one.loadBootstrap(m_deployment.bootstrapFile(), error)
                        && one.startSignIn(accounts.at(i), m_deployment.password(), error);
                }))
            return false;
    }
    // A loop of its own, so that all clients sign in side by side and the total wait is near that
    // of the slowest, not the sum.
    for (int i = 0; i < clients; ++i) {
        Client &one = client(i);
        if (!step(failureRoot, one.name() + QStringLiteral(" shows the main view"),
                [&](QString *error) { return one.waitForMainView(accounts.at(i), error); }))
            return false;
    }
    return true;
}

// Saves what it can and returns the files that were really written. Nothing here counts as an
// error, since the step's own failure is what must be reported.
QStringList Run::saveEvidence(const QString &folder)
{
    QStringList saved;
    if (!QDir().mkpath(folder))
        return saved;
    const QDir out(folder);
    for (auto &client : m_clients) {
        QString ignored;
        const QString shot = out.filePath(client->name() + QStringLiteral(".png"));
        // Only a running program can draw its window; the log of one that has ended is still
        // copied below.
        if (client->isRunning() && client->grab(shot, &ignored))
            saved << shot;
        const QString log = out.filePath(client->name() + QStringLiteral(".log"));
        // QFile::copy() does not overwrite, so an older file of that name has to go first.
        QFile::remove(log);
        if (QFile::copy(client->logFile(), log))
            saved << log;
    }
    const QString log = out.filePath(QStringLiteral("deployment.log"));
    QFile::remove(log);
    if (QFile::copy(m_deployment.logFile(), log))
        saved << log;
    return saved;
}

// Finds the row by its vgroupID and returns that row's value of role. Both a missing row and a
// failed read give undefined, but only the failed read fills *error, which must be empty on entry.
QJsonValue rowValue(Client &client, const QString &model, const QString &vgroupID,
    const QString &role, QString *error)
{
    const QStringList ids = texts(client.rows(model, QStringLiteral("vgroupID"), error));
    const QJsonArray values = client.rows(model, role, error);
    const int row = ids.indexOf(vgroupID);
    return row < 0 || !error->isEmpty() ? QJsonValue(QJsonValue::Undefined) : values.at(row);
}

// Reads again until the value is equal, which includes its JSON type: the number 1 never equals
// the text "1", although the message would print both alike. A row not there yet is simply waited
// for.
bool waitForRowValue(Client &client, const QString &model, const QString &vgroupID,
    const QString &role, const QJsonValue &value, QString *error)
{
    QJsonValue last;
    const bool reached = QTest::qWaitFor(
        [&] {
            error->clear();
            last = rowValue(client, model, vgroupID, role, error);
            return last == value;
        },
        scaledMs(kSessionMs));
    if (!reached && error->isEmpty())
        *error = client.name()
            + QStringLiteral(": %1 of %2 is %3, not %4")
                  .arg(role, vgroupID, last.toVariant().toString(), value.toVariant().toString());
    return reached;
}

} // namespace e2e
