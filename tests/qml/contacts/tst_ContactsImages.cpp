// Every picture the contact and invitation screens name must exist: each literal qrc image URL
// and each `branding.<name>` they read. Read from the sources, so that a file that starts naming
// another picture is checked without an edit here.
#include "qml/QmlResources.h"
#include "tests/qml/support/PictureReferences.h"
#include "ui/Branding.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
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
        const Branding branding;
        QStringList found;
        for (const QString &file : files) {
            QFile in(contacts.filePath(file));
            QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(file));
            QString source = QString::fromUtf8(in.readAll());
            // Texts of the catalogue, not pictures: a link target and the product's name.
            for (const char *text : { "branding.privacyPolicyURL", "branding.productName" })
                source.replace(QLatin1String(text), QStringLiteral("\"\""));
            // State names read like icon names to the scan.
            source.replace(QRegularExpression(QStringLiteral("State \\{ name: \"\\w+\"")),
                QStringLiteral("State {"));
            found << tovratest::problemsIn(file, source, branding);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_ContactsImages)

#include "tst_ContactsImages.moc"
