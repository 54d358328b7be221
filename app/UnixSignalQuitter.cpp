/*
 * Turns SIGINT and SIGTERM into an orderly end of the Qt event loop. The handler writes the
 * signal's number into one end of a non-blocking socket pair; a notifier on the other end calls
 * onReadable, which emits signalReceived and then asks the application to quit. The pair is static
 * because a signal handler receives no object, so one instance at a time can be active.
 */
#include "app/UnixSignalQuitter.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int s_pair[2] = { -1, -1 };

extern "C" void onUnixSignal(int signalNumber)
{
    // write may change errno while the interrupted code is about to read it, so the old value is
    // put back.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Async-signal-safe; a full pipe only loses a repeat of a signal already pending.
    [[maybe_unused]] const ssize_t n = ::write(s_pair[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

UnixSignalQuitter::UnixSignalQuitter(QObject *parent)
    : QObject(parent)
{
    if (s_pair[0] >= 0)
        return; // one per process
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pair) != 0) {
        // No handler has been installed yet, so both signals keep their earlier behaviour and
        // isActive() stays false.
        s_pair[0] = s_pair[1] = -1;
        return;
    }
    ::fcntl(s_pair[0], F_SETFL, ::fcntl(s_pair[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(s_pair[1], F_SETFL, ::fcntl(s_pair[1], F_GETFL) | O_NONBLOCK);

    m_notifier = new QSocketNotifier(s_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalQuitter::onReadable);

    // The handlers go in last, when the pair they write to is open and watched.
    struct sigaction action = {};
    action.sa_handler = onUnixSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

UnixSignalQuitter::~UnixSignalQuitter()
{
    // An instance that never became active must not close the pair of the one that did.
    if (!m_notifier)
        return;
    // The default actions return before the descriptors are closed; otherwise a late signal could
    // write to a closed or reused descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(s_pair[0]);
    ::close(s_pair[1]);
    s_pair[0] = s_pair[1] = -1;
}

void UnixSignalQuitter::onReadable()
{
    unsigned char byte = 0;
    int last = 0;
    // Empties the socket so that signals waiting together cause one quit: SIGINT then SIGTERM, 2
    // and 15, leave last at 15.
    while (::read(s_pair[1], &byte, 1) == 1)
        last = byte;
    if (last == 0)
        return;
    emit signalReceived(last);
    QCoreApplication::quit();
}
