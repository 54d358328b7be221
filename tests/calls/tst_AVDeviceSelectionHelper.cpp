// The call window's device menus over a fake of the call media's device snapshot, and over the
// real call-media adapter whose session fills its snapshot only once the call runs.

#include "RecordingCallHost.h"
#include "RecordingSessionCalls.h"
#include "calls/AVDeviceSelectionHelper.h"
#include "calls/KaloProxyAdapter.h"
#include "support/TimeScale.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The snapshot and choices of the call media, with a record of what reached it.
struct FakeMedia
{
    // Tests write these fields directly. Nothing signals such a write, so the helper learns of new
    // lists at its next refresh().
    AudioDeviceList microphones;
    AudioDeviceList speakers;
    CameraList cameras;
    QString selectedMicrophone;
    QString selectedSpeaker;
    QString selectedCamera;
    // Each select call appends one entry, the kind's prefix followed by the name, in call order.
    // Choosing the empty name therefore leaves the bare prefix, such as "camera:".
    QStringList calls;
};

// Reads and writes go straight through to the FakeMedia, with no copy here, so a test can change
// the media after the helper has taken this source over and see what the helper itself has kept.
class FakeDevices : public AVDeviceSource
{
public:
    // The media is borrowed, not owned. The helper owns this object through a unique_ptr, so the
    // tests declare the FakeMedia before the helper to have it outlive both.
    explicit FakeDevices(FakeMedia *media)
        : m(media)
    { }
    AudioDeviceList microphones() const override { return m->microphones; }
    AudioDeviceList speakers() const override { return m->speakers; }
    CameraList cameras() const override { return m->cameras; }
    QString selectedMicrophone() const override { return m->selectedMicrophone; }
    QString selectedSpeaker() const override { return m->selectedSpeaker; }
    QString selectedCamera() const override { return m->selectedCamera; }
    // Repeated names are recorded too, here and in the two selects below. A missing entry in calls
    // thus means that the helper held the call back, not the fake.
    void selectMicrophone(const QString &name) override
    {
        m->calls << QStringLiteral("microphone:") + name;
        m->selectedMicrophone = name;
    }
    void selectSpeaker(const QString &name) override
    {
        m->calls << QStringLiteral("speaker:") + name;
        m->selectedSpeaker = name;
    }
    void selectCamera(const QString &name) override
    {
        m->calls << QStringLiteral("camera:") + name;
        m->selectedCamera = name;
    }

private:
    FakeMedia *m;
};

// Counts the helper's four signals from the moment of construction. It must be built before the
// action under test, since earlier emissions are not seen.
struct Spies
{
    explicit Spies(AVDeviceSelectionHelper *helper)
        : devices(helper, &AVDeviceSelectionHelper::devicesChanged)
        , microphone(helper, &AVDeviceSelectionHelper::selectedMicrophoneChanged)
        , speaker(helper, &AVDeviceSelectionHelper::selectedSpeakerChanged)
        , camera(helper, &AVDeviceSelectionHelper::selectedCameraChanged)
    { }
    // The order is fixed: devices, microphone, speaker, camera. Kind::spyIndex points into this
    // list, so reordering it means changing kKinds as well.
    QList<int> counts() const
    {
        return { devices.count(), microphone.count(), speaker.count(), camera.count() };
    }
    QSignalSpy devices, microphone, speaker, camera;
};

// The helper's select slot and read-back of one kind, by name.
struct Kind
{
    // Pointers to members let one test body run for microphone, speaker and camera alike.
    void (AVDeviceSelectionHelper::*select)(const QString &);
    QString (AVDeviceSelectionHelper::*selected)() const;
    // The media's own field for this kind, used to change the choice without going through the
    // helper.
    QString FakeMedia::*stored;
    int spyIndex; // in Spies::counts()
    // Must match the prefix that FakeDevices writes into calls for this kind.
    const char *callPrefix;
};

