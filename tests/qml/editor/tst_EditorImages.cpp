// Every picture the conversation editor's rows, lists, pills, picker and drawers name must exist:
// each `branding.<name>` they read, each literal icon name and each qrc image URL. Read from the
// sources, so that a file that starts reading another name is checked without an edit here.
#include "qml/QmlResources.h"
#include "tests/qml/support/PictureReferences.h"

#include <QDir>
#include <QtTest>

class tst_EditorImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initQmlResources(); }

    void sourcesResolve()
    {
        const QDir editor(QStringLiteral(TOVRA_QML_SOURCE_DIR "/editor"));
        const QStringList files
            = editor.entryList({ QStringLiteral("*.qml") }, QDir::Files, QDir::Name);
        QVERIFY(files.contains(QStringLiteral("SearchableContactList.qml")));
        QVERIFY(files.contains(QStringLiteral("ConvoMembersListItem.qml")));
        const QStringList found = tovratest::problemsInFiles(editor, files);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_EditorImages)

#include "tst_EditorImages.moc"
