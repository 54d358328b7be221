// Files between two people in the real windows: both programs sign in on the loopback deployment
// and share a room. She picks a shell script through the composer's chooser, then drops a photo
// whose EXIF data turns it upright and a PDF on her window; the upload dialog shows each with its
// preview and she uploads them; her transfer rows say so and go away. He sees the photo (its busy
// mark gone once decoded) and the PDF's card, opens the photo in the lightbox the right way up,
// saves it from there and the PDF from its card (the same bytes as hers), opens the PDF (handed to
// the desktop from the preview folder) and is refused opening the script. He deletes the PDF's card
// while a message of hers arrives under the open box, and only the card goes; with his automatic
// unlocking off, Select All and Ctrl+C copy his own line but not hers under its cover. A failed
// step saves both windows and all logs under failures/<test function>/<step> in the build folder.
// With TOVRA_SHOT_DIR set, the upload dialog, the lightbox and both windows at the end are saved
// there.

#include "E2eDriver.h"
#include "E2eFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>

#include <functional>

namespace {

using e2e::kActivator;
using e2e::kInput;
using e2e::kLightbox;
using e2e::kMessages;
using e2e::kPrepared;
using e2e::kSessionMs;
using e2e::kStepMs;
using e2e::kUploadDialog;
using e2e::messageRow;
using e2e::texts;

// Path of the list of transfer rows, used in both windows: hers for the uploads, his for the fetch
// that opening the PDF starts. Its "_label" texts are recorded under their "_fileId", so the texts
// of one transfer can be told from those of another.
const QString kTransfers = QStringLiteral("messageView/progress/itemsList");

// These names are also expected values: the dialog, the card, the transfer labels and the prepared
// rows are compared with them exactly. The PDF's ending is checked apart from its name, as "pdf"
// on the card and as ".pdf" on the preview copy, so a renamed file needs those places changed too.
const QString kPhoto = QStringLiteral("photo.jpg");
const QString kPdf = QStringLiteral("report.pdf");
const QString kScript = QStringLiteral("run.sh");

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last, and this order is part of the test. The room, the uploaded files and his
// three rows are kept in members for later slots, and even the lightbox stays open from one slot
// to the next. A slot that needs such state starts with a QVERIFY2 on it, so after an earlier
// failure it stops at once with a plain reason instead of waiting for rows that cannot come.
class tst_TwoClientFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void bothOpenTheRoom();
    void chooserFileReachesTheUploadDialog();
    void droppedFilesShownAndUploaded();
    void transferRowsCompleteAndGo();
    void receivedImageAndCard();
    void lightboxShowsThePhotoUpright();
    void savedFilesAreTheSentBytes();
    void openedPdfReachesTheDesktop();
    void receivedScriptIsNotOpened();
    void deleteActsOnTheCardAskedAbout();
    void copyLeavesOutACoveredMessage();

private:
    // Runs body as one named step and gives back whether it passed. The body reports a failure by
    // returning false with the reason in the string it is given. Callers return from the slot on
    // false when later steps build on this one; the result is dropped where nothing after it
    // depends on it.
    bool step(const QString &name, const std::function<bool(QString *)> &body);
    // She is client 0 and he is client 1, while their home folders are named from one: "client1"
    // is hers and "client2" is his. The path check in openedPdfReachesTheDesktop relies on that
    // second name.
    e2e::Client &a() { return m_run.client(0); }
    e2e::Client &b() { return m_run.client(1); }
    // Every time limit in these slots goes through this scaling, so a new wait should use it as
    // well rather than a bare number of milliseconds.
    int waitMs(int ms) const { return e2e::scaledMs(ms); }
    // Full path of one of her files. It depends on m_aHome, so it gives a useful path only after
    // initTestCase has set that member. The same path serves for picking, for dropping and as the
    // reference when his copies are compared.
    QString source(const QString &name) const { return QDir(m_aHome).filePath(name); }
    // The row is the file's place in the prepared list, counted from 0 for each batch: the script
    // is row 0 of its own batch, then the photo is row 0 and the PDF row 1 of the dropped pair.
    bool uploadShownFile(const QString &name, int row, QString *error)
    {
        return e2e::uploadShownFile(a(), name, row, waitMs(kStepMs), error);
    }
    QJsonObject receivedFile(const QString &name, QString *error)
    {
        return e2e::receivedFile(b(), name, waitMs(kSessionMs), error);
    }
    // A menu entry of his row triggered; the entry may open a modal dialog.
    bool triggerLater(const QString &entry, QString *error);
    // Runs the event loop until the file at path holds the bytes of the sent file of that name.
    bool waitForCopy(const QString &path, const QString &name, QString *error);
    // Takes a picture for looking at, not a check: a failure is printed as a warning and leaves
    // the test result alone.
    void shot(e2e::Client &client, const QString &name);

    e2e::Run m_run;
    QString m_aHome;
    QString m_bHome;
    // Set by bothOpenTheRoom and empty until the room exists; later slots take an empty value to
    // mean that there is nothing to test in.
    QString m_room;
    QJsonObject m_photo; // his rows of the three files
    QJsonObject m_pdf;
    QJsonObject m_script;
};