// The position in this table is the "kind" number in selections_data(): 0 microphone, 1 speaker, 2
// camera. The spy indices are one higher because index 0 of counts() is devicesChanged.
const Kind kKinds[] = {
    { &AVDeviceSelectionHelper::selectMicrophone, &AVDeviceSelectionHelper::selectedMicrophone,
        &FakeMedia::selectedMicrophone, 1, "microphone:" },
    { &AVDeviceSelectionHelper::selectSpeaker, &AVDeviceSelectionHelper::selectedSpeaker,
        &FakeMedia::selectedSpeaker, 2, "speaker:" },
    { &AVDeviceSelectionHelper::selectCamera, &AVDeviceSelectionHelper::selectedCamera,
        &FakeMedia::selectedCamera, 3, "camera:" },
};

} // namespace

class tst_AVDeviceSelectionHelper : public QObject
{
    Q_OBJECT

private slots:
    void refreshCopiesTheSnapshot();
    void refreshBeforeAnyCallIsEmptyButAnnounced();
    void listsDoNotFollowTheMediaByThemselves();
    // Qt Test pairs this slot with selections() by the _data suffix and runs the test once for
    // each row it adds.
    void selections_data();
    void selections();
    void withoutAdapter_data();
    void withoutAdapter();
    void propertiesReadableByName();
    void listsFollowTheSessionsSnapshot();
};

void tst_AVDeviceSelectionHelper::refreshCopiesTheSnapshot()
{
    FakeMedia media;
    // What the media hands is copied as it stands: the sorted, de-duplicated microphones with a
    // default from Qt's own order, and two cameras of one name with their own descriptions.
    media.microphones
        = { { QStringLiteral("Alpha"), QStringLiteral("Zulu") }, QStringLiteral("Zulu") };
    media.speakers = { { QStringLiteral("Speaker A") }, QStringLiteral("Speaker A") };
    // Names and descriptions belong together by position. Both cameras are called "Cam", so
    // merging equal names would leave "Cam (rear)" without its partner.
    media.cameras = { { QStringLiteral("Cam"), QStringLiteral("Cam") },
        { QStringLiteral("Cam (front)"), QStringLiteral("Cam (rear)") } };
    AVDeviceSelectionHelper helper(std::make_unique<FakeDevices>(&media), nullptr);
    Spies spies(&helper);

    helper.refresh();
    // One devicesChanged and no selection signal: reading the lists again is not a choice.
    QCOMPARE(spies.counts(), QList<int>({ 1, 0, 0, 0 }));
    QCOMPARE(helper.availableMicrophones(), media.microphones.names);
    // "Zulu" stands second in the list, so a helper that simply took the first name as the default
    // would fail here.
    QCOMPARE(helper.defaultMicrophone(), QStringLiteral("Zulu"));
    QCOMPARE(helper.availableSpeakers(), media.speakers.names);
    QCOMPARE(helper.defaultSpeaker(), QStringLiteral("Speaker A"));
    QCOMPARE(helper.availableCameras(), media.cameras.names);
    QCOMPARE(helper.cameraDescriptions(), media.cameras.descriptions);

    // Unchanged devices are announced again.
    helper.refresh();
    QCOMPARE(spies.devices.count(), 2);
}

void tst_AVDeviceSelectionHelper::refreshBeforeAnyCallIsEmptyButAnnounced()
{
    FakeMedia media;
    AVDeviceSelectionHelper helper(std::make_unique<FakeDevices>(&media), nullptr);
    QSignalSpy devices(&helper, &AVDeviceSelectionHelper::devicesChanged);
    helper.refresh();
    // The lists are empty both before and after, yet the signal still comes once.
    QCOMPARE(devices.count(), 1);
    QVERIFY(helper.availableMicrophones().isEmpty());
    QVERIFY(helper.availableSpeakers().isEmpty());
    QVERIFY(helper.availableCameras().isEmpty());
    QVERIFY(helper.cameraDescriptions().isEmpty());
    QVERIFY(helper.defaultMicrophone().isEmpty());
    QVERIFY(helper.defaultSpeaker().isEmpty());
}

