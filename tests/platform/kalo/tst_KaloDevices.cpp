// The synthetic devices: the list that chooses them, what their names pick, their enumeration,
// device lookup, the null speaker's measures, media formats and the network simulation values.

#include "platform/kalo/KaloMedia.h"

#include <QProcess>
#include <QtTest/QtTest>

#include <cmath>

using namespace kalo;

namespace {

// Fills count samples of a sine that starts at phase zero, with amplitude as a fraction of full
// scale. An amplitude of 0.5 gives 0.5 * 32767 = 16383.5 at the crest, which rounds to 16384. The
// amplitude must stay within 1, because the rounded value is cast to 16 bits without clamping.
std::vector<int16_t> sine(double frequency, double amplitude, int count, int rate = 48000)
{
    std::vector<int16_t> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[size_t(i)]
            = int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * frequency * i / rate)));
    return out;
}

// Turns a colour into the "r,g,b" text used in the data tables, so that a failed comparison prints
// both colours readably.
QString rgb(const Rgb &c)
{
    return QStringLiteral("%1,%2,%3").arg(c.r).arg(c.g).arg(c.b);
}

} // namespace

// Qt Test runs the private slots in order of declaration and feeds each one from the slot of the
// same name ending in _data, if there is one. The pairs must therefore be renamed together.
class tst_KaloDevices : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void deviceList_data();
    void deviceList();
    void colourOfName_data();
    void colourOfName();
    void enumeration();
    void environmentChoosesDevices();
    void refusedListKeepsDevices();
    void noDevices();
    void lookup_data();
    void lookup();
    void tone_data();
    void tone();
    void speakerStatistics();
    void formats_data();
    void formats();
    void packets();
    void netSimulation_data();
    void netSimulation();
};

// Qt Test calls this after each test function and after each data row, so a device list set by one
// row does not reach the next. It must not become an init(): setting a list before the test body
// would replace the list from the environment that environmentChoosesDevices() wants to see.
void tst_KaloDevices::cleanup()
{
    KaloAVSetDevices(nullptr);
}

// An entry is "kind:name", and entries are separated by semicolons. The summary is grouped as
// deviceList() prints it: cameras, microphones, speakers, then screens, whatever their order in
// the list.
void tst_KaloDevices::deviceList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("summary"); // kinds and values in order

    QTest::newRow("empty") << "" << true << "";
    // Spaces around the kind and the name are dropped, those inside the name stay, and an entry
    // with nothing in it is skipped rather than refused.
    QTest::newRow("spaces and empty entries") << " camera : Front red ;; speaker:Out ; " << true
                                              << "camera Front red 255,0,0|speaker Out";
    // The numbers are read out of the name but not removed from it, so the summary has them twice:
    // once in the name and once as the parsed 880 and 0.25.
    QTest::newRow("microphone frequency and amplitude")
        << "microphone:Mic 880 Hz@0.25" << true << "microphone Mic 880 Hz@0.25 880 0.25";
    // A name without numbers gets the defaults, 440 Hz at half of full scale.
    QTest::newRow("microphone without number")
        << "microphone:Desk" << true << "microphone Desk 440 0.5";
    QTest::newRow("kind in capitals") << "CAMERA:#102030" << true << "camera #102030 16,32,48";
    QTest::newRow("screen with size")
        << "screen:640x360 blue" << true << "screen 640x360 blue 640x360 0,0,255";
    // The summary has no colour here, since deviceList() prints a screen's colour only for names
    // containing "blue".
    QTest::newRow("screen default size") << "screen:Main" << true << "screen Main 1280x720";
    // Only the first colon separates kind from name; later ones belong to the name.
    QTest::newRow("colon in name") << "speaker:USB: Headset" << true << "speaker USB: Headset";
    QTest::newRow("unknown kind") << "printer:x" << false << "";
    QTest::newRow("no colon") << "camera red" << false << "";
    // Trimming leaves no name. Unlike an empty entry between semicolons, a kind without a name
    // refuses the list.
    QTest::newRow("empty name") << "camera:  " << false << "";
    QTest::newRow("zero frequency") << "microphone:0 Hz" << false << "";
    // Half of 48000 is 24000, the highest frequency that samples at that rate can carry, so 30000
    // is refused.
    QTest::newRow("frequency above half the rate") << "microphone:30000" << false << "";
    QTest::newRow("amplitude above one") << "microphone:440@2" << false << "";
    // Sides as small as 32 are accepted, as enumeration() shows with 64x32, so the lower limit
    // lies above 8 and no higher than 32.
    QTest::newRow("tiny screen") << "screen:8x8" << false << "";
    QTest::newRow("name too long") << "camera:" + QString(600, 'a') << false << "";
}

