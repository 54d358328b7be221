/*
 * Checks the colours, image names, links and texts that Branding offers as properties, along with
 * the signals that announce their changes. Most tests build their own Branding, attach a
 * SignalRecorder after construction, act on a theme, palette or property, and compare the recorded
 * signal names with the values read back. The meta-object serves as a second source: it supplies
 * the list of colour signals and is itself checked for its size and order. The expected totals
 * depend on each other, so adding a property or a bound colour means changing several of them
 * together.
 */
#include "SignalRecorder.h"
#include "ui/Branding.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QTranslator>
#include <QtTest>

namespace {

// Change signals of the bound colours, read from the meta-object.
QList<QByteArray> colourSignals()
{
    // Starts at propertyOffset() to leave out what QObject declares. A property whose name ends in
    // "Color" but which has no change signal is passed over, because a theme load could not
    // announce it.
    QList<QByteArray> result;
    const QMetaObject &meta = Branding::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (QByteArray(property.name()).endsWith("Color") && property.hasNotifySignal())
            result << property.notifySignal().name();
    }
    return result;
}

// Marks every text it is asked for, and remembers how it was asked.
class MarkingTranslator : public QTranslator
{
public:
    // The base method is const, so the two records below have to be mutable. A plain translated
    // text arrives without a disambiguation and with n equal to -1; anything else sets the flag.
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
        int n) const override
    {
        contexts << QByteArray(context);
        if (disambiguation || n != -1)
            unexpectedArguments = true;
        return QStringLiteral("[x] ") + QString::fromUtf8(sourceText);
    }
    // A QTranslator with nothing loaded reports itself as empty, and installTranslator() would
    // then return false.
    bool isEmpty() const override { return false; }

    mutable QList<QByteArray> contexts;
    mutable bool unexpectedArguments = false;
};

} // namespace

