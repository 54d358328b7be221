// Every picture the contact and invitation screens name must exist: each literal qrc image URL
// and each `branding.<name>` they read. Read from the sources, so that a file that starts naming
// another picture is checked without an edit here.
#include "qml/QmlResources.h"
#include "tests/qml/support/PictureReferences.h"

#include <QDir>
#include <QtTest>

class tst_ContactsImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initQmlResources(); }

    void sourcesResolve()
    {
        const QDir contacts(QStringLiteral(TOVRA_QML_SOURCE_DIR "/contacts"));
        const QStringList files
            = contacts.entryList({ QStringLiteral("*.qml") }, QDir::Files, QDir::Name);
        QVERIFY(files.contains(QStringLiteral("InvitePopup.qml")));
        const QStringList found = tovratest::problemsInFiles(contacts, files);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_ContactsImages)

#include "tst_ContactsImages.moc"
