// Verification-video helper without a signed-in session: the own video compressed by Debian's
// ffmpeg to a 160 x 160 H.264 clip and handed to the upload request, the failures on that road
// (no recording, ffmpeg failing or writing nothing, upload refused, nobody signed in), a contact's
// video answered while the own one is compressed, and the answers that need no conversation.

#include "core/api/TovraVerifyContexts.h"
#include "ui/front/Recorder.h"
#include "ui/front/SecurityVideoHelper.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFfmpegTimeoutMs = 60000;

QString probeStream(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
            QStringLiteral("v:0"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=codec_name,width,height"), QStringLiteral("-of"),
            QStringLiteral("csv=p=0"), path });
    probe.waitForFinished(30000);
    return QString::fromLatin1(probe.readAllStandardOutput().trimmed());
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_SecurityVideoHelper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void replaceWithoutRecordingFailsWithoutBlocking();
    void replaceCompressesAndUploads_data();
    void replaceCompressesAndUploads();
    void compressionFailures_data();
    void compressionFailures();
    void videoInUseUntilTheUploadAnswers_data();
    void videoInUseUntilTheUploadAnswers();
    void ownVideoKeptWhenAContactIsAnswered_data();
    void ownVideoKeptWhenAContactIsAnswered();
    void answersOutsideAPopup();
    void registrationWordsAnnounceOnlyANewPhrase();

private:
    void makeRecording();
    void fakeFfmpeg(const QByteArray &body);

    std::unique_ptr<QTemporaryDir> m_dir;
    QDir m_verify;
    QByteArray m_path;
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<SecurityVideoHelper> m_helper;
    QList<TovraRequestContext *> m_posted;
    QStringList m_calls;
};

void tst_SecurityVideoHelper::initTestCase()
{
    m_path = qgetenv("PATH");
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        QSKIP("ffmpeg or ffprobe is not installed");
}

void tst_SecurityVideoHelper::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("verify")));
    m_verify = QDir(m_dir->filePath(QStringLiteral("verify")));
    m_recorder = std::make_unique<Recorder>(m_verify, nullptr);
    m_posted.clear();
    m_calls.clear();
    SecurityVideoHelper::Hooks hooks;
    hooks.showApprovalPopup = [this] { m_calls << QStringLiteral("show"); };
    hooks.hideApprovalPopup = [this] { m_calls << QStringLiteral("hide"); };
    hooks.sendNotNowVerification = [this](const QString &name) {
        m_calls << QStringLiteral("notNow ") + name;
        return true;
    };
    hooks.postRequest = [this](TovraRequestContext *context) {
        m_posted << context;
        return true;
    };
    m_helper = std::make_unique<SecurityVideoHelper>(m_recorder.get(), hooks);
}

void tst_SecurityVideoHelper::cleanup()
{
    m_helper.reset();
    m_recorder.reset();
    qputenv("PATH", m_path);
}

void tst_SecurityVideoHelper::makeRecording()
{
    QProcess make;
    make.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=s=64x48:d=1:r=10"), m_recorder->uncompressedVideoPath() });
    QVERIFY(make.waitForFinished(kFfmpegTimeoutMs));
    QCOMPARE(make.exitCode(), 0);
}

