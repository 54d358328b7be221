// Every picture the conversation header, its option buttons, menus and tooltips name must exist:
// each `branding.<name>` they read, each literal icon name and each qrc image URL. Read from the
// sources, so that a file that starts reading another name is checked without an edit here.
#include "qml/QmlResources.h"
#include "tests/qml/support/PictureReferences.h"
#include "ui/Branding.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class tst_HeaderImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initQmlResources(); }

    void sourcesResolve()
    {
        const QDir header(QStringLiteral(TOVRA_QML_SOURCE_DIR "/header"));
        const QStringList files
            = header.entryList({ QStringLiteral("*.qml") }, QDir::Files, QDir::Name);
        QVERIFY(files.contains(QStringLiteral("SearchHeader.qml")));
        const QStringList found = tovratest::problemsInFiles(header, files);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The popup menus' caret is read by the shared menu widget under the same names.
    void menuCaretResolves()
    {
        const Branding branding;
        const QStringList found = tovratest::problemsIn(QStringLiteral("caret"),
            QStringLiteral("branding.hdrPopupMenuLipFillImgSrc branding.hdrPopupMenuLipLineImgSrc"),
            branding);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_HeaderImages)

#include "tst_HeaderImages.moc"