void tst_AVDeviceSelectionHelper::listsDoNotFollowTheMediaByThemselves()
{
    FakeMedia media;
    media.microphones = { { QStringLiteral("One") }, QStringLiteral("One") };
    AVDeviceSelectionHelper helper(std::make_unique<FakeDevices>(&media), nullptr);
    helper.refresh();
    media.microphones = { { QStringLiteral("One"), QStringLiteral("Two") }, QStringLiteral("Two") };
    media.cameras = { { QStringLiteral("New") }, { QStringLiteral("New camera") } };
    // The media already has two microphones and a camera here, but the getters still answer from
    // the copy made by the first refresh().
    QCOMPARE(helper.availableMicrophones(), QStringList { QStringLiteral("One") });
    QCOMPARE(helper.defaultMicrophone(), QStringLiteral("One"));
    QVERIFY(helper.availableCameras().isEmpty());
    helper.refresh();
    QCOMPARE(helper.availableMicrophones().size(), 2);
    QCOMPARE(helper.defaultMicrophone(), QStringLiteral("Two"));
    QCOMPARE(helper.cameraDescriptions(), QStringList { QStringLiteral("New camera") });
}

// The rows hold indices into kKinds, not the kinds themselves, and also serve withoutAdapter().
void tst_AVDeviceSelectionHelper::selections_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("microphone") << 0;
    QTest::newRow("speaker") << 1;
    QTest::newRow("camera") << 2;
}

// Follows one kind through a whole series of choices on a single helper. The signal counts add up
// from step to step, so a step inserted in the middle shifts the numbers expected after it.
void tst_AVDeviceSelectionHelper::selections()
{
    QFETCH(int, kind);
    const Kind &k = kKinds[kind];
    const QString prefix = QLatin1String(k.callPrefix);
    FakeMedia media;
    AVDeviceSelectionHelper helper(std::make_unique<FakeDevices>(&media), nullptr);
    Spies spies(&helper);
    // Takes a fresh count at each call. Over the test it goes 0, 1, 1, 2, 3.
    auto changes = [&] { return spies.counts().at(k.spyIndex); };

    QCOMPARE((helper.*k.selected)(), QString());
    // Nothing chosen yet: choosing nothing is no change.
    (helper.*k.select)(QString());
    QCOMPARE(changes(), 0);
    QVERIFY(media.calls.isEmpty());

    // A name in no list is passed on and read back unchanged.
    (helper.*k.select)(QStringLiteral("Not listed"));
    QCOMPARE(changes(), 1);
    QCOMPARE(media.calls, QStringList { prefix + QStringLiteral("Not listed") });
    QCOMPARE((helper.*k.selected)(), QStringLiteral("Not listed"));

    // The current choice again: no call, no signal; the comparison is case-sensitive.
    (helper.*k.select)(QStringLiteral("Not listed"));
    QCOMPARE(changes(), 1);
    // Still the one entry from the first choice: the repeat was stopped before it reached the
    // media.
    QCOMPARE(media.calls.size(), 1);
    (helper.*k.select)(QStringLiteral("not listed"));
    QCOMPARE(changes(), 2);

    // The empty name clears the choice.
    (helper.*k.select)(QString());
    QCOMPARE(changes(), 3);
    // Clearing is passed on like any other choice; the prefix plus an empty name is the prefix
    // alone.
    QCOMPARE(media.calls.last(), prefix);
    QCOMPARE((helper.*k.selected)(), QString());

    // The choice lives in the media: a change made there reads back here.
    media.*k.stored = QStringLiteral("Set elsewhere");
    QCOMPARE((helper.*k.selected)(), QStringLiteral("Set elsewhere"));
    // Only this kind's signal moved.
    QList<int> others = spies.counts();
    // For the speaker, counts() is { 0, 0, 3, 0 }; taking out index 2 leaves three zeros. That
    // also covers devicesChanged, as nothing here calls refresh().
    others.removeAt(k.spyIndex);
    QCOMPARE(others, QList<int>({ 0, 0, 0 }));
}

