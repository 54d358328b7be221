#pragma once
// What a test asks of a running deployment, one line at a time on its standard input: company
// networks made and users invited while programs run, where an account stands, and the link of a
// registration mail followed. Each line
// "<tag> <verb> <arguments>" gets one answer line "answer <tag> <result>", so that the asker can
// wait for the answer to its own line.
//
//   network <id> <admin> <name...>   a company network of that name, run by that administrator
//   invite <user> <network id>        the user is invited to the network
//   network-of <user>                 the id of the network the account is in ("0" for none)
//   confirm-email <address>           the user followed the link in the registration mail
//   relay-frames                      the media frames the conference relay took from each call
//                                     participant, "<user id>=<count>" sorted by id, then
//                                     "forwarded=<count>", the frames it passed on
//   relay-stop                        the conference relay goes down: every call's connections drop
//   relay-start                       the conference relay is back on the same port
//   relay-freeze                      the conference relay hangs: its connections stay open, but
//                                     it reads, forwards and answers nothing
//   relay-thaw                        the hung conference relay runs on
//   relay-refuse on|off               the conference relay turns every new join away (or takes
//                                     them again); those in a call stay in it
//
// Results: "ok", the value asked for, or "error <why>".

#include <QString>

namespace tovratest {

class TovraLoopbackDeployment;

class TovraDeploymentCommands
{
public:
    explicit TovraDeploymentCommands(TovraLoopbackDeployment &deployment)
        : m_deployment(deployment)
    { }

    // The answer line to one command line (without its line end); empty for a blank line.
    QString answer(const QString &line);

private:
    QString run(const QString &verb, const QString &arguments);
    QString relayFrames();

    TovraLoopbackDeployment &m_deployment;
};

} // namespace tovratest