bool tst_TwoClientFiles::step(const QString &name, const std::function<bool(QString *)> &body)
{
    return m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
}

void tst_TwoClientFiles::shot(e2e::Client &client, const QString &name)
{
    // The error is kept local so that a failed picture cannot leave text in the error string of a
    // step that is still running, as when the drop decoration is pictured in the middle of its
    // step.
    QString error;
    if (!client.shot(name, &error))
        qWarning("%s", qPrintable(error));
}

// Works out both home folders, writes her three files and only then starts the two programs signed
// in. The settings are changed last, since they are set through the running programs.
void tst_TwoClientFiles::initTestCase()
{
    m_aHome = e2e::Client::homeFolder(m_run.folder(), QStringLiteral("client1"));
    m_bHome = e2e::Client::homeFolder(m_run.folder(), QStringLiteral("client2"));
    // Only her folder is made here, because the files are written into it before her program has
    // started. A missing folder would make the writes below fail.
    QVERIFY(QDir().mkpath(m_aHome));
    // Stored 160 x 100, red left of blue; shown 100 x 160, red above blue. Shown as stored
    // it would be wide; turned the wrong way, blue above red.
    QVERIFY(e2e::writeFile(source(kPhoto), e2e::sidewaysPhoto()));
    QVERIFY(e2e::writeFile(source(kPdf), e2e::smallPdf()));
    QVERIFY(e2e::writeFile(source(kScript), "#!/bin/sh\necho hello\n"));

    if (!m_run.startSignedIn(QStringLiteral(TOVRA_E2E_FAILURE_DIR),
            QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 2))
        return;
    // No covers on received messages: the bubbles take presses at once.
    step(QStringLiteral("automatic unlocking on for both"), [&](QString *error) {
        // For each client the setting is changed and then read back until it reports "true". An
        // undefined result from the call means the call itself failed; the wait after it covers a
        // change that has been asked for but does not show yet.
        for (e2e::Client *client : { &a(), &b() }) {
            if (client
                    ->call(QStringLiteral("@tovraSettings"),
                        QStringLiteral("setAutoUnlockMessages"), { QStringLiteral("true") }, error)
                    .isUndefined()
                || !client->waitFor(QStringLiteral("@tovraSettings"),
                    QStringLiteral("isAutoUnlockMessages"), QStringLiteral("true"), waitMs(kStepMs),
                    error))
                return false;
        }
        return true;
    });
    // Shots of the dark set (TOVRA_SHOT_THEME=dark): switched as the settings' switch does.
    if (qEnvironmentVariable("TOVRA_SHOT_THEME") == QLatin1String("dark")) {
        step(QStringLiteral("the dark set for the shots"), [&](QString *error) {
            // Both windows must report the dark set before any slot runs, so that no picture is
            // taken halfway through the switch. Any other value of the variable, or none, leaves
            // the set as it is.
            for (e2e::Client *client : { &a(), &b() }) {
                if (client
                        ->call(QStringLiteral("@branding"), QStringLiteral("loadDefaultDarkTheme"),
                            {}, error)
                        .isUndefined()
                    || !client->waitFor(QStringLiteral("@branding"),
                        QStringLiteral("testDarkThemeOn"), QStringLiteral("true"), waitMs(kStepMs),
                        error))
                    return false;
            }
            return true;
        });
    }
}

void tst_TwoClientFiles::cleanupTestCase()
{
    // The loop goes by the number of clients there are, not by a fixed two, and skips one that is
    // not running, so this also works after a start that failed partway. The pictures are named
    // files-a and files-b and have to be taken before stop, while there are still windows to
    // picture.
    for (int i = 0; i < m_run.clientCount(); ++i) {
        if (m_run.client(i).isRunning())
            shot(m_run.client(i), QStringLiteral("files-%1").arg(QLatin1Char(char('a' + i))));
    }
    m_run.stop();
}

void tst_TwoClientFiles::bothOpenTheRoom()
{
    // The second account of the deployment is the one he is signed in with, matching client 1. She
    // searches for him by this name, and the id found is what createRoom takes.
    const QString him = m_run.deployment().accounts().at(1);
    QString bId;
    if (!step(QStringLiteral("she finds him"), [&](QString *error) {
            bId = a().findUser(him, error);
            return !bId.isEmpty();
        }))
        return;
    if (!step(QStringLiteral("she makes the room with him"), [&](QString *error) {
            m_room = a().createRoom(
                { bId }, QStringLiteral("Files"), QStringLiteral("File checks"), error);
            return !m_room.isEmpty();
        }))
        return;
    if (!step(QStringLiteral("he opens the room"),
            [&](QString *error) { return b().openConvo(m_room, error); }))
        return;
    // Every label the transfer rows show from now on, however briefly.
    step(QStringLiteral("her transfer rows are watched"), [&](QString *error) {
        // Recording has to start before the first upload. A row can appear and go between two
        // looks at the list, and transferRowsCompleteAndGo later needs the "Uploading" label of
        // the script, which is sent in the very next slot.
        return a().record(kTransfers, QStringLiteral("_label"), QStringLiteral("_fileId"), error);
    });
}