void tst_AVDeviceSelectionHelper::withoutAdapter_data()
{
    selections_data();
}

void tst_AVDeviceSelectionHelper::withoutAdapter()
{
    QFETCH(int, kind);
    const Kind &k = kKinds[kind];
    // The cast picks the constructor that takes an adapter pointer, as the helper can also be
    // built from a device source.
    AVDeviceSelectionHelper helper(static_cast<KaloProxyAdapter *>(nullptr), nullptr);
    Spies spies(&helper);
    helper.refresh();
    // This differs from a source with empty lists, where refresh() does announce.
    QCOMPARE(spies.devices.count(), 0);

    // Every non-empty choice is announced, each time, and nothing is kept.
    (helper.*k.select)(QStringLiteral("Mic 1"));
    (helper.*k.select)(QStringLiteral("Mic 1"));
    // The read-back stays empty, so "Mic 1" differs from the current choice both times. In
    // selections(), where the media keeps the name, the repeat is silent.
    QCOMPARE(spies.counts().at(k.spyIndex), 2);
    QCOMPARE((helper.*k.selected)(), QString());
    (helper.*k.select)(QString());
    // The empty name equals the empty read-back, so the count stays at 2.
    QCOMPARE(spies.counts().at(k.spyIndex), 2);
    QVERIFY(helper.availableMicrophones().isEmpty());
    QVERIFY(helper.defaultSpeaker().isEmpty());
}

void tst_AVDeviceSelectionHelper::propertiesReadableByName()
{
    // The menus bind by property name; each name must reach its own value and notify signal.
    FakeMedia media;
    // Every value in this test is different, so a property wired to the wrong getter cannot pass
    // by chance. The default "dm" is not even in its list and must still come through.
    media.microphones = { { QStringLiteral("m") }, QStringLiteral("dm") };
    media.speakers = { { QStringLiteral("s") }, QStringLiteral("ds") };
    media.cameras = { { QStringLiteral("c") }, { QStringLiteral("cd") } };
    media.selectedMicrophone = QStringLiteral("sm");
    media.selectedSpeaker = QStringLiteral("ss");
    media.selectedCamera = QStringLiteral("sc");
    AVDeviceSelectionHelper helper(std::make_unique<FakeDevices>(&media), nullptr);
    helper.refresh();
    const struct
    {
        const char *name;
        QVariant value;
        const char *notify;
    } expected[] = {
        { "availableMicrophones", QStringList { QStringLiteral("m") }, "devicesChanged" },
        { "availableSpeakers", QStringList { QStringLiteral("s") }, "devicesChanged" },
        { "availableCameras", QStringList { QStringLiteral("c") }, "devicesChanged" },
        { "cameraDescriptions", QStringList { QStringLiteral("cd") }, "devicesChanged" },
        { "defaultMicrophone", QStringLiteral("dm"), "devicesChanged" },
        { "defaultSpeaker", QStringLiteral("ds"), "devicesChanged" },
        { "selectedMicrophone", QStringLiteral("sm"), "selectedMicrophoneChanged" },
        { "selectedSpeaker", QStringLiteral("ss"), "selectedSpeakerChanged" },
        { "selectedCamera", QStringLiteral("sc"), "selectedCameraChanged" },
    };
    const QMetaObject *meta = helper.metaObject();
    for (const auto &e : expected) {
        // An unknown name gives index -1 and an invalid property, which the next check reports by
        // name.
        const QMetaProperty property = meta->property(meta->indexOfProperty(e.name));
        QVERIFY2(property.isValid(), e.name);
        // The selected names are read-only as properties too; a choice goes through the select
        // slots.
        QVERIFY2(!property.isWritable(), e.name);
        QCOMPARE(property.read(&helper), e.value);
        QCOMPARE(property.notifySignal().name(), QByteArray(e.notify));
    }
}

