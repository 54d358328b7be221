/*
 * Runs text commands against a test deployment. answer() takes a tag and a verb off the line and
 * puts the tag in front of the result, so that a sender can match answers to commands. run()
 * checks the arguments, calls the deployment's accounts, self provisioning or relay, and returns
 * "ok", a value or a text starting with "error".
 */
#include "support/deployment/TovraDeploymentCommands.h"

#include "platform/kalo/KaloHubWire.h"
#include "support/deployment/TovraLoopbackDeployment.h"

#include <QRegularExpression>
#include <QStringList>

#include <map>

namespace tovratest {

namespace {

// The first word of text and what follows it, trimmed.
QString firstWord(const QString &text, QString *rest)
{
    // Trimming first means a whitespace found below always ends a nonempty word. For " 7 invite
    // amy n1 " the word is "7" and the rest "invite  amy n1".
    const QString trimmed = text.trimmed();
    const int space = trimmed.indexOf(QRegularExpression(QStringLiteral("\\s")));
    if (space < 0) {
        rest->clear();
        return trimmed;
    }
    *rest = trimmed.mid(space + 1).trimmed();
    return trimmed.left(space);
}

} // namespace

// "7 network-of amy" has the tag "7" and the verb "network-of", and is answered with "answer 7 "
// and the network. A blank line gives an empty string; a tag alone gives the unknown command
// error.
QString TovraDeploymentCommands::answer(const QString &line)
{
    QString rest;
    const QString tag = firstWord(line, &rest);
    if (tag.isEmpty())
        return QString();
    QString arguments;
    const QString verb = firstWord(rest, &arguments);
    // Both values go into one arg() call, so a "%2" within the tag is not replaced in turn.
    return QStringLiteral("answer %1 %2").arg(tag, run(verb, arguments));
}

QString TovraDeploymentCommands::run(const QString &verb, const QString &arguments)
{
    TovraAccountTestServer &accounts = m_deployment.accountSecurity();
    if (verb == QLatin1String("network")) {
        QString afterId;
        NetworkRecord network;
        // Only the name may contain blanks: "n1 amy Acme Ltd" gives the id "n1", the admin "amy"
        // and the name "Acme Ltd".
        network.id = firstWord(arguments, &afterId);
        QString name;
        const QString admin = firstWord(afterId, &name);
        // "0" is the consumer network every account starts in; it is no company's.
        if (network.id.isEmpty() || network.id == QLatin1String("0") || admin.isEmpty()
            || name.isEmpty())
            return QStringLiteral("error usage: network <id> <admin> <name>");
        network.name = name;
        network.admins = QStringList { admin };
        accounts.addNetwork(network);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("invite")) {
        QString networkId;
        const QString user = firstWord(arguments, &networkId);
        // The id is all that follows the user, so a blank in it means there were too many words.
        if (user.isEmpty() || networkId.isEmpty() || networkId.contains(QLatin1Char(' ')))
            return QStringLiteral("error usage: invite <user> <network id>");
        if (!accounts.hasNetwork(networkId))
            return QStringLiteral("error no network ") + networkId;
        accounts.invite(user, networkId);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("network-of")) {
        if (arguments.isEmpty() || arguments.contains(QLatin1Char(' ')))
            return QStringLiteral("error usage: network-of <user>");
        // The value is returned bare, without an "ok" before it.
        return accounts.networkOf(arguments);
    }
    if (verb == QLatin1String("confirm-email")) {
        if (!arguments.contains(QLatin1Char('@')) || arguments.contains(QLatin1Char(' ')))
            return QStringLiteral("error usage: confirm-email <address>");
        m_deployment.selfProvisioning().confirmEmail(arguments);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("relay-frames")) {
        if (!arguments.isEmpty())
            return QStringLiteral("error usage: relay-frames");
        // Before start() there is no relay to ask.
        return m_deployment.relayAddress().isEmpty() ? QStringLiteral("error no relay")
                                                     : relayFrames();
    }
    if (verb == QLatin1String("relay-stop") || verb == QLatin1String("relay-start")) {
        if (!arguments.isEmpty())
            return QStringLiteral("error usage: ") + verb;
        if (m_deployment.relayAddress().isEmpty())
            return QStringLiteral("error no relay");
        const bool stopping = verb == QLatin1String("relay-stop");
        // The condition itself performs the stop or restart; when that returns false, the error
        // text is chosen by direction.
        if (stopping ? m_deployment.relay().stop() : m_deployment.relay().restart())
            return QStringLiteral("ok");
        return stopping ? QStringLiteral("error the relay is not running")
                        : QStringLiteral("error the relay cannot listen again");
    }
    if (verb == QLatin1String("relay-freeze") || verb == QLatin1String("relay-thaw")) {
        if (!arguments.isEmpty())
            return QStringLiteral("error usage: ") + verb;
        if (m_deployment.relayAddress().isEmpty())
            return QStringLiteral("error no relay");
        const bool freezing = verb == QLatin1String("relay-freeze");
        // As with stop and start, the call is made within the condition, and its result decides
        // the answer.
        if (freezing ? m_deployment.relay().freeze() : m_deployment.relay().thaw())
            return QStringLiteral("ok");
        return freezing ? QStringLiteral("error the relay is not running or frozen already")
                        : QStringLiteral("error the relay is not frozen");
    }
    if (verb == QLatin1String("relay-refuse")) {
        // Joins are answered with a refusal while on; those already in a call stay in it.
        if (arguments != QLatin1String("on") && arguments != QLatin1String("off"))
            return QStringLiteral("error usage: relay-refuse on|off");
        if (m_deployment.relayAddress().isEmpty())
            return QStringLiteral("error no relay");
        // The check above leaves only "on" and "off", so anything but "on" here means off.
        m_deployment.relay().setRejectAll(arguments == QLatin1String("on"));
        return QStringLiteral("ok");
    }
    // An empty verb ends here too.
    return QStringLiteral("error unknown command ") + verb;
}

// Counts the media frames that arrived at the relay per sending user and adds the relay's own
// forwarded counter. Three frames from amy and five from bob, with eight forwarded, give "amy=3
// bob=5 forwarded=8", users in the map's sorted order.
QString TovraDeploymentCommands::relayFrames()
{
    std::map<std::string, int> frames;
    for (const RelayCore::Arrival &arrival : m_deployment.relay().arrivals()) {
        // Arrivals without a user id, on other channels or with another message id do not count; a
        // user who sent no frames is absent rather than listed with 0.
        if (!arrival.userId.empty() && arrival.channel == kalo::hubwire::kMediaChannel
            && arrival.id == kalo::hubwire::kFrameId)
            ++frames[arrival.userId];
    }
    QStringList parts;
    for (const auto &entry : frames)
        parts << QStringLiteral("%1=%2").arg(QString::fromStdString(entry.first)).arg(entry.second);
    // Added even when no user has sent frames, so the answer is never empty.
    parts << QStringLiteral("forwarded=%1").arg(m_deployment.relay().counters().forwardedFrames);
    return parts.join(QLatin1Char(' '));
}

} // namespace tovratest
