/*
 * Downloads the feed and its signature side by side and, once both replies have ended, verifies,
 * parses and compares versions. check() sets m_pending to 2; each ended reply lowers it, and the
 * last one leads to evaluate(). Failures and good outcomes alike go through finish(), which raises
 * the event first and then decides on a dialog. A receiver may delete the checker inside that
 * event, so callers of finish() touch no member afterwards.
 */
#include "platform/updater/UpdateChecker.h"

#include "platform/updater/UpdateFeed.h"
#include "platform/updater/UpdaterLog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

Q_LOGGING_CATEGORY(lcUpdater, "tovra.updater")

namespace {

// Called on a copy: a receiver may end the checker (and its events) from inside.
void notify(const std::function<void()> &event)
{
    if (const std::function<void()> copy = event)
        copy();
}

} // namespace

UpdateChecker::UpdateChecker(
    const Config &config, UpdatePresenter *presenter, const Events &events, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_presenter(presenter)
    , m_events(events)
    , m_network(new QNetworkAccessManager(this))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The first delay differs from the interval, so each timeout arms the next one. This comes
        // before check(), which can fail at once and let a receiver delete the checker.
        m_timer.start(m_config.interval);
        check(false);
    });
}

UpdateChecker::~UpdateChecker()
{
    m_timer.stop();
    // Disconnecting first keeps the signals that abort() emits from reaching a checker that is
    // being destroyed.
    for (QNetworkReply *reply : { m_feedReply.data(), m_signatureReply.data() }) {
        if (reply) {
            reply->disconnect(this);
            reply->abort();
        }
    }
}

void UpdateChecker::start()
{
    // With a 10 s interval the first check comes after 10 s, not after the default minute. An
    // interval of 0 would fire without pause, so it starts nothing.
    if (m_config.automatic && m_config.interval.count() > 0)
        m_timer.start(qMin(m_config.firstCheckDelay, m_config.interval));
}

void UpdateChecker::check(bool interactive)
{
    // Stays set until finish() clears it, so an automatic check cannot take the dialog away from
    // an interactive one under way.
    m_interactive = m_interactive || interactive;
    if (m_pending > 0)
        return;
    const QUrl &feed = m_config.feedUrl;
    if (!feed.isValid() || feed.scheme() != QLatin1String("https") || feed.host().isEmpty()) {
        finish(Outcome::Error, QStringLiteral("the feed address is not an https address"));
        return;
    }
    if (m_config.publicKey.size() != UpdateFeed::kPublicKeyBytes) {
        finish(Outcome::Error, QStringLiteral("no public key to check the feed with"));
        return;
    }
    // Parsed here only to fail before any request; evaluate() parses the same text again and can
    // therefore ignore the result.
    QVector<quint32> ours;
    if (!UpdateFeed::parseVersion(m_config.appBuildVersion, &ours)) {
        finish(Outcome::Error, QStringLiteral("the application's build version is not a version"));
        return;
    }
    QUrl signature = feed;
    // Added to the path rather than the whole address, so a query stays last: /feed.xml?a=1
    // becomes /feed.xml.sig?a=1.
    signature.setPath(feed.path() + QStringLiteral(".sig"));
    m_pending = 2;
    m_feedReply = fetch(feed, UpdateFeed::kMaxFeedBytes);
    m_signatureReply = fetch(signature, UpdateFeed::kMaxSignatureBytes);
}

QNetworkReply *UpdateChecker::fetch(const QUrl &url, int cap)
{
    QNetworkRequest request(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!m_config.caCertificates.isEmpty())
        tls.setCaCertificates(m_config.caCertificates);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    // A stalled server ends as an error; otherwise m_pending would stay above 0 and block later
    // checks.
    request.setTransferTimeout(m_config.transferTimeoutMs);
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_network->get(request);
    // Stops reading at the cap rather than holding whatever a server sends.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, cap](qint64 got, qint64 total) {
        // total is -1 while the size is unknown, and then only got counts.
        if (got > cap || total > cap) {
            // Set before abort() so that take() can name the size as the reason instead of a
            // cancelled operation.
            reply->setProperty("oversize", true);
            reply->abort();
        }
    });
    // Queued: the outcome's receivers may end the checker, and with it this reply, which must not
    // happen inside the reply's own signal.
    connect(reply, &QNetworkReply::finished, this, &UpdateChecker::onReplyFinished,
        Qt::QueuedConnection);
    return reply;
}

