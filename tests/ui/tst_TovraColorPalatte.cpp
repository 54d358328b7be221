/*
 * Pins down a palette of colour strings exposed as Qt properties: its two built-in sets, when and
 * in what order its change signals fire, and the layout of its meta-object. Each test makes its
 * own palette, which starts with the light set, and attaches a recorder or spy only after the
 * setup whose signals it wants to leave out. Colours are compared as text throughout, so letter
 * case and spaces count.
 */
#include "SignalRecorder.h"
#include "ui/TovraColorPalatte.h"

#include <QMetaMethod>
#include <QtTest>

namespace {

// Property names in the order the meta-object must list them. metaObjectOrder uses an index into
// this list as the offset of both the property and its signal, so sorting or regrouping the names
// breaks that test.
const QList<QByteArray> kColours = {
    "primaryColor1",
    "primaryColor2",
    "primaryColor3",
    "primaryColor4",
    "primaryColor5",
    "primaryColor6",
    "primaryColor7",
    "primaryColor8",
    "secondaryColor1",
    "secondaryColor2",
    "secondaryColor3",
    "utilityColor1",
    "utilityColor2",
    "utilityColor3",
    "utilityColor4",
};

// Turns property names into signal names and keeps their order, "primaryColor1" becoming
// "primaryColor1Changed", so that one comparison with the recorder checks both which signals fired
// and their sequence.
QList<QByteArray> changed(std::initializer_list<const char *> names)
{
    QList<QByteArray> result;
    for (const char *name : names)
        result << QByteArray(name) + "Changed";
    return result;
}

} // namespace

