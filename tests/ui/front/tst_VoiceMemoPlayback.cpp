// Voice-memo playback: the chunk walk over a memo from a peer, the format its header describes,
// and loading, fetching and playing encrypted memos on ALSA's null device.

#include "NullAudioDevice.h"
#include "transfer/TovraAttachmentCrypto.h"
#include "ui/front/VoiceMemoPlayback.h"
#include "ui/front/WaveFile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Checks how a received WAV memo is taken apart and how the player moves through its states. The
// first tests feed hand-built byte strings to WaveFile: chunkWalk() checks where the data chunk is
// found and how the file is split there, and playbackFormat() checks the format read from the part
// before it. The others drive a VoiceMemoPlayback through load() and play() on files that
// storeMemo() encrypts into a temporary folder. That folder, and the m_requests log of downloads
// the player asked for, are renewed before each test, so setUp() must run on a player before it
// loads.
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

// Puts a little-endian body length between the id and the body. An odd body gets no pad byte, so
// chunk("odd ", "xyz") is 11 bytes long and the offsets expected in the tables rely on that.
QByteArray chunk(const QByteArray &id, const QByteArray &body)
{
    return id + le32(quint32(body.size())) + body;
}

// 8000 samples a second of 2 bytes each give 16000 bytes a second, the rate from which the tests
// work out playing times.
QAudioFormat preferred()
{
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    return format;
}

// The 16 PCM bytes of a "fmt " chunk.
QByteArray fmtBody(quint16 code, quint16 channels, quint32 rate, quint16 bits)
{
    // Bytes 8 to 13, the byte rate and the block align, stay zero. The rows still expect a format
    // to be found, so the reader must not depend on those two fields.
    QByteArray body(16, '\0');
    qToLittleEndian<quint16>(code, body.data());
    qToLittleEndian<quint16>(channels, body.data() + 2);
    qToLittleEndian<quint32>(rate, body.data() + 4);
    qToLittleEndian<quint16>(bits, body.data() + 14);
    return body;
}

const QByteArray kKey
    = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
// As long as kKey, so a load that fails with it fails because the key does not match and not
// because of its length.
const QByteArray kOtherKey = QByteArray(32, '\x5a');
const QString kGuid = QStringLiteral("4b1d7e0c-2f6a-4c1b-9e1d-0a8f3c2b5d11");

// Keeps the state as it is when each announcement arrives, so short-lived states and repeated ones
// are seen too. Polling state() from a test would miss them.
class StateLog : public QObject
{
public:
    explicit StateLog(VoiceMemoPlayback *player)
        : m_player(player)
    {
        connect(player, &VoiceMemoPlayback::stateChanged, this,
            [this] { states << m_player->state(); });
    }
    QList<VoiceMemoPlayback::State> states;

private:
    VoiceMemoPlayback *m_player;
};

} // namespace

class tst_VoiceMemoPlayback : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void chunkWalk_data();
    void chunkWalk();
    void playbackFormat_data();
    void playbackFormat();
    void storedMemoPlaysToTheEndAndAgain();
    void fetchedMemoIsLookedForUntilItLands();
    void wrongKeyDoesNotLoad();
    void malformedIdReadsAndRequestsNothing_data();
    void malformedIdReadsAndRequestsNothing();
    void emptyIdStaysLoading();
    void settersAnnounceOnlyThemselves();

private:
    // A player over the temporary attachments folder and the null device whose downloads are
    // recorded in m_requests.
    void setUp(VoiceMemoPlayback &player);
    // Returns false when the encryption gives back nothing, so callers wrap it in QVERIFY rather
    // than go on without a file.
    bool storeMemo(const QString &path, const QByteArray &samples, const QByteArray &key);

    NullAudioDevice m_alsa;
    // Stays null when ALSA does not list the null device. The tests that expect sound to run to
    // its end skip themselves in that case.
    QAudioDeviceInfo m_out;
    std::unique_ptr<QTemporaryDir> m_dir;
    QDir m_attachments;
    // Each request adds three entries: the id, the key in hex and the target path. A size of 3
    // therefore means one request.
    QStringList m_requests;
};