// Uses the real adapter over a recorded session and calls refresh() just once, before the start.
// Whatever the helper shows later must have come from the adapter's own notice.
void tst_AVDeviceSelectionHelper::listsFollowTheSessionsSnapshot()
{
    RecordingCallHost host;
    host.setSelf({ QStringLiteral("id-alice"), QStringLiteral("alice"), QStringLiteral("Alice") });
    // The session keeps a pointer to this, so it is declared before the adapter and outlives it.
    RecordingSessionCalls::Shared shared;
    {
        QMutexLocker lock(&shared.mutex);
        shared.inputs = QStringList { QStringLiteral("Tone 440 Hz") };
        shared.outputs = QStringList { QStringLiteral("Silent") };
        shared.cameraNames = QStringList { QStringLiteral("synthetic:red") };
        shared.cameraDescriptions = QStringList { QStringLiteral("Test pattern") };
    }
    KaloProxyAdapter adapter(
        std::make_unique<RecordingSessionCalls>(&shared), [] { return QByteArray(); }, nullptr);
    // Declared after the adapter it points to, and so destroyed before it.
    AVDeviceSelectionHelper helper(&adapter, nullptr);
    QSignalSpy devices(&helper, &AVDeviceSelectionHelper::devicesChanged);

    // The call window shows, and reads the lists, before the session has listed anything.
    helper.refresh();
    QVERIFY(helper.availableCameras().isEmpty());

    // The session's first listing reaches the menus and the camera button by itself.
    QVERIFY(adapter.start(
        QStringLiteral("event-1"), QByteArray(32, '\x5a'), QStringLiteral("relay:4433")));
    // The wait keeps the event loop running, which lets notices from the session arrive while the
    // list is polled.
    QTRY_COMPARE_WITH_TIMEOUT(helper.availableCameras(),
        QStringList { QStringLiteral("synthetic:red") }, tovratest::scaledMs(5000));
    QCOMPARE(helper.cameraDescriptions(), QStringList { QStringLiteral("Test pattern") });
    QCOMPARE(helper.availableMicrophones(), QStringList { QStringLiteral("Tone 440 Hz") });
    QCOMPARE(helper.defaultSpeaker(), QStringLiteral("Silent"));

    // Passes that find the same devices announce nothing more.
    const int announced = devices.count();
    const int listings = shared.count(QStringLiteral("cameras"));
    // Three more camera listings show that the session really has looked again; without them an
    // unchanged signal count would prove nothing.
    QVERIFY(QTest::qWaitFor([&] { return shared.count(QStringLiteral("cameras")) >= listings + 3; },
        tovratest::scaledMs(5000)));
    // Delivers any notice still queued from the last pass, so that the count below cannot miss it.
    QCoreApplication::processEvents();
    QCOMPARE(devices.count(), announced);

    // A camera plugged in during the call is noticed.
    {
        // The session is running now. Both lists grow under one lock, so a reader holding the
        // mutex never finds the new name without its description.
        QMutexLocker lock(&shared.mutex);
        shared.cameraNames.append(QStringLiteral("usb"));
        shared.cameraDescriptions.append(QStringLiteral("USB camera"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(helper.availableCameras().size(), 2, tovratest::scaledMs(5000));

    // Stop first, then wait: the session works on shared, which lives in this function and must
    // not go away under it.
    adapter.stop(false);
    adapter.waitForFinished();
}

// Runs with a QCoreApplication, which gives the waits their event loop without needing a display.
QTEST_GUILESS_MAIN(tst_AVDeviceSelectionHelper)
#include "tst_AVDeviceSelectionHelper.moc"