void tst_KaloDevices::deviceList()
{
    QFETCH(QString, list);
    QFETCH(bool, ok);
    QFETCH(QString, summary);
    DeviceList parsed;
    QCOMPARE(parseDeviceList(list.toStdString(), parsed), ok);
    // For a refused list only the return value matters; what parsed then holds is not checked.
    if (!ok)
        return;
    QStringList parts;
    for (const auto &c : parsed.cameras)
        parts << "camera " + QString::fromStdString(c.name) + " " + rgb(c.colour);
    for (const auto &m : parsed.microphones)
        parts << QStringLiteral("microphone %1 %2 %3")
                     .arg(QString::fromStdString(m.name))
                     .arg(m.frequency)
                     .arg(m.amplitude);
    for (const auto &s : parsed.speakers)
        parts << "speaker " + QString::fromStdString(s);
    for (const auto &s : parsed.screens) {
        QString line = QStringLiteral("screen %1 %2x%3")
                           .arg(QString::fromStdString(s.name))
                           .arg(s.width)
                           .arg(s.height);
        // Other screen names have no colour word, so their colour is derived from the name and the
        // table would have to repeat the result of that derivation.
        if (QString::fromStdString(s.name).contains("blue"))
            line += " " + rgb(s.colour);
        parts << line;
    }
    // With no devices the joined text is empty, which matches the summary of the "empty" row.
    QCOMPARE(parts.join('|'), summary);
}

// An empty expected colour marks a name that holds none; colourOfName() then checks properties of
// the derived colour instead of a fixed value.
void tst_KaloDevices::colourOfName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("colour");
    QTest::newRow("word") << "red"
                          << "255,0,0";
    QTest::newRow("word inside, any case") << "Test Camera GREEN"
                                           << "0,255,0";
    // Position in the name decides: "blue" starts at 0 and "red" at 10.
    QTest::newRow("earliest word wins") << "blue over red"
                                        << "0,0,255";
    QTest::newRow("hex") << "Cam #FF8000"
                         << "255,128,0";
    // A hex colour wins over a word even when the word comes first.
    QTest::newRow("hex before word") << "red #0000ff"
                                     << "0,0,255";
    // Three digits are not enough, so this name is treated like a plain one and gets a derived
    // colour.
    QTest::newRow("short hex is no colour") << "#fff"
                                            << "";
    QTest::newRow("plain name") << "Front"
                                << "";
}

void tst_KaloDevices::colourOfName()
{
    QFETCH(QString, name);
    QFETCH(QString, colour);
    // The namespace must be written out, because inside this class the bare name finds the test
    // slot.
    const Rgb c = kalo::colourOfName(name.toStdString());
    if (!colour.isEmpty()) {
        QCOMPARE(rgb(c), colour);
        return;
    }
    // No colour in the name: one derived from it, the same each time, another for another name.
    QCOMPARE(rgb(kalo::colourOfName(name.toStdString())), rgb(c));
    // Two derived colours could coincide by chance, so a new row without a colour has to differ
    // from its own name with "2" appended.
    QVERIFY(rgb(kalo::colourOfName(name.toStdString() + "2")) != rgb(c));
}