void tst_SecurityVideoHelper::fakeFfmpeg(const QByteArray &body)
{
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QFile script(bin + QStringLiteral("/ffmpeg"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + body + "\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(bin) + ':' + m_path);
}

void tst_SecurityVideoHelper::replaceWithoutRecordingFailsWithoutBlocking()
{
    QSignalSpy failed(m_helper.get(), &SecurityVideoHelper::replaceSelfVideoError);
    m_helper->replaceSelfVideo(QString());
    QCOMPARE(failed.count(), 0); // still looking for the recording
    QVERIFY(failed.wait(SecurityVideoHelper::kFileWaitMs + 2000));
    QCOMPARE(failed.count(), 1);
    QVERIFY(m_posted.isEmpty());
}

void tst_SecurityVideoHelper::replaceCompressesAndUploads_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("upload refused") << false;
    QTest::newRow("upload accepted, nobody signed in to fetch it back") << true;
}

void tst_SecurityVideoHelper::replaceCompressesAndUploads()
{
    QFETCH(bool, accepted);
    makeRecording();
    QSignalSpy failed(m_helper.get(), &SecurityVideoHelper::replaceSelfVideoError);
    QSignalSpy complete(m_helper.get(), &SecurityVideoHelper::replaceSelfVideoComplete);
    m_helper->replaceSelfVideo(QStringLiteral("ignored"));
    QTRY_COMPARE_WITH_TIMEOUT(m_posted.size(), 1, kFfmpegTimeoutMs);

    auto *upload = dynamic_cast<TovraVerificationDataSetContext *>(m_posted.first());
    QVERIFY(upload);
    const QString clip = m_dir->filePath(QStringLiteral("uploaded.mp4"));
    QFile file(clip);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(upload->video);
    file.close();
    QCOMPARE(probeStream(clip), QStringLiteral("h264,160,160"));
    QCOMPARE(m_verify.entryList(QDir::Files), QStringList()); // recording and clip are gone

    upload->status = accepted ? 1 : 0;
    upload->apiStatus = 0;
    emit upload->signalRequestCompleted(upload);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(complete.count(), 0);
    QCOMPARE(m_posted.size(), 1); // no fetch without a signed-in user
}

void tst_SecurityVideoHelper::compressionFailures_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("exit 1") << QByteArray("exit 1");
    QTest::newRow("exit 0, no output") << QByteArray("exit 0");
    QTest::newRow("exit 0, empty output")
        << QByteArray("for last; do :; done\n: > \"$last\"\nexit 0");
    QTest::newRow("killed") << QByteArray("kill -9 $$");
}

void tst_SecurityVideoHelper::compressionFailures()
{
    QFETCH(QByteArray, script);
    makeRecording();
    fakeFfmpeg(script);
    QSignalSpy failed(m_helper.get(), &SecurityVideoHelper::replaceSelfVideoError);
    m_helper->replaceSelfVideo(QString());
    QVERIFY(failed.wait(kFfmpegTimeoutMs));
    QCOMPARE(failed.count(), 1);
    QVERIFY(m_posted.isEmpty());
    QCOMPARE(m_verify.entryList(QDir::Files), QStringList());
}

void tst_SecurityVideoHelper::videoInUseUntilTheUploadAnswers_data()
{
    QTest::addColumn<QByteArray>("script"); // empty: Debian's ffmpeg
    QTest::addColumn<bool>("answered"); // the upload is posted and answered
    QTest::newRow("upload answered") << QByteArray() << true;
    QTest::newRow("compression failed") << QByteArray("exit 1") << false;
}

// From the replace until its answer the recording is the recorder's video in use: a new
// recording would delete the file being compressed, or start over a video not yet sent.
void tst_SecurityVideoHelper::videoInUseUntilTheUploadAnswers()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, answered);
    makeRecording();
    if (!script.isEmpty())
        fakeFfmpeg(script);
    QSignalSpy failed(m_helper.get(), &SecurityVideoHelper::replaceSelfVideoError);
    QCOMPARE(m_recorder->property("videoInUse"), QVariant(false));
    m_helper->replaceSelfVideo(QString());
    QCOMPARE(m_recorder->property("videoInUse"), QVariant(true));
    if (answered) {
        QTRY_COMPARE_WITH_TIMEOUT(m_posted.size(), 1, kFfmpegTimeoutMs);
        QCOMPARE(m_recorder->property("videoInUse"), QVariant(true));
        auto *upload = m_posted.first();
        upload->status = 0;
        emit static_cast<TovraVerificationDataSetContext *>(upload)->signalRequestCompleted(
            static_cast<TovraVerificationDataSetContext *>(upload));
    }
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kFfmpegTimeoutMs);
    QCOMPARE(m_recorder->property("videoInUse"), QVariant(false));
}

void tst_SecurityVideoHelper::ownVideoKeptWhenAContactIsAnswered_data()
{
    QTest::addColumn<QByteArray>("answer"); // the popup's invokable
    QTest::newRow("accepted") << QByteArray("acceptUsersVideo");
    QTest::newRow("declined") << QByteArray("declineUsersVideo");
}

