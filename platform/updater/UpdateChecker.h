#pragma once

#include "platform/updater/UpdatePresenter.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// One update checker: fetches the feed and its signature, trusts the feed only when the signature
// verifies, compares its newest version with ours, reports the outcome and, when asked (or when a
// newer version turns up), shows it. Lives on the thread that made it, which must run an event
// loop.
class UpdateChecker : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        QUrl feedUrl;
        QByteArray publicKey; // raw Ed25519 key
        QString appName;
        QString appVersion; // as shown to the user
        QString appBuildVersion; // machine version
        bool automatic = false;
        std::chrono::milliseconds interval { std::chrono::hours(2) };
        std::chrono::milliseconds firstCheckDelay { std::chrono::minutes(1) };
        // Empty: the system's trust anchors.
        QList<QSslCertificate> caCertificates;
        int transferTimeoutMs = 30000;
    };
    struct Events
    {
        std::function<void()> notFound;
        std::function<void()> found;
        std::function<void()> cancelled;
        std::function<void()> error;
    };
    enum class Outcome { NotFound, Found, Error };

    // The presenter is not owned and must outlive the checker.
    UpdateChecker(const Config &config, UpdatePresenter *presenter, const Events &events,
        QObject *parent = nullptr);
    ~UpdateChecker() override;

    // Starts the automatic checks, when they are on.
    void start();
    // Checks now; interactive shows the outcome whatever it is. A check already under way is not
    // repeated, but becomes interactive.
    void check(bool interactive);

private:
    QNetworkReply *fetch(const QUrl &url, int cap);
    void onReplyFinished();
    void evaluate();
    void finish(Outcome outcome, const QString &why, const UpdateOffer *offer = nullptr);
    QByteArray take(QNetworkReply *reply, int cap, QString *why);

    Config m_config;
    UpdatePresenter *m_presenter;
    Events m_events;
    QNetworkAccessManager *m_network;
    QTimer m_timer;
    QPointer<QNetworkReply> m_feedReply;
    QPointer<QNetworkReply> m_signatureReply;
    int m_pending = 0;
    bool m_interactive = false;
    QString m_lastOffered; // a newer version found by an automatic check is shown once
};