void tst_VoiceMemoPlayback::initTestCase()
{
    QVERIFY(m_alsa.isReady());
    m_out = NullAudioDevice::find(NullAudioDevice::kNullName, QAudio::AudioOutput);
}

// Qt Test calls this before every test function and every data row, so no memo or request carries
// over from one to the next.
void tst_VoiceMemoPlayback::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The attachments sit one level below the temporary folder, so an id such as "../outside"
    // still points to a place the test owns and can put a file in.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("attachments")));
    m_attachments = QDir(m_dir->filePath(QStringLiteral("attachments")));
    m_requests.clear();
}

void tst_VoiceMemoPlayback::setUp(VoiceMemoPlayback &player)
{
    player.setAttachmentsDir(m_attachments);
    player.setOutputDevice(m_out);
    // Reports the request as taken but writes no file. A memo appears only when the test stores
    // one, which lets a test choose the moment the download lands.
    player.setDownloadRequest(
        [this](const QString &guid, const QByteArray &key, const QString &path) {
            m_requests << guid << QString::fromLatin1(key.toHex()) << path;
            return true;
        });
    player.setState(VoiceMemoPlayback::NotLoaded); // as the bubble's binding does
}

bool tst_VoiceMemoPlayback::storeMemo(
    const QString &path, const QByteArray &samples, const QByteArray &key)
{
    // Header and samples are encrypted together as one WAV file, so the player has to decrypt it
    // before it can look for the format and the data chunk.
    const QByteArray wav = WaveFile::header(preferred(), quint32(samples.size())) + samples;
    return !encryptBytesToFileGCM(key, wav, path).isEmpty();
}

void tst_VoiceMemoPlayback::chunkWalk_data()
{
    QTest::addColumn<QByteArray>("file");
    // Offset of the chunk's id, not of its body, or -1 when the walk finds no such chunk.
    QTest::addColumn<qint64>("dataAt");

    // These 12 bytes carry a RIFF size of 0, yet rows built on them expect chunks to be found. The
    // walk must go by the real length of the file and not by this field.
    const QByteArray riff = QByteArray("RIFF") + le32(0) + "WAVE";
    const QByteArray fmt = chunk("fmt ", fmtBody(1, 1, 8000, 16));
    const QByteArray samples("\x01\x02\x03\x04", 4);

    QTest::newRow("44-byte header") << WaveFile::header(preferred(), 4) + samples << qint64(36);
    // The LIST body is 16 bytes with zeros inside, hence the explicit length. The walk goes from
    // 12 over 8 + 16 bytes to "fmt " at 36, then over 24 more to "data" at 60.
    QTest::newRow("LIST before fmt and data") << riff
            + chunk("LIST", QByteArray("INFOISFT\x04\0\0\0abcd", 16)) + fmt
            + chunk("data", samples) << qint64(12 + 8 + 16 + 24);
    // No pad byte follows the odd chunk: the walk takes the size as it stands.
    QTest::newRow("odd-sized chunk")
        << riff + chunk("odd ", "xyz") + chunk("data", samples) << qint64(12 + 8 + 3);
    // The size of the data chunk itself is not held against it: the id is found at 12, and split()
    // then takes whatever bytes follow the chunk header.
    QTest::newRow("data size larger than the file")
        << riff + QByteArray("data") + le32(0xFFFFFFFFu) + samples << qint64(12);
    // The walk ends exactly at the end of the file, at 36, and must stop there without reading
    // another id.
    QTest::newRow("no data chunk") << riff + fmt << qint64(-1);
    QTest::newRow("truncated inside a chunk header") << riff + fmt + "da" << qint64(-1);
    // The next chunk would start at 12 + 8 + 100 = 120 in a file of 32 bytes. The "data" id that
    // stands inside the claimed LIST body must not be picked up.
    QTest::newRow("chunk longer than the file")
        << riff + QByteArray("LIST") + le32(100) + chunk("data", samples) << qint64(-1);
    // 12 + 8 + 0xFFFFFFEC wraps to 0 in 32 bits, where "RIFF" would be walked again forever, and
    // to 8 for 0xFFFFFFF4 where a planted "data" would be found in the header.
    QTest::newRow("size near 2^32 (wraps to the start)")
        << riff + QByteArray("LIST") + le32(0xFFFFFFECu) + chunk("data", samples) << qint64(-1);
    QTest::newRow("size near 2^32 (wraps onto a planted id)") << QByteArray("RIFF") + le32(0)
            + QByteArray("data") + QByteArray("LIST") + le32(0xFFFFFFF4u)
            + samples << qint64(-1);
    // chunk() writes little-endian sizes here too, so the walk must read sizes as little-endian
    // whatever the magic says.
    QTest::newRow("RIFX") << QByteArray("RIFX") + le32(0) + "WAVE" + fmt + chunk("data", samples)
                          << qint64(36);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    QTest::newRow("only the RIFF header") << riff << qint64(-1);
}