// Follows one file from the paperclip to the room: the chooser's answer must turn into exactly one
// prepared row and a visible dialog, and after Upload the dialog must close and the row must carry
// the id of the open room.
void tst_TwoClientFiles::chooserFileReachesTheUploadDialog()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the step before");
    if (!step(QStringLiteral("the chooser's file reaches the upload dialog"), [&](QString *error) {
            // The click comes first since it is what brings up the chooser that answerFileDialog
            // then fills in. The chain stops at its first failure, so the error names the part
            // that went wrong and not a later one.
            return a().click(QStringLiteral("messages/paperclip"), error)
                && a().answerFileDialog({ source(kScript) }, error)
                && a().waitForRows(
                    kPrepared, QStringLiteral("fileName"),
                    [](const QJsonArray &names) { return texts(names) == QStringList { kScript }; },
                    waitMs(kStepMs), error)
                && a().waitFor(kUploadDialog, QStringLiteral("visible"), QStringLiteral("true"),
                    waitMs(kStepMs), error);
        }))
        return;
    step(QStringLiteral("Upload sends it to the open room"), [&](QString *error) {
        return uploadShownFile(kScript, 0, error)
            && a().waitFor(kUploadDialog, QStringLiteral("visible"), QStringLiteral("false"),
                waitMs(kStepMs), error)
            && a().waitForRows(
                kPrepared, QStringLiteral("convo"),
                [&](const QJsonArray &convos) { return texts(convos) == QStringList { m_room }; },
                waitMs(kStepMs), error);
    });
}

// Takes the pair from a drag that is held and withdrawn, through the real drop, to the upload one
// after the other. The dialog works through the dropped files in order, so the photo has to be
// checked and sent before the PDF can be expected in it.
void tst_TwoClientFiles::droppedFilesShownAndUploaded()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the step before");
    // Held over the window, the files bring up the decoration; taken away, it goes.
    if (!step(QStringLiteral("files held over the window show the drop decoration"),
            [&](QString *error) {
                const QString decoration = QStringLiteral("dragDropArea/dropDecoration");
                // Two different failures are kept apart: hoverDrag returning false means that the
                // drag could not be carried out, while accepted staying false means that it was
                // carried out and the window turned it down. The second has no error text of its
                // own, so it is written here.
                bool accepted = false;
                if (!a().hoverDrag(QStringLiteral("dragDropArea"), { source(kPhoto), source(kPdf) },
                        &accepted, error))
                    return false;
                if (!accepted) {
                    *error = QStringLiteral("the window refused the drag");
                    return false;
                }
                if (!a().waitFor(decoration, QStringLiteral("visible"), QStringLiteral("true"),
                        waitMs(kStepMs), error))
                    return false;
                // The picture is taken while the files are still held over the window, because the
                // decoration goes as soon as the drag leaves.
                shot(a(), QStringLiteral("files-drag"));
                return a().leaveDrag(error)
                    && a().waitFor(decoration, QStringLiteral("visible"), QStringLiteral("false"),
                        waitMs(kStepMs), error);
            }))
        return;
    if (!step(QStringLiteral("a drop of both files is taken"), [&](QString *error) {
            bool taken = false;
            if (!a().drop(QStringLiteral("dragDropArea"), { source(kPhoto), source(kPdf) }, &taken,
                    error))
                return false;
            if (!taken) {
                *error = QStringLiteral("the window did not take the drop");
                return false;
            }
            // The list must be exactly the photo and the PDF, in the order they were dropped. The
            // script from the slot before must no longer be in it, which is why the row numbers
            // used below start at 0 again.
            return a().waitForRows(
                kPrepared, QStringLiteral("fileName"),
                [](const QJsonArray &names) {
                    return texts(names) == QStringList { kPhoto, kPdf };
                },
                waitMs(kStepMs), error);
        }))
        return;
    if (!step(QStringLiteral("the dialog shows the photo upright"), [&](QString *error) {
            const QString preview = kUploadDialog + QStringLiteral("/previewImg");
            // The file name is awaited first, to be sure that the dialog is on the photo, and then
            // the preview's status, because the implicit sizes read next say nothing about the
            // picture before it is there.
            if (!(a().waitFor(kUploadDialog + QStringLiteral("/fileName"), QStringLiteral("text"),
                      kPhoto, waitMs(kStepMs), error)
                    && a().waitFor(preview, QStringLiteral("status"), QStringLiteral("1"),
                        waitMs(kStepMs), error)))
                return false;
            const double width
                = a().read(preview, QStringLiteral("implicitWidth"), error).toDouble();
            const double height
                = a().read(preview, QStringLiteral("implicitHeight"), error).toDouble();
            // The comparison is strict, so a square or a preview of 0 x 0 fails too. The stored
            // 160 x 100 would give height 100 against width 160 and fail; turned upright it is 160
            // against 100 and passes. A read that fails leaves its text in error, which the last
            // line of the step turns into a failure.
            if (!(height > width)) {
                *error = QStringLiteral("its preview is %1 x %2").arg(width).arg(height);
                return false;
            }
            return error->isEmpty();
        }))
        return;
    shot(a(), QStringLiteral("files-upload-dialog"));
    if (!step(QStringLiteral("Upload sends the photo"),
            [&](QString *error) { return uploadShownFile(kPhoto, 0, error); }))
        return;
    step(QStringLiteral("then the PDF with its preview; Upload closes the dialog"),
        [&](QString *error) {
            // The dialog may close only after the second file; the two "true" values then show
            // that both rows of the batch were accepted, the photo's as well as the PDF's.
            return uploadShownFile(kPdf, 1, error)
                && a().waitFor(kUploadDialog, QStringLiteral("visible"), QStringLiteral("false"),
                    waitMs(kStepMs), error)
                && a().waitForRows(
                    kPrepared, QStringLiteral("accepted"),
                    [](const QJsonArray &accepted) {
                        return texts(accepted)
                            == QStringList { QStringLiteral("true"), QStringLiteral("true") };
                    },
                    waitMs(kStepMs), error);
        });
}