// The first screen is wider than high, so swapped sides would show, and the two screens differ in
// size and colour, so mixed-up records would too.
void tst_KaloDevices::enumeration()
{
    QCOMPARE(KaloAVSetDevices("camera:Front red;camera:Back #00ff00;screen:64x32 blue;"
                              "screen:48x48 white"),
        KALO_OK);
    KaloAVCameraRecord *cameras = nullptr;
    // Starts at a value no enumeration gives, so the 2 below must have been written by the call.
    int count = -1;
    QCOMPARE(KaloAVCameraEnumerate(&cameras, &count), KALO_OK);
    QCOMPARE(count, 2);
    QCOMPARE(QString(cameras[0].name), QString("Front red"));
    QCOMPARE(QString(cameras[1].name), QString("Back #00ff00"));
    QVERIFY(QString(cameras[1].description).contains("Back #00ff00"));
    QCOMPARE(KaloAVCameraEnumerateFree(cameras), KALO_OK);

    KaloAVDesktopRecord *desktops = nullptr;
    QCOMPARE(KaloAVDesktopEnumerate(&desktops, &count, 0), KALO_OK);
    QCOMPARE(count, 2);
    // Identifiers count from 1 while the array counts from 0.
    QCOMPARE(desktops[0].identifier, 1);
    QCOMPARE(desktops[1].identifier, 2);
    QCOMPARE(desktops[0].width, 64);
    QCOMPARE(desktops[0].height, 32);
    QCOMPARE(QString(desktops[1].name), QString("48x48 white"));
    // RGB32 rows of 4 × width bytes: the last pixel of each desktop has its colour.
    const auto *first = reinterpret_cast<const uint32_t *>(desktops[0].pixels);
    // Index 64 * 32 - 1 = 2047 is the last pixel. Read as a 32-bit number it is alpha, red, green,
    // blue from the top byte down, so opaque blue is 0xff0000ff.
    QCOMPARE(first[64 * 32 - 1], 0xff0000ffu);
    const auto *second = reinterpret_cast<const uint32_t *>(desktops[1].pixels);
    QCOMPARE(second[48 * 48 - 1], 0xffffffffu);
    // This call takes the addresses of both variables, so it can reset them.
    // KaloAVCameraEnumerateFree() gets the pointer itself and leaves the caller's variable as it
    // was.
    QCOMPARE(KaloAVDesktopEnumerateFree(&desktops, &count), KALO_OK);
    QVERIFY(!desktops);
    QCOMPARE(count, 0);

    QCOMPARE(KaloAVDesktopEnumerate(&desktops, &count, 1), KALO_ERROR_ARGUMENT);
    QCOMPARE(KaloAVCameraEnumerate(nullptr, &count), KALO_ERROR_ARGUMENT);
    QCOMPARE(KaloGetLastError(), KALO_ERROR_ARGUMENT);
}

// This function plays two roles. Without the variable it is the parent and starts this same
// program twice; with the variable set it is the child and checks what the devices make of it.
// Setting the variable by hand before a run puts the whole program in the child role.
void tst_KaloDevices::environmentChoosesDevices()
{
    // The variable is read once, at the first use of the devices, and only by a test build:
    // checked in a fresh process that runs only this function.
    const QByteArray list = qgetenv("TOVRA_KALO_DEVICES");
#ifndef TOVRA_TEST_CONTROL
    if (!list.isEmpty()) {
        // A build for users keeps the user's devices whatever the environment says.
        QVERIFY(kalo::realDevices());
        KaloAVCameraRecord *cameras = nullptr;
        int count = 0;
        QCOMPARE(KaloAVCameraEnumerate(&cameras, &count), KALO_OK);
        // The number of real cameras depends on the machine, so only the absence of the name from
        // the variable is checked.
        for (int i = 0; i < count; ++i)
            QVERIFY(QString(cameras[i].name) != QLatin1String("From environment #123456"));
        KaloAVCameraEnumerateFree(cameras);
        return;
    }
#endif
    if (!list.isEmpty()) {
        KaloAVCameraRecord *cameras = nullptr;
        int count = 0;
        QCOMPARE(KaloAVCameraEnumerate(&cameras, &count), KALO_OK);
        // The list with "bogus" also has a valid camera in front, yet the expected count is 0: one
        // bad entry discards the whole list.
        const bool valid = !list.contains("bogus");
        QCOMPARE(count, valid ? 1 : 0);
        if (valid)
            QCOMPARE(QString(cameras[0].name), QString("From environment #123456"));
        KaloAVCameraEnumerateFree(cameras);
        // A list set later replaces it.
        QCOMPARE(KaloAVSetDevices("camera:a;camera:b"), KALO_OK);
        QCOMPARE(KaloAVCameraEnumerate(&cameras, &count), KALO_OK);
        QCOMPARE(count, 2);
        KaloAVCameraEnumerateFree(cameras);
        return;
    }
    // A list that does not parse gives no devices at all.
    for (const char *value : { "camera:From environment #123456", "camera:x;bogus:1" }) {
        QProcess child;
        // The child starts from the parent's full environment, since it may need variables such as
        // library paths to start at all.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TOVRA_KALO_DEVICES", value);
        child.setProcessEnvironment(environment);
        // The function name as argument makes Qt Test run only that slot, so the first use of the
        // devices happens inside it.
        child.start(QCoreApplication::applicationFilePath(), { "environmentChoosesDevices" });
        QVERIFY(child.waitForFinished(60000));
        // Qt Test's exit code is the number of failed tests, so 0 means the child's checks passed.
        // The exit status comes first because a crashed process has no meaningful exit code. The
        // child's output becomes the failure message.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
            child.readAllStandardOutput().constData());
    }
}