// Branding objects are not shared between tests, so a theme loaded or a colour written in one test
// cannot affect another.
class TestBranding : public QObject
{
    Q_OBJECT

private slots:
    // Samples of the values right after construction, which are those of the light theme.
    // Properties are looked up by name, so the rows check the spelling of the names too.
    void afterConstruction_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        QTest::newRow("chat P8") << "chatMsgBubbleBgColor"
                                 << "#F4F4F4";
        QTest::newRow("header P2") << "hdrBgColor"
                                   << "#FFFFFF";
        QTest::newRow("footer P2") << "msgInputContainerBgColor"
                                   << "#FFFFFF";
        QTest::newRow("side nav P1") << "snHeaderBgColor"
                                     << "#000000";
        QTest::newRow("chat U2") << "avMsgBubbleCallStartColor"
                                 << "#24D321";
        QTest::newRow("side nav U1") << "snRecvStatusOfflineBgColor"
                                     << "#D0021B";
        QTest::newRow("odd spelling") << "fileMsgBubbleFileinfoTextColor"
                                      << "#6C6C6C";
        QTest::newRow("icon name") << "hdrNotifyBtnImgSrc"
                                   << "ic_notifications_grey";
        QTest::newRow("icon url") << "vmLoading8ImgSrc"
                                  << "qrc:/images/ic_loading_8.svg";
        QTest::newRow("empty icon") << "chatMsgAreaBgImgSrc"
                                    << "";
        QTest::newRow("image qrc:/") << "recDots3ImageSource"
                                     << "qrc:/images/Dot_3.png";
        QTest::newRow("image qrc:///") << "emojiOnButtonImageSource"
                                       << "qrc:///images/ic_emoji_rollover.png";
        QTest::newRow("gray") << "callingButtonImageSource"
                              << "qrc:/images/icon_call_gray.svg";
        QTest::newRow("product") << "productName"
                                 << "Tovra Lumo";
        QTest::newRow("short name") << "appShortName"
                                    << "Tovra";
        QTest::newRow("brand colour") << "primaryColor"
                                      << "#F39200";
        QTest::newRow("signup") << "signupURL"
                                << "";
    }

    void afterConstruction()
    {
        QFETCH(QString, property);
        QFETCH(QString, value);
        Branding branding;
        const QVariant read = branding.property(property.toLatin1());
        // An unknown property gives an invalid QVariant, which also converts to an empty string.
        // Without this check, the rows that expect "" would pass for a misspelt name.
        QVERIFY(read.isValid());
        QCOMPARE(read.toString(), value);
        QVERIFY(!branding.testDarkThemeOn());
    }

    // Only the scheme, the presence of a host and the path are fixed, so a host can be exchanged
    // without touching these rows.
    void linksArePlaceholdersWithTheirPaths_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("path");
        QTest::newRow("privacy") << "privacyPolicyURL"
                                 << "/privacy-policy";
        QTest::newRow("terms") << "termsOfUseURL"
                               << "/terms-of-use";
        QTest::newRow("questions") << "questionsURL"
                                   << "/tovra-vanta";
        QTest::newRow("download") << "downloadURL"
                                  << "/downloads";
        QTest::newRow("support") << "supportURL"
                                 << "/";
        QTest::newRow("products") << "tovraProducts"
                                  << "/tovra-zendra";
    }

    void linksArePlaceholdersWithTheirPaths()
    {
        QFETCH(QString, property);
        QFETCH(QString, path);
        Branding branding;
        // Strict mode makes a malformed address invalid instead of letting QUrl repair it. The
        // support link must have the path "/", so an address that ends after the host would fail.
        const QUrl url(branding.property(property.toLatin1()).toString(), QUrl::StrictMode);
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QVERIFY(!url.host().isEmpty());
        QCOMPARE(url.path(), path);
    }

    void salesAddress()
    {
        Branding branding;
        const QString address = branding.salesEmail();
        // The property holds the bare address; a caller that wants a mail link has to add the
        // scheme itself.
        QVERIFY(!address.startsWith(QStringLiteral("mailto:")));
        QCOMPARE(address.count(QLatin1Char('@')), 1);
    }

    // Every bound colour changes once, the flag once and last; a second load is silent.
    void darkLoadAnnouncesEachChangeOnce()
    {
        Branding branding;
        SignalRecorder recorder(&branding);
        const QList<QByteArray> colours = colourSignals();
        // Fixes the number of bound colours. The loop below relies on it, since an empty list
        // would let that loop pass without checking anything.
        QCOMPARE(colours.size(), 204);

        branding.loadDefaultDarkTheme();
        const QList<QByteArray> log = recorder.names();
        // 204 colours and the flag make 205. With each colour counted once and the flag in last
        // place, there is no room for any other signal.
        QCOMPARE(log.size(), 205);
        // Since the flag comes last, a listener that waits for it finds all colours already
        // switched.
        QCOMPARE(log.last(), QByteArray("testDarkThemeOnChanged"));
        for (const QByteArray &signal : colours)
            QVERIFY2(recorder.count(signal) == 1, signal.constData());
        QVERIFY(branding.testDarkThemeOn());
        QCOMPARE(branding.chatMsgBubbleBgColor(), QStringLiteral("#000000"));
        QCOMPARE(branding.hdrBgColor(), QStringLiteral("#E6E6E6"));
        QCOMPARE(branding.snHeaderBgColor(), QStringLiteral("#F4F4F4"));
        QCOMPARE(branding.avMsgBubbleCallStartColor(), QStringLiteral("#FFF5E6"));
        QCOMPARE(branding.snRecvStatusOfflineBgColor(), QStringLiteral("#FFEBCC"));
        // The value is a colour name, not a "#RRGGBB" code; colours are plain strings here and are
        // compared as such.
        QCOMPARE(branding.avMsgBubbleJoinCallRollTextColor(), QStringLiteral("dark blue"));

        recorder.clear();
        branding.loadDefaultDarkTheme();
        QVERIFY(recorder.names().isEmpty());

        branding.loadDefaultLightTheme();
        // The way back gives 205 signals again, which requires every bound colour to differ
        // between the two themes. A colour given the same value in both would lower the count.
        QCOMPARE(recorder.names().size(), 205);
        QCOMPARE(recorder.names().last(), QByteArray("testDarkThemeOnChanged"));
        QVERIFY(!branding.testDarkThemeOn());
        QCOMPARE(branding.hdrBgColor(), QStringLiteral("#FFFFFF"));
    }

    void lightLoadAfterConstructionIsSilent()
    {
        Branding branding;
        SignalRecorder recorder(&branding);
        // Construction already leaves the light values in place, so this load finds nothing to
        // change.
        branding.loadDefaultLightTheme();
        QVERIFY(recorder.names().isEmpty());
    }

    // The flag is only a flag: writing it loads no colour.
    void flagLoadsNoColour()
    {
        Branding branding;
        SignalRecorder recorder(&branding);
        branding.setTestDarkThemeOn(true);
        QCOMPARE(recorder.names(), QList<QByteArray> { "testDarkThemeOnChanged" });
        QCOMPARE(branding.hdrBgColor(), QStringLiteral("#FFFFFF"));
        // The flag already says dark: the dark load then announces only colours.
        recorder.clear();
        // The loader must not take the flag as proof that the dark colours are in place: all 204
        // still change, and only the flag's own signal is absent.
        branding.loadDefaultDarkTheme();
        QCOMPARE(recorder.count("testDarkThemeOnChanged"), 0);
        QCOMPARE(recorder.names().size(), 204);
    }

    // A direct write holds until its own palette colour changes.
    void writtenColourHoldsUntilItsPaletteColourChanges()
    {
        Branding branding;
        QSignalSpy spy(&branding, &Branding::hdrBgColorChanged);
        branding.setHdrBgColor(QStringLiteral("#BA6400"));
        QCOMPARE(spy.count(), 1);
        // Writing the value already held must not emit again, so the count stays at one.
        branding.setHdrBgColor(QStringLiteral("#BA6400"));
        QCOMPARE(spy.count(), 1);

        // The header background follows primary colour 2, so a change of colour 4 leaves the
        // written "#BA6400" alone while the room description takes the new value.
        branding.headerColorPalette()->setPrimaryColor4(QStringLiteral("#123456"));
        QCOMPARE(branding.hdrBgColor(), QStringLiteral("#BA6400"));
        QCOMPARE(branding.hdrRoomDescriptionTextColor(), QStringLiteral("#123456"));

        // The dark theme changes primary colour 2 and so replaces the written value. The spy then
        // stands at two: one signal for the first write, one for this load.
        branding.loadDefaultDarkTheme();
        QCOMPARE(branding.hdrBgColor(), QStringLiteral("#E6E6E6"));
        QCOMPARE(spy.count(), 2);
    }

    // Writes are not validated.
    void anyTextIsAccepted()
    {
        Branding branding;
        // setProperty() returns true only for a declared property. With a misspelt name it would
        // return false and merely create a dynamic property.
        QVERIFY(branding.setProperty("chatMsgBubbleBgColor", QStringLiteral("no colour")));
        QCOMPARE(branding.chatMsgBubbleBgColor(), QStringLiteral("no colour"));
        QVERIFY(branding.setProperty("popupLipImageSource", QStringLiteral("qrc:/missing.svg")));
        QCOMPARE(branding.popupLipImageSource(), QStringLiteral("qrc:/missing.svg"));
    }

    // Header P2 carries sixteen properties; each is set and announced once, nothing else moves.
    void paletteColourRecoloursItsBoundProperties()
    {
        const QList<QByteArray> headerP2 = {
            "hdrBgColor",
            "hdrConvoActionBtnBgColor",
            "hdrNotifyBtnBgColor",
            "hdrBorBtnBgColor",
            "hdrTtlBtnBgColor",
            "hdrConvoActionBtnOnColor",
            "hdrNotifyBtnOnTextColor",
            "hdrNotifyBtnOnColor",
            "hdrBorBtnOnTextColor",
            "hdrBorBtnOnColor",
            "hdrTtlBtnOnTextColor",
            "hdrTtlBtnOnColor",
            "hdrCallingBtnOnColor",
            "hdrSearchBtnOnColor",
            "hdrPopupMenuItemBgColor",
            "hdrToolTipTextColor",
        };
        Branding branding;
        SignalRecorder recorder(&branding);
        // The colour differs from the light value "#FFFFFF"; an equal one would be silent and
        // leave nothing to count.
        branding.headerColorPalette()->setPrimaryColor2(QStringLiteral("#0A0B0C"));
        // The total equals the length of the list and each listed signal occurs once, which
        // together exclude any further signal. The order of the list is not checked.
        QCOMPARE(recorder.names().size(), headerP2.size());
        for (const QByteArray &name : headerP2) {
            QCOMPARE(recorder.count(name + "Changed"), 1);
            QCOMPARE(branding.property(name).toString(), QStringLiteral("#0A0B0C"));
        }
        // Same colour of another palette: other properties, and none of the header's.
        recorder.clear();
        // Uses the same colour value on purpose: bindings must depend on the palette that changed,
        // not on the value it holds.
        branding.footerColorPalette()->setPrimaryColor2(QStringLiteral("#0A0B0C"));
        QCOMPARE(recorder.count("hdrBgColorChanged"), 0);
        QCOMPARE(recorder.count("msgInputContainerBgColorChanged"), 1);
        // The global palette has no bound property.
        recorder.clear();
        branding.globalColorPalette()->loadDefaultDarkTheme();
        QVERIFY(recorder.names().isEmpty());
    }

    void palettesDoNotOutliveTheirBindings()
    {
        // Created on the heap so that the moment of deletion lies inside the test, with the spy
        // still alive to record it.
        auto *branding = new Branding;
        TovraColorPalatte *chat = branding->chatColorPalette();
        // Without a parent, the palette is not deleted by QObject's own cleanup of children, so
        // the order of destruction is up to Branding. The test passes if the delete completes and
        // destroyed() is seen once; chat must not be used after it.
        QCOMPARE(chat->parent(), nullptr);
        QSignalSpy destroyed(branding, &QObject::destroyed);
        delete branding;
        QCOMPARE(destroyed.count(), 1);
    }

    // Signals: 302 change signals, then the two loaders; setters are plain functions.
    void metaObjectShape()
    {
        const QMetaObject &meta = Branding::staticMetaObject;
        // 318 properties are 16 constants and 302 that can change, which matches the 302 signals
        // in front of the two loaders.
        QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 318);
        QCOMPARE(meta.methodCount() - meta.methodOffset(), 304);
        int constants = 0;
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
            const QMetaProperty property = meta.property(i);
            // Each property is either constant, with neither setter nor signal, or has both. A
            // writable property without a signal would fail here, since bindings could not follow
            // it.
            if (property.isConstant()) {
                ++constants;
                QVERIFY(!property.isWritable());
                QVERIFY(!property.hasNotifySignal());
            } else {
                QVERIFY(property.isWritable());
                QVERIFY(property.hasNotifySignal());
            }
        }
        QCOMPARE(constants, 16);
        // The meta-object lists signals before other methods, so the first 302 indices must all be
        // signals and the loaders come at 302 and 303.
        for (int i = 0; i < 302; ++i)
            QCOMPARE(meta.method(meta.methodOffset() + i).methodType(), QMetaMethod::Signal);
        QCOMPARE(
            meta.method(meta.methodOffset() + 302).name(), QByteArray("loadDefaultLightTheme"));
        QCOMPARE(meta.method(meta.methodOffset() + 303).name(), QByteArray("loadDefaultDarkTheme"));
        // The loaders can be called through the meta-object but are not slots; declaring them as
        // slots would change the type reported here.
        QCOMPARE(meta.method(meta.methodOffset() + 302).methodType(), QMetaMethod::Method);
        // An index of -1 means the setter cannot be called by name. Through the meta-object the
        // value is changed by writing the property.
        QCOMPARE(meta.indexOfMethod("setHdrBgColor(QString)"), -1);
    }

    // A regular signal is the property's name with "Changed" added, as
    // paletteColourRecoloursItsBoundProperties() assumes. These rows hold the names that break the
    // rule, so code that derives a signal name in that way would not find them.
    void irregularSignals_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QByteArray>("signal");
        const char *rows[][2] = {
            { "notifyButtonImageSource", "notifyButtonSourceImageChanged" },
            { "borButtonImageSource", "borButtonSourceImageChanged" },
            { "ttlButtonImageSource", "ttlButtonSourceImageChanged" },
            { "callingButtonImageSource", "callingButtonSourceImageChanged" },
            { "searchButtonImageSource", "searchButtonSourceImageChanged" },
            { "notifyButtonImageOnSource", "notifyButtonOnSourceImageChanged" },
            { "borButtonImageOnSource", "borButtonOnSourceImageChanged" },
            { "ttlButtonImageOnSource", "ttlButtonOnSourceImageChanged" },
            { "callingButtonImageOnSource", "callingButtonOnSourceImageChanged" },
            { "searchButtonImageOnSource", "searchButtonOnSourceImageChanged" },
            { "vmMsgEntryPlayButtonImageSource", "vmMsgEntryPlayButtonSourceImageChanged" },
            { "vmMsgEntryPauseButtonImageSource", "vmMsgEntryPauseButtonSourceImageChanged" },
            { "paperclipButtonImageSource", "paperclipButtonSourceImageChanged" },
            { "vmMsgEntryPlayOnButtonImageSource", "vmMsgEntryPlayOnButtonSourceImageChanged" },
            { "vmMsgEntryPauseOnButtonImageSource", "vmMsgEntryPauseOnButtonSourceImageChanged" },
            { "paperclipOnButtonImageSource", "paperclipOnButtonSourceImageChanged" },
            { "emojiOnButtonImageSource", "emojiButtonOnImageSourceChanged" },
            { "toolTipLipImageSource", "toolTipLipSourceImageChanged" },
            { "popupLipImageSource", "popupLipSourceImageChanged" },
            { "emojiButtonImageSource", "emojiButtonImageSourceChanged" }, // a regular neighbour
        };
        for (const auto &row : rows)
            QTest::newRow(row[0]) << QByteArray(row[0]) << QByteArray(row[1]);
    }

    void irregularSignals()
    {
        QFETCH(QByteArray, property);
        QFETCH(QByteArray, signal);
        const QMetaObject &meta = Branding::staticMetaObject;
        // An unknown property has index -1 and yields an invalid property whose signal name is
        // empty, so a misspelt row fails at the comparison.
        const QMetaProperty meta_property = meta.property(meta.indexOfProperty(property));
        QCOMPARE(meta_property.notifySignal().name(), signal);
        Branding branding;
        SignalRecorder recorder(&branding);
        // The new text has to differ from the initial value, because writing an equal one emits
        // nothing.
        QVERIFY(branding.setProperty(property, QStringLiteral("qrc:/images/other.svg")));
        QCOMPARE(recorder.names(), QList<QByteArray> { signal });
    }

    // Translated texts go through the translator in the context Branding on every read; the
    // brand colours, the empty sign-up link and the sales address do not.
    void fixedTextsAreTranslatedOnRead()
    {
        Branding branding;
        QCOMPARE(branding.productName(), QStringLiteral("Tovra Lumo"));
        // Kept from before the translator is installed, so the marked link can be compared in full
        // without repeating the address here.
        const QString support = branding.supportURL();
        {
            MarkingTranslator translator;
            QVERIFY(QCoreApplication::installTranslator(&translator));
            // The object was built before the translator was installed, so the mark can only
            // appear if the text is looked up on reading rather than stored at construction.
            QCOMPARE(branding.productName(), QStringLiteral("[x] Tovra Lumo"));
            QCOMPARE(branding.appShortName(), QStringLiteral("[x] Tovra"));
            QCOMPARE(branding.logo(), QStringLiteral("[x] qrc:///images/logo-tovra-lumo.png"));
            QCOMPARE(branding.legacyLogo(),
                QStringLiteral("[x] qrc:///images/tovralumo_middle_logo.png"));
            QCOMPARE(
                branding.background(), QStringLiteral("[x] qrc:///images/ic-image-lumo-bg.png"));
            QCOMPARE(branding.stdCheckMark(), QStringLiteral("[x] qrc:///images/ic_checkmark.svg"));
            QCOMPARE(branding.supportURL(), QStringLiteral("[x] ") + support);
            QVERIFY(branding.privacyPolicyURL().startsWith(QStringLiteral("[x] https://")));
            QVERIFY(branding.termsOfUseURL().startsWith(QStringLiteral("[x] https://")));
            QVERIFY(branding.questionsURL().startsWith(QStringLiteral("[x] https://")));
            QVERIFY(branding.downloadURL().startsWith(QStringLiteral("[x] https://")));
            QVERIFY(branding.tovraProducts().startsWith(QStringLiteral("[x] https://")));
            // From here on the texts must come back unmarked; sending one of them through the
            // translator would put "[x] " in front of it.
            QCOMPARE(branding.primaryColor(), QStringLiteral("#F39200"));
            QCOMPARE(branding.secondaryColor(), QStringLiteral("#FFFFFF"));
            QCOMPARE(branding.signupURL(), QString());
            QVERIFY(!branding.salesEmail().startsWith(QStringLiteral("[x]")));
            // Without this check the loop would also pass if nothing had been recorded.
            QVERIFY(!translator.contexts.isEmpty());
            for (const QByteArray &context : qAsConst(translator.contexts))
                QCOMPARE(context, QByteArray("Branding"));
            QVERIFY(!translator.unexpectedArguments);
            // Removed while the translator still exists, so that the last comparison shows the
            // plain text returning on the same object. If a check above fails and leaves the block
            // early, the destructor of QTranslator removes it instead.
            QCoreApplication::removeTranslator(&translator);
        }
        QCOMPARE(branding.productName(), QStringLiteral("Tovra Lumo"));
    }
};

// A QCoreApplication is enough: colours and images are handled as text only, while the translator
// test does need an application object.
QTEST_GUILESS_MAIN(TestBranding)
#include "tst_Branding.moc"