// Works in two parts. It first waits until the list is empty and three completions have been
// recorded, then reads the whole record once more and checks for each file that its two labels
// came in the right order under the same id.
void tst_TwoClientFiles::transferRowsCompleteAndGo()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the step before");
    step(QStringLiteral("her rows: Uploading, then Complete!, then gone"), [&](QString *error) {
        // Each file's row comes and goes; all three gone means every one finished.
        const auto finished = [&](const QJsonArray &notes) {
            int complete = 0;
            for (const QJsonValue &note : notes)
                complete += note[QStringLiteral("value")].toString().endsWith(
                                QLatin1String(" Complete!"))
                    ? 1
                    : 0;
            return complete >= 3;
        };
        // An empty list alone would not do, since it is also empty before a row has appeared; the
        // recorded completions tell "gone" from "not yet there". The record can be asked after the
        // rows have left the list.
        if (!a().waitForRows(
                kTransfers, QStringLiteral("_fileId"),
                [&](const QJsonArray &ids) {
                    // This runs again and again while waiting, so an error from one look is
                    // dropped. The read after the wait uses the step's own error and reports a
                    // failure that lasts.
                    QString ignored;
                    return ids.isEmpty()
                        && finished(a().recorded(kTransfers, QStringLiteral("_label"), &ignored));
                },
                waitMs(kSessionMs), error))
            return false;
        const QJsonArray notes = a().recorded(kTransfers, QStringLiteral("_label"), error);
        // Built just for the failure text, as "id label" pairs in the order they were recorded, so
        // that a wrong order or a changed id can be seen in the message.
        QStringList seen;
        for (const QJsonValue &note : notes)
            seen << note[QStringLiteral("key")].toString() + QLatin1Char(' ')
                    + note[QStringLiteral("value")].toString();
        // One row per file: "Uploading <name>..." first, later "<name> Complete!", one id.
        for (const QString &name : { kScript, kPhoto, kPdf }) {
            QString id;
            int uploading = -1;
            int complete = -1;
            // The first "Uploading" label of the file fixes the id, and a completion counts only
            // after it and under that id. With the notes "7 Uploading run.sh..." and then "7
            // run.sh Complete!", uploading becomes 0, id "7" and complete 1. Had the second note
            // the id "8", complete would stay -1 and the step would fail.
            for (int i = 0; i < notes.size(); ++i) {
                const QString key = notes.at(i)[QStringLiteral("key")].toString();
                const QString label = notes.at(i)[QStringLiteral("value")].toString();
                if (uploading < 0
                    && label == QStringLiteral("Uploading ") + name + QStringLiteral("...")) {
                    uploading = i;
                    id = key;
                } else if (uploading >= 0 && key == id
                    && label == name + QStringLiteral(" Complete!")) {
                    complete = i;
                }
            }
            if (uploading < 0 || complete < 0) {
                *error = QStringLiteral("%1: the rows read %2")
                             .arg(name, seen.join(QStringLiteral(" | ")));
                return false;
            }
        }
        return error->isEmpty();
    });
}