void tst_VoiceMemoPlayback::chunkWalk()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, dataAt);

    QCOMPARE(WaveFile::findChunk(file, "data"), dataAt);
    // Filled beforehand so that a split() which left its outputs alone, or appended to them, would
    // fail the comparisons below.
    QByteArray header("stale");
    QByteArray samples("stale");
    QCOMPARE(WaveFile::split(file, &header, &samples), dataAt >= 0);
    if (dataAt >= 0) {
        QCOMPARE(header, file.left(int(dataAt)));
        // The 8 bytes of the data chunk's id and size belong to neither part. The 44-byte header
        // row gives a header of 36 bytes and samples from 44 on.
        QCOMPARE(samples, file.mid(int(dataAt) + 8));
    }
}

void tst_VoiceMemoPlayback::playbackFormat_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("type");

    const int le = QAudioFormat::LittleEndian;
    const int be = QAudioFormat::BigEndian;
    const int s = QAudioFormat::SignedInt;
    const int u = QAudioFormat::UnSignedInt;
    const QString pcm = QStringLiteral("audio/pcm");
    const auto head = [](const char *riff, const QByteArray &fmt) {
        return QByteArray(riff, 4) + le32(0) + "WAVE" + fmt;
    };

    // The first 36 bytes end just before "data", which is the piece split() hands out as the
    // header.
    QTest::newRow("our own memo") << WaveFile::header(preferred(), 0).left(36) << true << 8000 << 1
                                  << 16 << pcm << le << s;
    // The magic decides the byte order of the samples only. The fmt fields are still written
    // little-endian, and 44100 must be read back from them as it is.
    QTest::newRow("RIFX is big-endian") << head("RIFX", chunk("fmt ", fmtBody(1, 2, 44100, 16)))
                                        << true << 44100 << 2 << 16 << pcm << be << s;
    QTest::newRow("any other magic is big-endian")
        << head("XXXX", chunk("fmt ", fmtBody(1, 1, 8000, 16))) << true << 8000 << 1 << 16 << pcm
        << be << s;
    QTest::newRow("8-bit is unsigned") << head("RIFF", chunk("fmt ", fmtBody(1, 1, 11025, 8)))
                                       << true << 11025 << 1 << 8 << pcm << le << u;
    QTest::newRow("24-bit is signed") << head("RIFF", chunk("fmt ", fmtBody(1, 1, 48000, 24)))
                                      << true << 48000 << 1 << 24 << pcm << le << s;
    // The format still counts as found, with rate, channels and bits filled in. The empty codec is
    // the one sign that the samples are not plain PCM.
    QTest::newRow("format code 3 leaves the codec empty")
        << head("RIFF", chunk("fmt ", fmtBody(3, 1, 8000, 32))) << true << 8000 << 1 << 32
        << QString() << le << s;
    // The LIST body has 5 bytes, so "fmt " stands at 12 + 8 + 5 = 25. The format is found by the
    // same unpadded walk as the data chunk.
    QTest::newRow("after a LIST chunk")
        << head("RIFF", chunk("LIST", "abcde") + chunk("fmt ", fmtBody(1, 1, 16000, 16))) << true
        << 16000 << 1 << 16 << pcm << le << s;
    QTest::newRow("no fmt chunk") << head("RIFF", chunk("LIST", "abcd")) << false << 0 << 0 << 0
                                  << QString() << 0 << 0;
    // 8 bytes of chunk header and 15 of the 16 body bytes remain, so the bits field at 14 loses
    // its second byte and the whole format is refused.
    QTest::newRow("fmt fields cut short")
        << head("RIFF", chunk("fmt ", fmtBody(1, 1, 8000, 16)).left(23)) << false << 0 << 0 << 0
        << QString() << 0 << 0;
}