// Answering a contact's video while the own one is compressed leaves the own recording alone: it
// is uploaded whole. (Which files of the contact go is the popup road's test, on a session.)
void tst_SecurityVideoHelper::ownVideoKeptWhenAContactIsAnswered()
{
    QFETCH(QByteArray, answer);
    makeRecording();
    const QByteArray recording = readAll(m_recorder->uncompressedVideoPath());
    QVERIFY(!recording.isEmpty());

    // The compressor says it started, then waits at the gate (a FIFO) until the test opens it, and
    // passes the recording through unchanged.
    const QString started = m_dir->filePath(QStringLiteral("started"));
    const QString gate = m_dir->filePath(QStringLiteral("gate"));
    QCOMPARE(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
    fakeFfmpeg(": > '" + QFile::encodeName(started) + "'\nread go < '" + QFile::encodeName(gate)
        + "'\nfor last; do :; done\ncp \"$2\" \"$last\"");
    QSignalSpy failed(m_helper.get(), &SecurityVideoHelper::replaceSelfVideoError);
    m_helper->replaceSelfVideo(QString());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), kFfmpegTimeoutMs);

    QVERIFY(QMetaObject::invokeMethod(
        m_helper.get(), answer.constData(), Q_ARG(QString, QStringLiteral("alice"))));
    QVERIFY(QFile::exists(m_recorder->uncompressedVideoPath()));

    // The gate opens for writing once the compressor waits at it; closing it lets the compressor
    // go on. Opened exactly once: a second writer left open would hold the compressor for ever.
    int writer = -1;
    QVERIFY(QTest::qWaitFor(
        [&writer, &gate] {
            writer = ::open(QFile::encodeName(gate).constData(), O_WRONLY | O_NONBLOCK);
            return writer >= 0;
        },
        kFfmpegTimeoutMs));
    ::close(writer);
    QTRY_VERIFY_WITH_TIMEOUT(!m_posted.isEmpty() || !failed.isEmpty(), kFfmpegTimeoutMs);
    QCOMPARE(failed.count(), 0);
    auto *upload = dynamic_cast<TovraVerificationDataSetContext *>(m_posted.first());
    QVERIFY(upload);
    QCOMPARE(upload->video, recording);
    // Answered, so that the upload ends as in the program and its context is freed.
    upload->status = 0;
    emit upload->signalRequestCompleted(upload);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kFfmpegTimeoutMs);
}

void tst_SecurityVideoHelper::answersOutsideAPopup()
{
    QFile stale(m_verify.filePath(QStringLiteral("contact.wmv")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();

    m_helper->initiateSecurityVideoPopup(nullptr);
    QVERIFY(m_calls.isEmpty());

    // A name that is not pending and whose video was never copied: nothing of theirs to remove,
    // and the files of others stay.
    m_helper->acceptUsersVideo(QStringLiteral("nobody"));
    QCOMPARE(m_verify.entryList(QDir::Files), QStringList { QStringLiteral("contact.wmv") });

    m_helper->notNowUsersVideo(QStringLiteral("alice"));
    QCOMPARE(m_calls, QStringList { QStringLiteral("notNow alice") });

    m_helper->setReceivedFirstName(QStringLiteral("Alice"));
    m_helper->setReceivedUserID(QStringLiteral("alice"));
    m_helper->setVGroupID2(QStringLiteral("vg"));
    QSignalSpy self(m_helper.get(), &SecurityVideoHelper::selfVideoUrlChanged);
    m_helper->closePopupWindow();
    QCOMPARE(m_calls.last(), QStringLiteral("hide"));
    QVERIFY(m_helper->receivedFirstName().isEmpty());
    QVERIFY(m_helper->receivedUserID().isEmpty());
    QVERIFY(m_helper->vGroupID2().isEmpty());
    QCOMPARE(m_helper->selfVideoUrl(), SecurityVideoHelper::kDefaultSelfVideoUrl);
    QCOMPARE(self.count(), 1);
    m_helper->closePopupWindow(); // setters announce only changes
    QCOMPARE(self.count(), 1);

    QVERIFY(!m_helper->hasSelfVideo()); // nobody signed in
}

void tst_SecurityVideoHelper::registrationWordsAnnounceOnlyANewPhrase()
{
    QSignalSpy changed(m_helper.get(), &SecurityVideoHelper::randomWordsChanged);
    m_helper->setRandomWords({ QStringLiteral("Amber"), QStringLiteral("harbor") });
    QCOMPARE(m_helper->randomWords().toStringList(),
        (QStringList { QStringLiteral("amber"), QStringLiteral("harbor") }));
    QCOMPARE(changed.count(), 1);
    // The same phrase again (a second recording page on the same key): nothing to announce.
    m_helper->setRandomWords({ QStringLiteral("amber"), QStringLiteral("Harbor") });
    QCOMPARE(changed.count(), 1);
    m_helper->setRandomWords({ QStringLiteral("amber"), QStringLiteral("meadow") });
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_helper->randomWords().toStringList().last(), QStringLiteral("meadow"));
}

QTEST_MAIN(tst_SecurityVideoHelper)
#include "tst_SecurityVideoHelper.moc"