// Fetches his rows for the three files and keeps them in members, since the slots after this one
// take message ids, file keys and cloud names from them. The photo and the PDF are then checked
// both in the row's data and in what the bubble shows.
void tst_TwoClientFiles::receivedImageAndCard()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the step before");
    if (!step(QStringLiteral("his list holds the three files"), [&](QString *error) {
            m_photo = receivedFile(kPhoto, error);
            m_pdf = receivedFile(kPdf, error);
            m_script = receivedFile(kScript, error);
            return error->isEmpty();
        }))
        return;
    const QString photo = m_photo.value(QStringLiteral("msgId")).toString();
    const QString pdf = m_pdf.value(QStringLiteral("msgId")).toString();
    if (!step(QStringLiteral("the photo is an upright picture, its busy mark gone once decoded"),
            [&](QString *error) {
                if (m_photo.value(QStringLiteral("basicType")).toString()
                    != QLatin1String("image")) {
                    *error = QStringLiteral("the photo's row is no picture");
                    return false;
                }
                // Sized as shown: the turned picture is taller than wide.
                const int width = m_photo.value(QStringLiteral("previewImgWidth")).toInt();
                const int height = m_photo.value(QStringLiteral("previewImgHeight")).toInt();
                // Stricter than the check in her dialog, which only compares the two sides: here
                // the exact size must come through, so a preview that is upright but scaled or
                // cropped in the row's data fails too.
                if (width != 100 || height != 160) {
                    *error
                        = QStringLiteral("the photo's preview is %1 x %2").arg(width).arg(height);
                    return false;
                }
                // A busy mark that is not visible could also mean that nothing has started yet.
                // Waiting for "loaded" first makes its absence mean that the work is done.
                return b().waitFor(messageRow(photo, QStringLiteral("previewImage")),
                           QStringLiteral("loaded"), QStringLiteral("true"), waitMs(kSessionMs),
                           error)
                    && b().waitFor(messageRow(photo, QStringLiteral("busy")),
                        QStringLiteral("visible"), QStringLiteral("false"), waitMs(kStepMs), error);
            }))
        return;
    step(QStringLiteral("the PDF's card: name, size and type"), [&](QString *error) {
        // The size must not be empty, because the last check compares the start of the card's text
        // with the size and a space. With an empty size any text starting with a space would pass.
        // The space also keeps a size that is merely the beginning of a longer word from matching.
        const QString size = m_pdf.value(QStringLiteral("hrFileSize")).toString();
        if (m_pdf.value(QStringLiteral("basicType")).toString() != QLatin1String("file")
            || size.isEmpty()) {
            *error
                = QStringLiteral("the PDF's row: %1")
                      .arg(QString::fromUtf8(QJsonDocument(m_pdf).toJson(QJsonDocument::Compact)));
            return false;
        }
        return b().waitFor(messageRow(pdf, QStringLiteral("fnameTxt")), QStringLiteral("text"),
                   kPdf, waitMs(kStepMs), error)
            && b().waitFor(messageRow(pdf, QStringLiteral("extension")), QStringLiteral("text"),
                QStringLiteral("pdf"), waitMs(kStepMs), error)
            && b().read(
                      messageRow(pdf, QStringLiteral("sizeAndType")), QStringLiteral("text"), error)
                   .startsWith(size + QLatin1Char(' '));
    });
}

// Leaves the lightbox open on purpose for savedFilesAreTheSentBytes, which begins by expecting it
// visible and closes it after saving. A slot put between the two would run with the lightbox over
// his window.
void tst_TwoClientFiles::lightboxShowsThePhotoUpright()
{
    QVERIFY2(!m_photo.isEmpty(), "no photo from the step before");
    const QString photo = m_photo.value(QStringLiteral("msgId")).toString();
    if (!step(QStringLiteral("a press on the photo opens it in the lightbox"), [&](QString *error) {
            return e2e::openInLightbox(b(), photo, waitMs(kSessionMs), error);
        }))
        return;
    step(QStringLiteral("upright: taller than wide, red above blue"), [&](QString *error) {
        return e2e::lightboxShowsUpright(
            b(), QDir(m_run.folder()).filePath(QStringLiteral("lightbox.png")), error);
    });
    shot(b(), QStringLiteral("files-lightbox"));
}

// Waits for the entry to be visible, then has its "triggered" signal sent through later, so that a
// dialog opened by the entry does not hold up this call.
bool tst_TwoClientFiles::triggerLater(const QString &entry, QString *error)
{
    return b().waitFor(
               entry, QStringLiteral("visible"), QStringLiteral("true"), waitMs(kStepMs), error)
        && b().later({ QStringLiteral("signal"), entry, QStringLiteral("triggered") }, error);
}

bool tst_TwoClientFiles::waitForCopy(const QString &path, const QString &name, QString *error)
{
    // Compares SHA-256 sums, taking that of her source file on each call, so her file must stay
    // unchanged through the whole test. On failure the name of the sent file is added to the
    // reason already in error.
    if (e2e::waitForSha256(path, e2e::sha256Of(source(name)), waitMs(kSessionMs), error))
        return true;
    *error += QStringLiteral(" (the sent %1)").arg(name);
    return false;
}

