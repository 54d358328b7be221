// Runs the test relay by hand: relay_main <event id>... Prints the port and the certificate to
// trust, then serves until interrupted. Not installed.

#include "support/TestCertificate.h"
#include "support/relay/TestRelay.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList events = app.arguments().mid(1);
    if (events.isEmpty()) {
        QTextStream(stderr) << "usage: relay_main <event id>...\n";
        return 2;
    }
    const TestCertificate certificate = makeTestCertificate();
    TestRelay relay(certificate);
    if (!relay.start()) {
        QTextStream(stderr) << "relay: cannot listen on 127.0.0.1\n";
        return 1;
    }
    for (const QString &event : events)
        relay.admitEvent(event);
    QTextStream out(stdout);
    out << "relay listening on 127.0.0.1:" << relay.port() << "\n"
        << "certificate to trust:\n"
        << certificate.certificate.toPem() << Qt::flush;
    return app.exec();
}
