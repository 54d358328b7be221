// The two-person driver's stages of files and of A's second device.
// filesArrive: in the one-to-one A picks a photo (stored sideways, turned upright by its EXIF
// orientation) and a PDF in the composer's chooser and uploads both; B uncovers them, opens the
// photo in the lightbox (upright: taller than wide, red above blue) and saves the PDF through the
// save dialog: the copy's SHA-256 is the sent file's.
// secondDevice: a third program on a profile of its own is A's second device, signed in to A's
// account; B writes in the one-to-one and the message reaches both of A's devices. The third
// program ends with the stage.

#include "E2eFiles.h"
#include "TwoPeople.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

const QString kPhoto = QStringLiteral("harbour.jpg");
const QString kPdf = QStringLiteral("minutes.pdf");

} // namespace

void tst_TwoPeople::filesArrive()
{
    if (!goOn())
        QSKIP("a stage before failed");
    if (!step(QStringLiteral("A and B have their one-to-one"),
            [&](QString *error) { return ensureBothInOneToOne(error); }))
        return;
    // A's files lie in A's home, where the chooser finds them.
    const QDir aHome(e2e::Client::homeFolder(m_run.folder(), a().name()));
    const QString photo = aHome.filePath(kPhoto);
    const QString pdf = aHome.filePath(kPdf);
    QVERIFY(e2e::writeFile(photo, e2e::sidewaysPhoto()));
    QVERIFY(e2e::writeFile(pdf, e2e::smallPdf()));

    if (!step(QStringLiteral("both are in the one-to-one"), [&](QString *error) {
            return a().openConvo(m_convo, error) && b().openConvo(m_convo, error);
        }))
        return;
    if (!step(QStringLiteral("A picks the photo and the PDF in the composer's chooser"),
            [&](QString *error) {
                return a().click(QStringLiteral("messages/paperclip"), error)
                    && a().answerFileDialog({ photo, pdf }, error)
                    && a().waitForRows(
                        e2e::kPrepared, QStringLiteral("fileName"),
                        [](const QJsonArray &names) {
                            return e2e::texts(names) == QStringList { kPhoto, kPdf };
                        },
                        waitMs(e2e::kStepMs), error);
            }))
        return;
    if (!step(QStringLiteral("the upload dialog shows each with its preview; A uploads both"),
            [&](QString *error) {
                return e2e::uploadShownFile(a(), kPhoto, 0, waitMs(e2e::kStepMs), error)
                    && e2e::uploadShownFile(a(), kPdf, 1, waitMs(e2e::kStepMs), error)
                    && a().waitFor(e2e::kUploadDialog, QStringLiteral("visible"),
                        QStringLiteral("false"), waitMs(e2e::kStepMs), error)
                    && a().waitForRows(
                        e2e::kPrepared, QStringLiteral("convo"),
                        [&](const QJsonArray &convos) {
                            return e2e::texts(convos) == QStringList { m_convo, m_convo };
                        },
                        waitMs(e2e::kStepMs), error);
            }))
        return;

    QString photoId;
    QString pdfId;
    if (!step(QStringLiteral("B's list holds both; B uncovers them"), [&](QString *error) {
            photoId = e2e::receivedFile(b(), kPhoto, waitMs(e2e::kSessionMs), error)
                          .value(QStringLiteral("msgId"))
                          .toString();
            pdfId = e2e::receivedFile(b(), kPdf, waitMs(e2e::kSessionMs), error)
                        .value(QStringLiteral("msgId"))
                        .toString();
            return error->isEmpty() && e2e::uncover(b(), photoId, waitMs(e2e::kStepMs), error)
                && e2e::uncover(b(), pdfId, waitMs(e2e::kStepMs), error);
        }))
        return;
    if (!step(QStringLiteral("B opens the photo in the lightbox: upright"), [&](QString *error) {
            return e2e::openInLightbox(b(), photoId, waitMs(e2e::kSessionMs), error)
                && e2e::lightboxShowsUpright(b(),
                    QDir(m_run.folder()).filePath(QStringLiteral("two-people-lightbox.png")), error)
                && b().click(e2e::kLightbox + QStringLiteral("/closeBtn"), error)
                && b().waitFor(e2e::kLightbox, QStringLiteral("visible"), QStringLiteral("false"),
                    waitMs(e2e::kStepMs), error);
        }))
        return;
    const QString saved = QDir(e2e::Client::homeFolder(m_run.folder(), b().name()))
                              .filePath(QStringLiteral("minutes from A.pdf"));
    step(QStringLiteral("B saves the PDF: the same SHA-256 as A's"), [&](QString *error) {
        return e2e::saveFromCard(b(), pdfId, saved, waitMs(e2e::kStepMs), error)
            && e2e::waitForSha256(saved, e2e::sha256Of(pdf), waitMs(e2e::kSessionMs), error);
    });
}

void tst_TwoPeople::secondDevice()
{
    if (!goOn())
        QSKIP("a stage before failed");
    if (!step(QStringLiteral("A and B have their one-to-one"),
            [&](QString *error) { return ensureBothInOneToOne(error); }))
        return;
    // The later stages run with A's first program and B's only, whatever happens here.
    struct EndsWithTheStage
    {
        e2e::Run &run;
        ~EndsWithTheStage()
        {
            if (run.clientCount() > 2)
                run.removeLastClient();
        }
    } third { m_run };
    if (!step(QStringLiteral("A's second device starts on a profile of its own"),
            [&](QString *error) {
                return m_run.addClient(QStringLiteral(TOVRA_E2E_PROGRAM), error);
            }))
        return;
    e2e::Client &a2 = m_run.client(2);
    if (!step(QStringLiteral("A signs in to the account on it"), [&](QString *error) {
            return a2.loadBootstrap(m_run.deployment().bootstrapFile(), error)
                && a2.signIn(m_userA, m_passwordA, error);
        }))
        return;

    const QString text = QStringLiteral("Does this reach both of your computers?");
    if (!step(QStringLiteral("B writes in the one-to-one"), [&](QString *error) {
            return b().openConvo(m_convo, error) && b().sendText(text, error);
        }))
        return;
    if (!step(QStringLiteral("it reaches A's first device"), [&](QString *error) {
            return a().openConvo(m_convo, error) && !rowOf(a(), text, false, error).isEmpty();
        }))
        return;
    step(QStringLiteral("and A's second device"), [&](QString *error) {
        return a2.openConvo(m_convo, error) && !rowOf(a2, text, false, error).isEmpty();
    });
}