void tst_TwoClientFiles::savedFilesAreTheSentBytes()
{
    QVERIFY2(!m_photo.isEmpty() && !m_pdf.isEmpty(), "no files from the steps before");
    const QString savedPhoto = QDir(m_bHome).filePath(QStringLiteral("saved-photo.jpg"));
    if (!step(QStringLiteral("\"Save as\" in the lightbox writes her photo"), [&](QString *error) {
            // The click on the save entry goes through later and the chooser is answered next: a
            // plain click could be held up by the dialog it opens, and the answer would never be
            // given. The lightbox is closed only once the copy has arrived, and the step waits for
            // it to be gone, so that it does not cover the cards used next.
            return b().waitFor(kLightbox, QStringLiteral("visible"), QStringLiteral("true"),
                       waitMs(kStepMs), error)
                // Its menu opens on the download button; the entry is clicked there.
                && b().click(kLightbox + QStringLiteral("/downloadBtn"), error)
                && b().waitFor(kLightbox + QStringLiteral("/saveItem"), QStringLiteral("visible"),
                    QStringLiteral("true"), waitMs(kStepMs), error)
                && b().later(
                    { QStringLiteral("click"), kLightbox + QStringLiteral("/saveItem") }, error)
                && b().answerFileDialog({ savedPhoto }, error)
                && waitForCopy(savedPhoto, kPhoto, error)
                && b().click(kLightbox + QStringLiteral("/closeBtn"), error)
                && b().waitFor(kLightbox, QStringLiteral("visible"), QStringLiteral("false"),
                    waitMs(kStepMs), error);
        }))
        return;
    const QString pdf = m_pdf.value(QStringLiteral("msgId")).toString();
    const QString savedPdf = QDir(m_bHome).filePath(QStringLiteral("saved-report.pdf"));
    step(QStringLiteral("\"Save as\" on the card writes her PDF"), [&](QString *error) {
        // saveFromCard ending well is not taken as proof that the file is complete; waitForCopy
        // goes on until the bytes at the new path match hers.
        return e2e::saveFromCard(b(), pdf, savedPdf, waitMs(kStepMs), error)
            && waitForCopy(savedPdf, kPdf, error);
    });
}

void tst_TwoClientFiles::openedPdfReachesTheDesktop()
{
    QVERIFY2(!m_pdf.isEmpty(), "no PDF from the step before");
    const QString pdf = m_pdf.value(QStringLiteral("msgId")).toString();
    step(QStringLiteral("\"Open\" hands the PDF to the desktop from the preview folder"),
        [&](QString *error) {
            // The number of links opened so far is taken before the entry is triggered, so that a
            // link opened earlier cannot be mistaken for this one. His rows are also recorded from
            // before the trigger, as the fetch may show its label only briefly.
            const int before = b().opened(error).size();
            if (!error->isEmpty()
                || !b().record(
                    kTransfers, QStringLiteral("_label"), QStringLiteral("_fileId"), error)
                || !triggerLater(messageRow(pdf) + QStringLiteral("/*[text=Open]"), error))
                return false;
            QStringList opened;
            if (!QTest::qWaitFor(
                    [&] {
                        // The wait ends on a new link or on an error, so that a failed call does
                        // not use up the whole time. For that reason a true result is not enough,
                        // and error is looked at again after it.
                        opened = b().opened(error);
                        return opened.size() > before || !error->isEmpty();
                    },
                    waitMs(kSessionMs))
                || !error->isEmpty()) {
                if (error->isEmpty())
                    *error = QStringLiteral("nothing was opened");
                return false;
            }
            const QUrl url(opened.last());
            const QFileInfo file(url.toLocalFile());
            // The expected name is made from the cloud name and not from the name in the message:
            // a cloud name of "abc" gives "Preview_abc.pdf".
            const QString expected = QStringLiteral("Preview_")
                + m_pdf.value(QStringLiteral("cloudFileName")).toString() + QStringLiteral(".pdf");
            // The link must be a local file, have that name and lie below his own folder. The
            // slash at the end of "client2/" matters, as without it a folder whose name merely
            // starts with "client2" would match.
            if (!url.isLocalFile() || file.fileName() != expected
                || !file.absoluteFilePath().startsWith(
                    QDir(m_run.folder()).filePath(QStringLiteral("client2/")))) {
                *error = QStringLiteral("opened %1, not %2 in his folders")
                             .arg(opened.last(), expected);
                return false;
            }
            if (!waitForCopy(file.absoluteFilePath(), kPdf, error))
                return false;
            // His row names the file as the message does, not the preview copy.
            QStringList labels;
            const bool named = QTest::qWaitFor(
                [&] {
                    // The list is emptied on each pass because recorded is read from the start
                    // every time; otherwise the same labels would pile up.
                    labels.clear();
                    for (const QJsonValue &note :
                        b().recorded(kTransfers, QStringLiteral("_label"), error))
                        labels << note[QStringLiteral("value")].toString();
                    return labels.contains(kPdf + QStringLiteral(" Complete!"))
                        || !error->isEmpty();
                },
                waitMs(kStepMs));
            // Any recorded label with "Preview_" in it fails the step, even one that was replaced
            // by the right name later, since the record keeps the labels that have passed.
            if (!named || !error->isEmpty()
                || !labels.filter(QStringLiteral("Preview_")).isEmpty()) {
                if (error->isEmpty())
                    *error = QStringLiteral("his rows read ") + labels.join(QStringLiteral(" | "));
                return false;
            }
            return true;
        });
}