void tst_VoiceMemoPlayback::playbackFormat()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, found);

    QAudioFormat format;
    QCOMPARE(WaveFile::playbackFormat(header, &format), found);
    if (!found) {
        // A refused header must leave the caller's format invalid, not half filled. The remaining
        // columns are placeholders in those rows.
        QVERIFY(!format.isValid());
        return;
    }
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(QString, codec);
    QFETCH(int, order);
    QFETCH(int, type);
    QCOMPARE(format.sampleRate(), rate);
    QCOMPARE(format.channelCount(), channels);
    QCOMPARE(format.sampleSize(), bits);
    QCOMPARE(format.codec(), codec);
    QCOMPARE(int(format.byteOrder()), order);
    QCOMPARE(int(format.sampleType()), type);
}

void tst_VoiceMemoPlayback::storedMemoPlaysToTheEndAndAgain()
{
    if (m_out.isNull())
        QSKIP("ALSA lists no hinted null device (no Qt ALSA audio plugin?)");
    // 3200 bytes at 16000 bytes a second play for 200 ms, the elapsed time checked after each
    // round.
    QVERIFY(storeMemo(m_attachments.filePath(kGuid), QByteArray(3200, '\0'), kKey));

    VoiceMemoPlayback player;
    setUp(player);
    StateLog log(&player);
    player.load(kGuid, QString::fromLatin1(kKey.toHex()), QStringLiteral("voice memo"));
    // A memo already on disk is decrypted within load() itself, so the state is checked without
    // waiting and no download is asked for.
    QCOMPARE(player.state(), VoiceMemoPlayback::Playback);
    QVERIFY(m_requests.isEmpty());
    QCOMPARE(player.key(), QString::fromLatin1(kKey.toHex()));

    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            player.load(kGuid, QString::fromLatin1(kKey.toHex()), QString());
            QCOMPARE(player.state(), VoiceMemoPlayback::Playback); // from memory
        }
        log.states.clear();
        player.play();
        QCOMPARE(player.playbackFormat(), preferred());
        // Waits for the number of announcements and not for Idle, because Idle is announced twice
        // at the end and the second one would otherwise be missed.
        QTRY_COMPARE(log.states.size(), 4);
        QCOMPARE(log.states,
            (QList<VoiceMemoPlayback::State> { VoiceMemoPlayback::Playing,
                VoiceMemoPlayback::StopPlaying, VoiceMemoPlayback::Idle,
                VoiceMemoPlayback::Idle }));
        QCOMPARE(player.playbackElapsedTime(), 200); // 3200 bytes at 16 kB/s
    }
}

void tst_VoiceMemoPlayback::fetchedMemoIsLookedForUntilItLands()
{
    if (m_out.isNull())
        QSKIP("ALSA lists no hinted null device (no Qt ALSA audio plugin?)");
    VoiceMemoPlayback player;
    setUp(player);
    StateLog log(&player);
    const QString path = m_attachments.filePath(kGuid);
    player.load(kGuid, QString::fromLatin1(kKey.toHex()), QString());
    // With no file in place, load() asks for the download and returns in Loading. The file is
    // looked for later, from the event loop that QTRY_COMPARE runs.
    QCOMPARE(player.state(), VoiceMemoPlayback::Loading);
    QCOMPARE(m_requests, (QStringList { kGuid, QString::fromLatin1(kKey.toHex()), path }));

    // The first look finds nothing yet; the memo lands while the player keeps looking.
    QTRY_COMPARE(player.state(), VoiceMemoPlayback::NotLoaded);
    QVERIFY(storeMemo(path, QByteArray(1600, '\0'), kKey));
    QTRY_COMPARE(player.state(), VoiceMemoPlayback::Playback);
    // The repeated looks for the file do not send further requests.
    QCOMPARE(m_requests.size(), 3); // asked once

    log.states.clear();
    player.play();
    QTRY_COMPARE(player.state(), VoiceMemoPlayback::Idle);
    QCOMPARE(log.states.first(), VoiceMemoPlayback::Playing);
    QVERIFY(log.states.contains(VoiceMemoPlayback::StopPlaying));
}