void UpdateChecker::onReplyFinished()
{
    if (--m_pending == 0)
        evaluate();
}

// Success shows as an empty *why, not in the returned bytes.
QByteArray UpdateChecker::take(QNetworkReply *reply, int cap, QString *why)
{
    if (!reply) {
        *why = QStringLiteral("request lost");
        return QByteArray();
    }
    reply->deleteLater();
    if (reply->property("oversize").toBool()) {
        *why = QStringLiteral("%1 is larger than %2 bytes").arg(reply->url().path()).arg(cap);
        return QByteArray();
    }
    if (reply->error() != QNetworkReply::NoError) {
        *why = reply->errorString();
        return QByteArray();
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        *why = QStringLiteral("HTTP status %1 for %2").arg(status).arg(reply->url().path());
        return QByteArray();
    }
    // Measured again on the bytes actually read, so the cap does not rest on progress signals
    // alone.
    const QByteArray body = reply->readAll();
    if (body.size() > cap) {
        *why = QStringLiteral("%1 is larger than %2 bytes").arg(reply->url().path()).arg(cap);
        return QByteArray();
    }
    why->clear();
    return body;
}

void UpdateChecker::evaluate()
{
    QString why;
    // Both replies are taken before either reason is looked at, so that both get released.
    const QByteArray feed = take(m_feedReply, UpdateFeed::kMaxFeedBytes, &why);
    QString signatureWhy;
    const QByteArray signature
        = take(m_signatureReply, UpdateFeed::kMaxSignatureBytes, &signatureWhy);
    m_feedReply.clear();
    m_signatureReply.clear();
    if (!why.isEmpty() || !signatureWhy.isEmpty()) {
        finish(Outcome::Error, why.isEmpty() ? signatureWhy : why);
        return;
    }
    if (!UpdateFeed::verifySignature(feed, signature, m_config.publicKey)) {
        finish(Outcome::Error, QStringLiteral("the feed's signature does not verify"));
        return;
    }
    QVector<UpdateFeed::Item> items;
    if (!UpdateFeed::parse(feed, &items, &why)) {
        finish(Outcome::Error, QStringLiteral("the feed is not usable: ") + why);
        return;
    }
    QVector<quint32> ours;
    UpdateFeed::parseVersion(m_config.appBuildVersion, &ours);
    const UpdateFeed::Item *best = UpdateFeed::newest(items);
    // 4.40.0 001 against our 4.39.5 001 differs at the second number, 40 over 39, and is offered.
    // An equal or older version gives NotFound, and so does a feed without items.
    if (!best || UpdateFeed::compareVersions(best->version, ours) <= 0) {
        finish(Outcome::NotFound, QString());
        return;
    }
    const UpdateOffer offer { m_config.appName, best->displayVersion, best->downloadPage };
    finish(Outcome::Found, QString(), &offer);
}

void UpdateChecker::finish(Outcome outcome, const QString &why, const UpdateOffer *offer)
{
    // Read and cleared before the event, so that a receiver calling check(true) starts a new check
    // whose flag survives.
    const bool interactive = m_interactive;
    m_interactive = false;
    QPointer<UpdateChecker> self(this);
    switch (outcome) {
    case Outcome::NotFound:
        qCInfo(lcUpdater) << "no newer version than" << m_config.appBuildVersion;
        notify(m_events.notFound);
        if (self && interactive && m_presenter)
            m_presenter->showNoUpdate(m_config.appName, m_config.appVersion);
        break;
    case Outcome::Error:
        qCWarning(lcUpdater).noquote() << "update check failed:" << why;
        notify(m_events.error);
        if (self && interactive && m_presenter)
            m_presenter->showError(m_config.appName);
        break;
    case Outcome::Found: {
        qCInfo(lcUpdater).noquote() << "newer version found:" << offer->version;
        const UpdateOffer shown = *offer;
        notify(m_events.found);
        // An automatic check that finds the version shown last raises the event but opens no
        // dialog; an interactive one shows it again.
        if (!self || !m_presenter || (!interactive && shown.version == m_lastOffered))
            break;
        m_lastOffered = shown.version;
        // The answer may come after the checker is gone, so the lambda holds a QPointer.
        m_presenter->showUpdateFound(shown, [self](bool accepted) {
            if (self && !accepted)
                notify(self->m_events.cancelled);
        });
        break;
    }
    }
}