void tst_TwoClientFiles::receivedScriptIsNotOpened()
{
    QVERIFY2(!m_script.isEmpty(), "no script from the step before");
    const QString script = m_script.value(QStringLiteral("msgId")).toString();
    // The network blocks the type: the card offers saving only.
    if (!step(QStringLiteral("the script's card offers no Open"), [&](QString *error) {
            // The save entry is awaited first, so the missing Open entry is looked for on a card
            // that is already offering its entries.
            return b().waitFor(messageRow(script, QStringLiteral("saveItem")),
                       QStringLiteral("visible"), QStringLiteral("true"), waitMs(kStepMs), error)
                && b().waitFor(messageRow(script, QStringLiteral("openItem")),
                    QStringLiteral("visible"), QStringLiteral("false"), waitMs(kStepMs), error);
        }))
        return;
    // Whatever asks to open it (any bubble's "Open" sends this) gets the box instead.
    step(QStringLiteral("opening the script is refused with a box"), [&](QString *error) {
        // The PDF from the slot before may already count among the opened links, so the check is
        // on the difference and not on zero: 1 before and 1 after passes.
        const int before = b().opened(error).size();
        // Sends the signal directly with the script's cloud name, key and file name, since its
        // card has no entry to trigger. This tests the refusal behind the menu, not just the
        // hidden entry.
        if (!(error->isEmpty()
                && b().emitSignal(QStringLiteral("openFile"),
                    { m_script.value(QStringLiteral("cloudFileName")).toString(),
                        m_script.value(QStringLiteral("filekey")).toString(), kScript },
                    error)
                && b().waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                    QStringLiteral("true"), waitMs(kStepMs), error)))
            return false;
        const QString text
            = b().read(QStringLiteral("messageBox"), QStringLiteral("messageText"), error);
        if (!text.contains(QLatin1String("could run as a program"))) {
            *error = QStringLiteral("the box says \"%1\"").arg(text);
            return false;
        }
        if (!(b().click(QStringLiteral("messageBox/button1"), error) // "Cancel"
                && b().waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                    QStringLiteral("false"), waitMs(kStepMs), error)))
            return false;
        // Counted after the box has been cancelled and has gone, so a link opened by showing the
        // box or by answering it would be noticed as well.
        const int after = b().opened(error).size();
        if (after != before) {
            *error = QStringLiteral("%1 links were opened").arg(after - before);
            return false;
        }
        return error->isEmpty();
    });
}

// Checks that the answer to the box acts on the message it was asked about and not on whatever the
// list shows by then. The PDF's bubble has to leave his list while the box is open, and the answer
// is given only after that.
void tst_TwoClientFiles::deleteActsOnTheCardAskedAbout()
{
    QVERIFY2(!m_pdf.isEmpty() && !m_photo.isEmpty(), "no files from the steps before");
    const QString pdf = m_pdf.value(QStringLiteral("msgId")).toString();
    const QString photo = m_photo.value(QStringLiteral("msgId")).toString();
    const QString script = m_script.value(QStringLiteral("msgId")).toString();
    QString news; // her latest message
    if (!step(QStringLiteral("he asks to delete the PDF's card"), [&](QString *error) {
            const QString entry = messageRow(pdf, QStringLiteral("deleteItem"));
            return b().waitFor(entry, QStringLiteral("visible"), QStringLiteral("true"),
                       waitMs(kStepMs), error)
                && b().emitOn(entry, QStringLiteral("triggered"), {}, error)
                && b().waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                    QStringLiteral("true"), waitMs(kStepMs), error);
        }))
        return;
    // New rows come in under the box and push the card out of his list's view and cache: the
    // bubble he asked from is gone when he answers.
    if (!step(QStringLiteral("her messages push the card out of his list while the box is open"),
            [&](QString *error) {
                const QString view = QStringLiteral("messages/msgListView");
                // Tells whether her latest message has reached his list. It holds news by
                // reference, so each call looks for the text of the current round.
                const auto arrived = [&](QString *error) {
                    return !b().waitForRow(
                                   kMessages, { QStringLiteral("plainMessageText") },
                                   [&](const QJsonObject &row) {
                                       return row.value(QStringLiteral("plainMessageText"))
                                                  .toString()
                                           == news;
                                   },
                                   waitMs(kSessionMs), error)
                                .isEmpty();
                };
                // How many messages it takes depends on the height of his list and on how many
                // bubbles it keeps, so the loop stops as soon as the card's bubble is gone, with
                // 80 as the upper limit. Each message is awaited before the next is sent, which
                // keeps the rows coming in one at a time.
                for (int i = 1; i <= 80; ++i) {
                    news = QStringLiteral("Arrived while he decided %1").arg(i);
                    if (!a().sendText(news, error) || !arrived(error))
                        return false;
                    // His list shows the newest rows, as it does while he reads along.
                    b().call(view, QStringLiteral("positionViewAtBeginning"), {}, error);
                    if (!error->isEmpty())
                        return false;
                    // Here a failed read is the wanted outcome: it means that the bubble no longer
                    // exists. Its text goes into a string of its own, because in error it would
                    // count as a failure of the step. The box must still be visible at that point,
                    // or the question would have gone with the bubble.
                    QString gone;
                    b().read(messageRow(pdf), QStringLiteral("visible"), &gone);
                    if (!gone.isEmpty())
                        return b().waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                            QStringLiteral("true"), waitMs(kStepMs), error);
                }
                *error = QStringLiteral("the card's bubble stayed in his list");
                return false;
            }))
        return;
    step(QStringLiteral("\"Yes\" deletes the PDF's card, nothing else"), [&](QString *error) {
        if (!(b().click(QStringLiteral("messageBox/button0"), error) // "Yes"
                && b().waitForRows(
                    kMessages, QStringLiteral("msgId"),
                    [&](const QJsonArray &ids) { return !texts(ids).contains(pdf); },
                    waitMs(kSessionMs), error)))
            return false;
        // After the PDF's id has left the list, the photo, the script and her latest message must
        // still be there. That catches a deletion that took a neighbouring card along or hit the
        // row now shown in the card's place.
        const QStringList ids = texts(b().rows(kMessages, QStringLiteral("msgId"), error));
        const QStringList plain
            = texts(b().rows(kMessages, QStringLiteral("plainMessageText"), error));
        if (!ids.contains(photo) || !ids.contains(script) || !plain.contains(news)) {
            *error = QStringLiteral("his list lost more than the PDF: %1")
                         .arg(ids.join(QStringLiteral(", ")));
            return false;
        }
        return error->isEmpty();
    });
}