// Setting a list is all or nothing. The first entry of the second list is valid, but "blue" is not
// taken over and "red" stays.
void tst_KaloDevices::refusedListKeepsDevices()
{
    QCOMPARE(KaloAVSetDevices("camera:red"), KALO_OK);
    QCOMPARE(KaloAVSetDevices("camera:blue;bogus:1"), KALO_ERROR_ARGUMENT);
    KaloAVCameraRecord *cameras = nullptr;
    int count = 0;
    QCOMPARE(KaloAVCameraEnumerate(&cameras, &count), KALO_OK);
    QCOMPARE(count, 1);
    QCOMPARE(QString(cameras[0].name), QString("red"));
    KaloAVCameraEnumerateFree(cameras);
}

void tst_KaloDevices::noDevices()
{
    QCOMPARE(KaloAVSetDevices(nullptr), KALO_OK);
    KaloAVCameraRecord *cameras = nullptr;
    int count = -1;
    QCOMPARE(KaloAVCameraEnumerate(&cameras, &count), KALO_OK);
    QCOMPARE(count, 0);
    KaloAVCameraEnumerateFree(cameras);
    KaloAVDesktopRecord *desktops = nullptr;
    QCOMPARE(KaloAVDesktopEnumerate(&desktops, &count, 0), KALO_OK);
    QCOMPARE(count, 0);
    KaloAVDesktopEnumerateFree(&desktops, &count);

    // No camera is no node at all: the caller falls back to a plain source.
    QVERIFY(!KaloAVCameraCreate(nullptr, "YUV420P", 640, 480, 10));
    QCOMPARE(KaloGetLastError(), KALO_ERROR_NOT_FOUND);
    // Even "default" finds nothing when there is no microphone to stand for it.
    QVERIFY(!KaloAVAudioInCreate("default", 48000, 1, 512));
    QCOMPARE(KaloGetLastError(), KALO_ERROR_NOT_FOUND);
}

void tst_KaloDevices::lookup_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("microphone"); // empty: none
    QTest::addColumn<QString>("speaker");
    // The default is the first device of each kind in the list that lookup() sets.
    QTest::newRow("default") << "default"
                             << "Desk 300"
                             << "Out";
    QTest::newRow("empty is default") << ""
                                      << "Desk 300"
                                      << "Out";
    // The long form is "PortAudio:", the name, and an appended "1". The name itself ends in a
    // digit, so the row also shows that just one character is removed: "Head 8801" becomes "Head
    // 880".
    QTest::newRow("as the program names it") << "PortAudio:Head 8801"
                                             << "Head 880"
                                             << "";
    QTest::newRow("speaker as the program names it") << "PortAudio:Phones1"
                                                     << ""
                                                     << "Phones";
    QTest::newRow("plain name") << "Head 880"
                                << "Head 880"
                                << "";
    // With the prefix present the appended "1" is required, so the otherwise correct name matches
    // nothing.
    QTest::newRow("without the appended one") << "PortAudio:Phones"
                                              << ""
                                              << "";
    QTest::newRow("unknown") << "PortAudio:None1"
                             << ""
                             << "";
}

// The same device text is asked of both searches, so a microphone's name must also fail to find a
// speaker, and the other way round.
void tst_KaloDevices::lookup()
{
    QFETCH(QString, device);
    QFETCH(QString, microphone);
    QFETCH(QString, speaker);
    QCOMPARE(KaloAVSetDevices("microphone:Desk 300;microphone:Head 880;speaker:Out;"
                              "speaker:Phones"),
        KALO_OK);
    DeviceList::Microphone m;
    QCOMPARE(findMicrophone(device.toStdString(), m), !microphone.isEmpty());
    if (!microphone.isEmpty())
        QCOMPARE(QString::fromStdString(m.name), microphone);
    std::string s;
    QCOMPARE(findSpeaker(device.toStdString(), s), !speaker.isEmpty());
    if (!speaker.isEmpty())
        QCOMPARE(QString::fromStdString(s), speaker);
}