// The file exists but does not decrypt with this key, so load() must end in NotLoaded instead of
// offering noise. No sound is needed, so this runs without a listed null device too.
void tst_VoiceMemoPlayback::wrongKeyDoesNotLoad()
{
    QVERIFY(storeMemo(m_attachments.filePath(kGuid), QByteArray(1600, '\0'), kKey));
    VoiceMemoPlayback player;
    setUp(player);
    player.load(kGuid, QString::fromLatin1(kOtherKey.toHex()), QString());
    QCOMPARE(player.state(), VoiceMemoPlayback::NotLoaded);
    player.play();
    QCOMPARE(player.state(), VoiceMemoPlayback::Idle); // nothing to play
}

void tst_VoiceMemoPlayback::malformedIdReadsAndRequestsNothing_data()
{
    QTest::addColumn<QString>("guid");
    QTest::newRow("parent folder") << QStringLiteral("../outside");
    QTest::newRow("absolute path") << QStringLiteral("/tmp/outside");
    QTest::newRow("subfolder") << QStringLiteral("sub/memo");
    QTest::newRow("space") << QStringLiteral("memo one");
    // Every character is a plain letter, so length alone is the reason for refusing this one.
    QTest::newRow("too long") << QString(129, QLatin1Char('a'));
}

void tst_VoiceMemoPlayback::malformedIdReadsAndRequestsNothing()
{
    QFETCH(QString, guid);
    // A memo the id would reach if it were taken as a path: it must not be read.
    QVERIFY(storeMemo(m_dir->filePath(QStringLiteral("outside")), QByteArray(1600, '\0'), kKey));
    QVERIFY(m_attachments.mkpath(QStringLiteral("sub")));
    // This memo lies inside the attachments folder. The "sub/memo" row therefore shows that an id
    // with a separator is refused even when it does not lead outside.
    QVERIFY(storeMemo(m_attachments.filePath(QStringLiteral("sub/memo")), QByteArray(16, 0), kKey));

    VoiceMemoPlayback player;
    setUp(player);
    player.load(guid, QString::fromLatin1(kKey.toHex()), QString());
    // NotLoaded straight after load(), not Loading: a malformed id is turned down before any
    // download is asked for.
    QCOMPARE(player.state(), VoiceMemoPlayback::NotLoaded);
    QVERIFY(m_requests.isEmpty());
    player.loadAudioFile(); // a stray retry tick reads nothing either
    QCOMPARE(player.state(), VoiceMemoPlayback::NotLoaded);
}

// An empty id is handled apart from a malformed one: the player waits in Loading without a
// request. Neither reset() nor another load() takes it out of that state.
void tst_VoiceMemoPlayback::emptyIdStaysLoading()
{
    VoiceMemoPlayback player;
    setUp(player);
    player.load(QString(), QString::fromLatin1(kKey.toHex()), QString());
    QCOMPARE(player.state(), VoiceMemoPlayback::Loading);
    player.reset();
    QCOMPARE(player.state(), VoiceMemoPlayback::Loading);
    QVERIFY(m_requests.isEmpty());
    player.load(kGuid, QString(), QString()); // while loading: nothing
    QVERIFY(m_requests.isEmpty());
}

void tst_VoiceMemoPlayback::settersAnnounceOnlyThemselves()
{
    VoiceMemoPlayback player;
    QSignalSpy state(&player, &VoiceMemoPlayback::stateChanged);
    QSignalSpy source(&player, &VoiceMemoPlayback::sourceChanged);
    QSignalSpy key(&player, &VoiceMemoPlayback::keyChanged);
    QSignalSpy duration(&player, &VoiceMemoPlayback::durationChanged);
    player.setDuration(4200);
    QCOMPARE(player.duration(), 4200);
    QCOMPARE(duration.count(), 1);
    // One sum covers the three other signals, so a stray announcement of any of them makes it
    // non-zero.
    QCOMPARE(state.count() + source.count() + key.count(), 0);
    QCOMPARE(player.state(), VoiceMemoPlayback::Idle);
}

QTEST_MAIN(tst_VoiceMemoPlayback)
#include "tst_VoiceMemoPlayback.moc"
