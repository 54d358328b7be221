// Every picture the conversation's message list names must exist: each `branding.<name>` the QML
// files of its folder read (through the real catalogue, then the real icon provider or the
// resources), each literal icon name and each qrc image URL. Read from the sources, so that a row
// that starts reading another name is checked without an edit here.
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

class tst_MessageListImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initQmlResources(); }

    // The names the area and the list are built to read, whatever their files say today.
    void listNamesResolve()
    {
        const Branding branding;
        QString source;
        for (const char *name : { "chatMsgAreaBgColor", "chatMsgScrollBtnImgSrc",
                 "chatMsgScrollBtnBgImgSrc", "chatMsgScrollBtnColor", "chatMsgScrollBtnOnColor",
                 "chatMsgScrollBtnBgColor", "chatMsgScrollBtnOnBgColor" })
            source += QStringLiteral("branding.%1\n").arg(QLatin1String(name));
        const QStringList found = problemsIn(QStringLiteral("list"), source, branding);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The checker flags a missing picture (it is the composer's checker, run on a fixture).
    void flagsAMissingIcon()
    {
        const Branding branding;
        QCOMPARE(problemsIn(QStringLiteral("fixture"),
                     QStringLiteral("StandardIcon { name: \"no_such_glyph\" }"), branding)
                     .size(),
            1);
    }

    void sourcesResolve()
    {
        const QDir folder(QStringLiteral(TOVRA_QML_SOURCE_DIR "/messagelist"));
        const QStringList files
            = folder.entryList({ QStringLiteral("*.qml") }, QDir::Files, QDir::Name);
        QVERIFY(files.contains(QStringLiteral("MessageList.qml")));
        const QStringList found = tovratest::problemsInFiles(folder, files);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_MessageListImages)

#include "tst_MessageListImages.moc"