// At 48000 samples a second, 960 samples are 20 ms. The rows go from 7000 Hz, where a period is
// about 6.9 samples, down to 110 Hz, where only 2.2 periods fit.
void tst_KaloDevices::tone_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<int>("count");
    QTest::newRow("440 in 20 ms") << 440.0 << 0.5 << 960;
    QTest::newRow("low, few periods") << 110.0 << 0.5 << 960;
    QTest::newRow("high") << 7000.0 << 0.3 << 960;
    QTest::newRow("quiet") << 1000.0 << 0.01 << 960;
    QTest::newRow("one period only") << 50.0 << 0.5 << 960;
    QTest::newRow("silence") << 0.0 << 0.0 << 960;
}

void tst_KaloDevices::tone()
{
    QFETCH(double, frequency);
    QFETCH(double, amplitude);
    QFETCH(int, count);
    const auto samples = sine(frequency, amplitude, count);
    // The tolerance of 1 covers rounding and crests that fall between two samples.
    QVERIFY(std::abs(peakLevel(samples.data(), samples.size()) - amplitude * 32767) <= 1);
    const double measured = toneFrequency(samples.data(), samples.size(), 48000);
    // 50 Hz in 20 ms has a single rising crossing: no tone can be told.
    if (frequency * count / 48000 < 2) {
        QCOMPARE(measured, 0.0);
        return;
    }
    QVERIFY2(
        std::abs(measured - frequency) <= frequency * 0.01, qPrintable(QString::number(measured)));
}

// Statistics are kept for each speaker name. The calls for "sub-1" and "sub-2" are interleaved so
// that counts or levels shared between them would show.
void tst_KaloDevices::speakerStatistics()
{
    KaloAVSpeakerStatistics s {};
    QCOMPARE(KaloAVSpeakerGetStatistics("sub-1", &s), KALO_ERROR_NOT_FOUND);
    const auto loud = sine(880, 0.5, 960);
    const auto quiet = sine(300, 0.1, 960);
    speakerPlay("sub-1", loud.data(), loud.size(), 48000);
    speakerPlay("sub-2", quiet.data(), quiet.size(), 48000);
    speakerPlay("sub-1", loud.data(), loud.size(), 48000);
    QCOMPARE(KaloAVSpeakerGetStatistics("sub-1", &s), KALO_OK);
    // A frame is one speakerPlay() call, not one sample: two calls of 960 samples count as 2.
    QCOMPARE(s.frames, int64_t(2));
    QVERIFY(std::abs(s.level - 16384) <= 1);
    // The allowed error is about one percent, as in tone(): 9 for 880 Hz and 3 for 300 Hz below.
    QVERIFY(std::abs(s.tone - 880) <= 9);
    QCOMPARE(KaloAVSpeakerGetStatistics("sub-2", &s), KALO_OK);
    QCOMPARE(s.frames, int64_t(1));
    QVERIFY(std::abs(s.tone - 300) <= 3);
    // Silence after a tone: the level and tone follow the last frame.
    const std::vector<int16_t> silence(960, 0);
    speakerPlay("sub-2", silence.data(), silence.size(), 48000);
    QCOMPARE(KaloAVSpeakerGetStatistics("sub-2", &s), KALO_OK);
    QCOMPARE(s.level, 0);
    QCOMPARE(s.tone, 0);
    speakerForget("sub-1");
    QCOMPARE(KaloAVSpeakerGetStatistics("sub-1", &s), KALO_ERROR_NOT_FOUND);
    QCOMPARE(KaloAVSpeakerGetStatistics(nullptr, &s), KALO_ERROR_ARGUMENT);
    // cleanup() resets only the device list, so the test removes its remaining speaker itself.
    speakerForget("sub-2");
}

