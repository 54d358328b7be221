// videoWords: A and B verify each other by their identity videos. The network offers verification
// without asking it first: B asks in words, and A starts it from his profile, opened from his
// picture. She records her video (countdown, her nine words) and sends it. B, in the one-to-one,
// is asked for his own first and records it, then watches hers with the words she read and
// approves; she watches his and approves. Both then see the other verified: the one-to-one's
// state, its member list and the profile's key.

#include "TwoPeople.h"
#include "VideoWords.h"

#include <QTest>

using namespace e2e::videowords;

namespace {

const QString kProfile = QStringLiteral("contactSettings");
const QString kTrue = QStringLiteral("true");

// The sender's profile, opened by a click on his picture beside his message (its row id).
bool openProfileFrom(e2e::Client &client, const QString &msgId, QString *error)
{
    return !msgId.isEmpty()
        && client.click(QStringLiteral("messages/*[@msgId=%1]/#badge").arg(msgId), error)
        && client.waitFor(kProfile + QStringLiteral("/keyVerification"), QStringLiteral("visible"),
            kTrue, e2e::scaledMs(e2e::kStepMs), error);
}

// The approval of the video just watched, and its page closed.
bool approve(e2e::Client &client, QString *error)
{
    return client.click(kIncoming + QStringLiteral("/acceptVideoButton"), error)
        && client.waitFor(kIncoming + QStringLiteral("/confirmAcceptPage"),
            QStringLiteral("visible"), kTrue, e2e::scaledMs(e2e::kStepMs), error)
        && client.click(kIncoming + QStringLiteral("/continueBtn"), error)
        && notShown(client, kIncoming, error);
}

// Verified in the one-to-one and on the contact's profile (opened from his message msgId), where
// the key reads so.
bool seesVerified(e2e::Client &client, const QString &convo, const QString &contact,
    const QString &msgId, QString *error)
{
    return waitVerified(client, convo, contact, error) && openProfileFrom(client, msgId, error)
        && client.waitFor(kProfile + QStringLiteral("/keyVerifyTip"), QStringLiteral("text"),
            QStringLiteral("Contact verified"), e2e::scaledMs(e2e::kStepMs), error)
        && (client.call(
                kProfile + QStringLiteral("/profilePopup"), QStringLiteral("close"), {}, error),
            error->isEmpty())
        && notShown(client, kSend, error) && notShown(client, kOwn, error);
}

} // namespace

void tst_TwoPeople::videoWords()
{
    if (!goOn())
        QSKIP("a stage before failed");
    if (!step(QStringLiteral("A and B have their one-to-one"),
            [&](QString *error) { return ensureBothInOneToOne(error); }))
        return;
    QStringList wordsA;
    QStringList wordsB;
    const QString ask = QStringLiteral("Shall we verify each other by our videos?");
    const QString done = QStringLiteral("Your words matched, you are verified here.");
    if (!step(QStringLiteral("B asks in the one-to-one; A opens his profile from his picture"),
            [&](QString *error) {
                return b().openConvo(m_convo, error) && b().sendText(ask, error)
                    && a().openConvo(m_convo, error)
                    && openProfileFrom(a(), rowOf(a(), ask, false, error), error);
            }))
        return;
    if (!step(
            QStringLiteral("A asks to verify him there: her own video first"), [&](QString *error) {
                return a().click(kProfile + QStringLiteral("/keyVerification"), error)
                    && ownDrawerOpen(a(), error);
            }))
        return;
    if (!step(QStringLiteral("A records her words, continues and sends her video"),
            [&](QString *error) {
                return recordOwnVideo(a(), m_picture, &wordsA, error) && sendRequest(a(), error);
            }))
        return;
    if (!step(QStringLiteral("B, in the one-to-one, is asked for his own video and records it"),
            [&](QString *error) {
                return b().openConvo(m_convo, error) && ownDrawerOpen(b(), error)
                    && recordOwnVideo(b(), m_picture, &wordsB, error);
            }))
        return;
    if (!step(QStringLiteral("B watches A's video with the words she read, and approves"),
            [&](QString *error) {
                // His own drawer goes first: while it slides away it takes the clicks.
                return notShown(b(), kOwn, error) && playIncoming(b(), wordsA, error)
                    && approve(b(), error);
            }))
        return;
    if (!step(QStringLiteral("A watches B's video with his words, and approves"),
            [&](QString *error) {
                return playIncoming(a(), wordsB, error) && approve(a(), error);
            }))
        return;
    step(QStringLiteral("each sees the other verified"), [&](QString *error) {
        return a().sendText(done, error)
            && seesVerified(a(), m_convo, m_userB, rowOf(a(), ask, false, error), error)
            && seesVerified(b(), m_convo, m_userA, rowOf(b(), done, false, error), error);
    });
}
