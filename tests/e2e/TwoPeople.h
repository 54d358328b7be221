// The whole program between two people: the loopback deployment and two real program processes,
// each with its own home and XDG folders, driven through their real windows from a new account to
// a call and a sign-out. One slot per stage, run in the order declared; a stage whose stage before
// failed is skipped. A failed step saves both windows' grabs and all logs under
// failures/<stage>/<step> in the build folder and names the step.
#pragma once

#include "E2eDriver.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class tst_TwoPeople : public QObject
{
    Q_OBJECT
private slots:
    // The deployment and both programs; A registers a new account, B signs in to his.
    void initTestCase();
    void cleanup(); // notes a failed stage
    void cleanupTestCase(); // prints the run's time
    // Contact picker, one-to-one, link and mention, sent and read, star, recall; both reopen.
    void oneToOne();
    void reopened();
    // A room with an expiry: the message expires at both.
    void roomExpires();
    // An image and a PDF: B opens the image, saves the PDF; same SHA-256.
    void filesArrive();
    // A and B verify each other by the words of their identity videos; both see it verified.
    void videoWords();
    // A calls, B answers; each sees the other's pattern and hears the other's tone; summaries.
    void callAndSummary();
    // A links a second device by QR code; B's message reaches both of A's devices.
    void secondDevice();
    // A signs out: the sign-in screen is back and nothing of A's session stays.
    void signOutLeavesNothing();

private:
    bool step(const QString &name, const std::function<bool(QString *)> &body);
    // False (and the running stage skipped) when a stage before this one failed.
    bool goOn();
    e2e::Client &a() { return m_run.client(0); }
    e2e::Client &b() { return m_run.client(1); }
    int waitMs(int ms) const { return e2e::scaledMs(ms); }
    // The one-to-one of A and B, made through A's contact picker when she has none yet; m_convo
    // holds its id, the same at both. B's program knows it once a message of it reaches him
    // (Client::openConvo waits for that).
    bool ensureOneToOne(QString *error);
    // The same, and B's program knows it too: when it does not yet, A greets him in it first. For
    // the stages that can run alone and need B in the conversation.
    bool ensureBothInOneToOne(QString *error);

    // Ends both programs and starts them again on the same folders; each signs in again.
    bool reopenBoth(QString *error);
    // A's message settings: automatic unlocking switched on through the drawer, as a user does.
    bool autoUnlockOn(QString *error);
    // The row id of the newest message of the open conversation reading text: the own one once
    // sent when sent is set, else one received. Rows take the server's id once sent, so it is
    // read afresh.
    QString rowOf(e2e::Client &client, const QString &text, bool sent, QString *error);
    // Brings the program's window to the front: messages count as read only in the window the
    // user looks at.
    bool activate(e2e::Client &client, QString *error);
    // callAndSummary (TwoPeopleCall.cpp): each program's synthetic call devices (its camera's
    // colour, its microphone's tone) and the network's calling rights, handed over at the start.
    static QColor cameraColour(int client);
    static int microphoneTone(int client);
    static QProcessEnvironment callDevices(int client);
    static QJsonObject callingAllowed();

    e2e::Run m_run;
    QElapsedTimer m_clock;
    bool m_failed = false;
    QString m_userA; // user names and passwords, both accounts made in initTestCase
    QString m_userB;
    QString m_passwordA;
    QString m_passwordB;
    QString m_convo;
    QStringList m_written; // what A and B wrote or typed: none of it may stay on A's disk
    QString m_history; // A's text in the one-to-one, which a reopening keeps
    bool m_autoUnlock = false; // A switched automatic unlocking on
    QTemporaryDir m_pictureDir; // videoWords: what the cameras show while recording
    QString m_picture;
};