// Type 1 is video and 2 is audio. A width or height of -1 means that formats() leaves the property
// out, which is why the negative width row uses -5.
void tst_KaloDevices::formats_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("subtype"); // "-": not given
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits"); // audio; 0: not given
    QTest::addColumn<bool>("ok");
    QTest::newRow("video I420") << 1 << "YUV420P" << 640 << 480 << 0 << true;
    QTest::newRow("video without size") << 1 << "I420" << -1 << -1 << 0 << true;
    QTest::newRow("video RGB32") << 1 << "RGB32" << 8 << 8 << 0 << true;
    QTest::newRow("unknown subtype") << 1 << "NV12" << 8 << 8 << 0 << false;
    QTest::newRow("negative width") << 1 << "I420" << -5 << 8 << 0 << false;
    QTest::newRow("huge height") << 1 << "I420" << 8 << 100000 << 0 << false;
    QTest::newRow("audio defaults") << 2 << "-" << -1 << -1 << 0 << true;
    QTest::newRow("audio 16 bits") << 2 << "PCM" << -1 << -1 << 16 << true;
    QTest::newRow("audio 8 bits") << 2 << "PCM" << -1 << -1 << 8 << false;
    QTest::newRow("no such type") << 3 << "-" << -1 << -1 << 0 << false;
}

void tst_KaloDevices::formats()
{
    QFETCH(int, type);
    QFETCH(QString, subtype);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    QFETCH(bool, ok);
    // The list below stores a pointer into this array, so it must live until the format has been
    // created.
    const QByteArray sub = subtype.toLatin1();
    // The list alternates a property name with a pointer to its value. Numbers are passed by
    // address, but the subtype passes its text pointer directly.
    std::vector<const void *> list { "type", &type };
    if (subtype != "-")
        list.insert(list.end(), { "subtype", sub.constData() });
    if (width != -1)
        list.insert(list.end(), { "width", &width });
    if (height != -1)
        list.insert(list.end(), { "height", &height });
    if (bits)
        list.insert(list.end(), { "bitsPerSample", &bits });
    // A null pair ends the list; the call gets no length, so without it reading would run past the
    // end.
    list.insert(list.end(), { nullptr, nullptr });
    KaloAVFormat *format = KaloAVFormatCreate(list.data());
    QCOMPARE(format != nullptr, ok);
    if (!format) {
        QCOMPARE(KaloGetLastError(), KALO_ERROR_ARGUMENT);
        return;
    }
    KaloVideoFormatInfo video {};
    KaloAudioFormatInfo audio {};
    if (type == 1) {
        QCOMPARE(KaloAVFormatGetVideoFormatInfo(format, &video), KALO_OK);
        QCOMPARE(video.type, 1);
        // A size that was left out reads back as 0, hence max(-1, 0).
        QCOMPARE(video.width, std::max(width, 0));
        QCOMPARE(video.height, std::max(height, 0));
        QCOMPARE(KaloAVFormatGetAudioFormatInfo(format, &audio), KALO_ERROR_ARGUMENT);
    } else {
        QCOMPARE(KaloAVFormatGetAudioFormatInfo(format, &audio), KALO_OK);
        // No row gives a rate or a channel count, so these are the defaults.
        QCOMPARE(audio.sampleRate, 48000);
        QCOMPARE(audio.channels, 1);
        QCOMPARE(audio.bitsPerSample, 16);
        QCOMPARE(KaloAVFormatGetVideoFormatInfo(format, &video), KALO_ERROR_ARGUMENT);
    }
    KaloAVFormatDestroy(format);
}

// The 5x3 picture has two odd sides, where rounding the chroma size down instead of up would
// change both the strides and the total.
void tst_KaloDevices::packets()
{
    KaloAVPacket *video = KaloAVPacketCreateVideo(5, 3);
    QVERIFY(video);
    KaloAVPacketDescriptor d {};
    QCOMPARE(KaloAVPacketGetDescriptor(video, &d), KALO_OK);
    QCOMPARE(d.kind, 1);
    QCOMPARE(d.strides[0], 5);
    QCOMPARE(d.strides[1], 3); // odd sizes round the chroma up
    uint8_t *data = nullptr;
    size_t size = 0;
    QCOMPARE(KaloAVPacketGetBuffer(video, 0, &data, &size), KALO_OK);
    // The luma plane takes 15 bytes and each chroma plane 3 * 2 = 6, together 27.
    QCOMPARE(size, size_t(5 * 3 + 2 * 3 * 2));
    QCOMPARE(d.planes[0], data);
    QCOMPARE(d.planes[2] + 3 * 2, data + size); // planes within the buffer, end to end
    QCOMPARE(int(d.planes[1][0]), 128); // black: neutral chroma
    // All planes share the one buffer with index 0; the index does not select a plane.
    QCOMPARE(KaloAVPacketGetBuffer(video, 1, &data, &size), KALO_ERROR_ARGUMENT);
    KaloAVPacketRelease(video);

    KaloAVPacket *audio = KaloAVPacketCreateAudio(48000, 2, 480);
    QVERIFY(audio);
    QCOMPARE(KaloAVPacketGetBuffer(audio, 0, &data, &size), KALO_OK);
    // 480 samples for each of 2 channels at 2 bytes are 1920 bytes.
    QCOMPARE(size, size_t(480 * 2 * 2));
    KaloAVPacketRelease(audio);

    QVERIFY(!KaloAVPacketCreateVideo(0, 10));
    QVERIFY(!KaloAVPacketCreateVideo(10, kMaxVideoSide + 1));
    QVERIFY(!KaloAVPacketCreateAudio(48000, 0, 480));
    // One sample more than a full second at this rate.
    QVERIFY(!KaloAVPacketCreateAudio(48000, 1, 48001));
}