// Needs one line of each kind in his list at the same time: his own in the open and hers under a
// cover. The setting is therefore switched off before she writes, and the copy is made only when
// her cover can be seen.
void tst_TwoClientFiles::copyLeavesOutACoveredMessage()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the step before");
    const QString own = QStringLiteral("His own words");
    const QString covered = QStringLiteral("Her words under the cover");
    QString ownId;
    if (!step(QStringLiteral("he writes a line; his automatic unlocking goes off"),
            [&](QString *error) {
                if (!b().sendText(own, error))
                    return false;
                ownId = b().waitForRow(
                               kMessages,
                               { QStringLiteral("plainMessageText"), QStringLiteral("msgId") },
                               [&](const QJsonObject &row) {
                                   return row.value(QStringLiteral("plainMessageText")).toString()
                                       == own;
                               },
                               waitMs(kStepMs), error)
                            .value(QStringLiteral("msgId"))
                            .toString();
                // The setting is read back as "false" before the step ends. If her line were sent
                // sooner, it could arrive while unlocking was still on and have no cover to test.
                return !ownId.isEmpty()
                    && !b().call(QStringLiteral("@tovraSettings"),
                               QStringLiteral("setAutoUnlockMessages"), { QStringLiteral("false") },
                               error)
                            .isUndefined()
                    && b().waitFor(QStringLiteral("@tovraSettings"),
                        QStringLiteral("isAutoUnlockMessages"), QStringLiteral("false"),
                        waitMs(kStepMs), error);
            }))
        return;
    QString coveredId;
    if (!step(QStringLiteral("her line reaches him under its cover"), [&](QString *error) {
            if (!a().sendText(covered, error))
                return false;
            // Her row is found by its plain text, so his list already holds the words although the
            // bubble hides them. Their absence from the copy is therefore a real result and not a
            // matter of text that has not arrived.
            coveredId
                = b().waitForRow(
                         kMessages, { QStringLiteral("plainMessageText"), QStringLiteral("msgId") },
                         [&](const QJsonObject &row) {
                             return row.value(QStringLiteral("plainMessageText")).toString()
                                 == covered;
                         },
                         waitMs(kSessionMs), error)
                      .value(QStringLiteral("msgId"))
                      .toString();
            return !coveredId.isEmpty()
                && b().waitFor(messageRow(coveredId, QStringLiteral("#bubbleLock")),
                    QStringLiteral("visible"), QStringLiteral("true"), waitMs(kStepMs), error);
        }))
        return;
    step(QStringLiteral("Select All and Ctrl+C copy his line, not hers"), [&](QString *error) {
        // A press on his own text gives the list the keys.
        if (!(b().click(messageRow(ownId, QStringLiteral("#idNormalMsgtxt")), error)
                && b().key(QStringLiteral("Ctrl+A"), error)
                && b().key(QStringLiteral("Ctrl+C"), error)))
            return false;
        QString copied;
        const bool done = QTest::qWaitFor(
            [&] {
                // The clipboard is read until his own line is in it. That shows that the copy has
                // taken place, and only then does the absence of her line mean anything: an empty
                // clipboard would lack it too.
                copied = b().call(QStringLiteral("@clipboard"), QStringLiteral("text"), {}, error)
                             .toString();
                return copied.contains(own) || !error->isEmpty();
            },
            waitMs(kStepMs));
        if (!done || !error->isEmpty() || copied.contains(covered)) {
            if (error->isEmpty())
                *error = QStringLiteral("copied \"%1\"").arg(copied);
            return false;
        }
        return true;
    });
}

// The test's own process needs no windows, as the ones under test belong to the programs it
// drives, so the main without a GUI application is enough. The moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_TwoClientFiles)
#include "tst_TwoClientFiles.moc"