class TestTovraColorPalatte : public QObject
{
    Q_OBJECT

private slots:
    void builtInSets_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        // The dark primaries are the light ones in reverse: dark colour n equals light colour 9 -
        // n, so dark primaryColor1 is light primaryColor8, #F4F4F4. A change to one value usually
        // needs its mirror row changed as well.
        QTest::newRow("p1") << "primaryColor1"
                            << "#000000"
                            << "#F4F4F4";
        QTest::newRow("p2") << "primaryColor2"
                            << "#FFFFFF"
                            << "#E6E6E6";
        QTest::newRow("p3") << "primaryColor3"
                            << "#3B3B3B"
                            << "#CDCDCD";
        QTest::newRow("p4") << "primaryColor4"
                            << "#6C6C6C"
                            << "#9A9A9A";
        QTest::newRow("p5") << "primaryColor5"
                            << "#9A9A9A"
                            << "#6C6C6C";
        QTest::newRow("p6") << "primaryColor6"
                            << "#CDCDCD"
                            << "#3B3B3B";
        QTest::newRow("p7") << "primaryColor7"
                            << "#E6E6E6"
                            << "#FFFFFF";
        QTest::newRow("p8") << "primaryColor8"
                            << "#F4F4F4"
                            << "#000000";
        // The secondary colours are not mirrored; their dark values are colour words, which must
        // match letter for letter, including the space in "dark blue".
        QTest::newRow("s1") << "secondaryColor1"
                            << "#F39200"
                            << "blue";
        QTest::newRow("s2") << "secondaryColor2"
                            << "#BA6400"
                            << "dark blue";
        QTest::newRow("s3") << "secondaryColor3"
                            << "#FFC346"
                            << "light blue";
        // The utility colours mirror like the primaries, 1 with 4 and 2 with 3.
        QTest::newRow("u1") << "utilityColor1"
                            << "#D0021B"
                            << "#FFEBCC";
        QTest::newRow("u2") << "utilityColor2"
                            << "#24D321"
                            << "#FFF5E6";
        QTest::newRow("u3") << "utilityColor3"
                            << "#FFF5E6"
                            << "#24D321";
        QTest::newRow("u4") << "utilityColor4"
                            << "#FFEBCC"
                            << "#D0021B";
    }

    // A new palette holds the light set; the loaders move between the sets and back.
    void builtInSets()
    {
        QFETCH(QString, property);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        TovraColorPalatte palette;
        const QByteArray name = property.toLatin1();
        // An unknown property name would give an invalid QVariant and so an empty string, which
        // makes a misspelt row fail here.
        QCOMPARE(palette.property(name).toString(), light);
        palette.loadDefaultDarkTheme();
        QCOMPARE(palette.property(name).toString(), dark);
        palette.loadDefaultLightTheme();
        QCOMPARE(palette.property(name).toString(), light);
    }

    void loadersAssignInTheirOrder()
    {
        TovraColorPalatte palette;
        SignalRecorder recorder(&palette);

        // The new palette already holds these values, so loading them again must stay silent.
        palette.loadDefaultLightTheme();
        QVERIFY(recorder.names().isEmpty());

        palette.loadDefaultDarkTheme();
        // The dark loader runs through the primaries and utilities backwards. Because those sets
        // are mirrored, both loaders hand out the same values in the same sequence, starting with
        // #000000 and #FFFFFF. The secondaries go forwards in both.
        QCOMPARE(recorder.names(),
            changed({ "primaryColor8", "primaryColor7", "primaryColor6", "primaryColor5",
                "primaryColor4", "primaryColor3", "primaryColor2", "primaryColor1",
                "secondaryColor1", "secondaryColor2", "secondaryColor3", "utilityColor4",
                "utilityColor3", "utilityColor2", "utilityColor1" }));
        // Drops the fifteen names already recorded; otherwise the check that a repeated load is
        // silent could not pass.
        recorder.clear();
        palette.loadDefaultDarkTheme();
        QVERIFY(recorder.names().isEmpty());

        palette.loadDefaultLightTheme();
        QCOMPARE(recorder.names(),
            changed({ "primaryColor1", "primaryColor2", "primaryColor3", "primaryColor4",
                "primaryColor5", "primaryColor6", "primaryColor7", "primaryColor8",
                "secondaryColor1", "secondaryColor2", "secondaryColor3", "utilityColor1",
                "utilityColor2", "utilityColor3", "utilityColor4" }));
    }

    // Only colours whose text differs from the loaded set are announced.
    void loaderAnnouncesOnlyRealChanges()
    {
        TovraColorPalatte palette;
        palette.loadDefaultDarkTheme();
        palette.setPrimaryColor3(QStringLiteral("#3B3B3B")); // already the light value
        palette.setUtilityColor2(QStringLiteral("#24D321"));
        SignalRecorder recorder(&palette);
        palette.loadDefaultLightTheme();
        // Fifteen colours less the two that were set to their light values beforehand leaves 13.
        QCOMPARE(recorder.names().size(), 13);
        QCOMPARE(recorder.count("primaryColor3Changed"), 0);
        QCOMPARE(recorder.count("utilityColor2Changed"), 0);
    }

    void setterComparesText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("emitted");
        QTest::newRow("same text") << "#F39200" << 0;
        // The same colour as the stored "#F39200" but different text, so it counts as a change.
        QTest::newRow("lower-case hex") << "#f39200" << 1;
        QTest::newRow("colour name") << "orange" << 1;
        QTest::newRow("not a colour") << "no colour at all" << 1;
        QTest::newRow("empty") << "" << 1;
    }

    // Writes are stored as given, unvalidated; the comparison is on the text.
    void setterComparesText()
    {
        QFETCH(QString, value);
        QFETCH(int, emitted);
        TovraColorPalatte palette;
        QSignalSpy spy(&palette, &TovraColorPalatte::secondaryColor1Changed);
        palette.setSecondaryColor1(value);
        QCOMPARE(spy.count(), emitted);
        QCOMPARE(palette.secondaryColor1(), value);
        // The value is now the stored text, so a second write must leave the count where the first
        // one put it, at 0 or 1.
        palette.setSecondaryColor1(value);
        QCOMPARE(spy.count(), emitted);
    }

    void writableFromTheMetaObject()
    {
        TovraColorPalatte palette;
        QSignalSpy spy(&palette, &TovraColorPalatte::utilityColor3Changed);
        // For a name that is not declared, setProperty would add a dynamic property and return
        // false, so this also proves the property exists.
        QVERIFY(palette.setProperty("utilityColor3", QStringLiteral("#123456")));
        QCOMPARE(palette.utilityColor3(), QStringLiteral("#123456"));
        QCOMPARE(spy.count(), 1);
    }

    // Fifteen change signals in property order, then the two loaders; setters are no methods.
    void metaObjectOrder()
    {
        const QMetaObject &meta = TovraColorPalatte::staticMetaObject;
        // Subtracting the offsets leaves out what is inherited from QObject. Fifteen signals and
        // two loaders make 17, so adding a signal, slot or invokable method changes this number.
        QCOMPARE(meta.methodCount() - meta.methodOffset(), 17);
        QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 15);
        for (int i = 0; i < kColours.size(); ++i) {
            // moc numbers signals ahead of other methods, in declaration order, which is why index
            // i reaches the signal of colour i.
            const QMetaMethod method = meta.method(meta.methodOffset() + i);
            QCOMPARE(method.methodType(), QMetaMethod::Signal);
            QCOMPARE(method.name(), kColours.at(i) + "Changed");
            const QMetaProperty property = meta.property(meta.propertyOffset() + i);
            QCOMPARE(QByteArray(property.name()), kColours.at(i));
            QVERIFY(property.isWritable());
            QVERIFY(!property.isConstant());
            QCOMPARE(property.notifySignal().name(), kColours.at(i) + "Changed");
        }
        const QMetaMethod light = meta.method(meta.methodOffset() + 15);
        const QMetaMethod dark = meta.method(meta.methodOffset() + 16);
        QCOMPARE(light.name(), QByteArray("loadDefaultLightTheme"));
        QCOMPARE(dark.name(), QByteArray("loadDefaultDarkTheme"));
        // Method is the type of a Q_INVOKABLE function; a loader declared as a slot would report
        // Slot and fail.
        QCOMPARE(light.methodType(), QMetaMethod::Method);
        QCOMPARE(dark.methodType(), QMetaMethod::Method);
    }
};

QTEST_GUILESS_MAIN(TestTovraColorPalatte)
#include "tst_TovraColorPalatte.moc"