// Values travel as raw bytes with a length, so the two helpers decide the size as well as the
// content: 4 bytes for integers and 8 for doubles.
void tst_KaloDevices::netSimulation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("result");
    const auto i32 = [](int32_t v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    const auto f64 = [](double v) { return QByteArray(reinterpret_cast<const char *>(&v), 8); };
    QTest::newRow("latency") << "latency" << i32(150) << int(KALO_OK);
    QTest::newRow("jitter") << "jitter" << i32(20) << int(KALO_OK);
    QTest::newRow("down bandwidth") << "downMaxBandwidth" << i32(64000) << int(KALO_OK);
    QTest::newRow("drop half") << "dropProb" << f64(0.5) << int(KALO_OK);
    QTest::newRow("drop all") << "downDropProb" << f64(1.0) << int(KALO_OK);
    QTest::newRow("drop above one") << "dropProb" << f64(1.5) << int(KALO_ERROR_ARGUMENT);
    // Every ordered comparison with NaN is false, so a range check that only asks for "below 0 or
    // above 1" would let it through.
    QTest::newRow("drop not a number")
        << "dropProb" << f64(std::nan("")) << int(KALO_ERROR_ARGUMENT);
    // The number 1 would be a valid probability; the row is refused because 4 bytes arrive where 8
    // are expected.
    QTest::newRow("drop as int") << "dropProb" << i32(1) << int(KALO_ERROR_ARGUMENT);
    QTest::newRow("latency as double") << "latency" << f64(1) << int(KALO_ERROR_ARGUMENT);
    QTest::newRow("negative latency") << "latency" << i32(-1) << int(KALO_ERROR_ARGUMENT);
    QTest::newRow("unknown") << "loss" << i32(1) << int(KALO_ERROR_NOT_FOUND);
}

void tst_KaloDevices::netSimulation()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, value);
    QFETCH(int, result);
    // The values outlive a row, so a refused row is compared with this snapshot and not with
    // defaults. The namespace is needed because the bare name is this slot.
    const NetSimulation before = kalo::netSimulation();
    QCOMPARE(KaloNetSimulationSetProperty(
                 name.toLatin1().constData(), value.constData(), size_t(value.size())),
        result);
    const NetSimulation after = kalo::netSimulation();
    // The refused rows with a known name aim at dropProb or latency, so these two must be
    // unchanged. A refused row for another property needs its own comparison here.
    if (result != KALO_OK) {
        QCOMPARE(after.dropProb, before.dropProb);
        QCOMPARE(after.latency, before.latency);
        return;
    }
    // Each accepted property has one row, and its value is repeated here. A second accepted value
    // for the same name would fail, and a new name would pass with only its result checked.
    if (name == "latency")
        QCOMPARE(after.latency, 150);
    if (name == "jitter")
        QCOMPARE(after.jitter, 20);
    if (name == "downMaxBandwidth")
        QCOMPARE(after.downMaxBandwidth, 64000);
    if (name == "dropProb")
        QCOMPARE(after.dropProb, 0.5);
    if (name == "downDropProb")
        QCOMPARE(after.downDropProb, 1.0);
}

// Creates a QCoreApplication without any GUI, which environmentChoosesDevices() needs to find the
// path of this program.
QTEST_GUILESS_MAIN(tst_KaloDevices)
#include "tst_KaloDevices.moc"
