// Every picture the message entry bars and the emoji picker name must exist: each `branding.<name>`
// the QML files read (through the real catalogue, then the real icon provider or the resources),
// each literal icon name and each qrc image URL. Read from the sources, so that a bar that starts
// reading another name is checked without an edit here.
#include "qml/QmlResources.h"
#include "tests/qml/support/PictureReferences.h"
#include "ui/Branding.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QtTest>

using tovratest::problemsIn;

class tst_ComposerImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initQmlResources(); }

    // The checker itself: what it must flag and what it must let pass.
    void flagsWhatIsMissing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("problems");
        QTest::newRow("drawn icon") << "LayeredImage { name: branding.vmEntryMicBtnImgSrc }" << 0;
        QTest::newRow("colour") << "color: branding.vmEntryMicBtnOnColor" << 0;
        QTest::newRow("image URL") << "source: branding.recDots1ImageSource" << 0;
        QTest::newRow("name not in the catalogue") << "name: branding.vmEntryNoSuchImgSrc" << 1;
        QTest::newRow("empty name") << "source: branding.chatMsgAreaBgImgSrc" << 1;
        QTest::newRow("literal icon") << "StandardIcon { name: \"smiley\" }" << 0;
        QTest::newRow("literal icon never drawn") << "StandardIcon { name: \"frowny\" }" << 1;
        QTest::newRow("literal URL") << "source: \"qrc:/images/nothing_here.png\"" << 1;
        QTest::newRow("read twice, reported once") << "branding.vmEntryNoSuchImgSrc; "
                                                      "branding.vmEntryNoSuchImgSrc"
                                                   << 1;
    }
    void flagsWhatIsMissing()
    {
        QFETCH(QString, source);
        QFETCH(int, problems);
        const Branding branding;
        const QStringList found = problemsIn(QStringLiteral("fixture"), source, branding);
        QVERIFY2(found.size() == problems, qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The names the two bars are built to read, before any of their files exists.
    void barNamesResolve()
    {
        const Branding branding;
        QString source;
        for (const char *name : { "vmEntryMicBtnImgSrc", "vmEntryStopRecordBtnImgSrc",
                 "vmEntryStopRecordBtnBgImgSrc", "vmEntryPlayBtnImgSrc", "vmEntryPlayBtnBgImgSrc",
                 "vmEntryPauseBtnImgSrc", "vmEntryPauseBtnBgImgSrc", "vmEntryDelRecBtnImgSrc",
                 "vmEntryDelRecBtnBgImgSrc", "vmEntrySendBtnImgSrc", "msgEntryPaperclipBtnImgSrc",
                 "msgEntryEmojiBtnImgSrc", "recDots1ImageSource", "recDots2ImageSource",
                 "recDots3ImageSource", "recDots4ImageSource", "recDots5ImageSource",
                 "recDots6ImageSource", "recDots7ImageSource", "recDots8ImageSource" })
            source += QStringLiteral("branding.%1\n").arg(QLatin1String(name));
        source += QStringLiteral("name: \"paperclip\"\nname: \"smiley\"\n");
        const QStringList found = problemsIn(QStringLiteral("bars"), source, branding);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void sourcesResolve()
    {
        const QDir qml(QStringLiteral(TOVRA_QML_SOURCE_DIR));
        QStringList files;
        for (const QString &name :
            QDir(qml.filePath(QStringLiteral("composer")))
                .entryList({ QStringLiteral("*.qml") }, QDir::Files, QDir::Name))
            files << QStringLiteral("composer/") + name;
        files << QStringLiteral("widgets/StandardEmojiPicker.qml");

        const QStringList found = tovratest::problemsInFiles(qml, files);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_ComposerImages)

#include "tst_ComposerImages.moc"
